/*
 * Checks list parsing on real files in a scratch folder and frame choice on a record filled by
 * hand. The fixture's loadList() writes the images and the list, then loads it; frameFiles() turns
 * the result back into bare names to compare. The remaining tests call fileAt() and
 * isImageFileList() without touching the disk.
 */
#include "image_file_list.h"

#include "ptex_test_support.h"

namespace LumoUtils {
namespace {

using testing::ScratchFolder;
namespace fs = std::filesystem;

class ImageFileLists : public ::testing::Test {
  protected:
    void SetUp() override {
        // The empty sink keeps the output quiet; the tests read the messages back through
        // log.lines().
        log.setSink([](const LogLine&) {});
    }
    // Loads a list made of `text` beside the files a.ptx, b.ptx, frame01.ptx, frame01.ptx3.
    bool loadList(const std::string& text) {
        // The content does not matter, since loading a list only opens the image files it names.
        for (const char* f : {"a.ptx", "b.ptx", "frame01.ptx", "frame01.ptx3"})
            folder.write(f, "x");
        // The list has the same path each time, so without this load() would return the earlier
        // result unread.
        clear(list);
        return load(list, folder.write("list.ifl", text), &log);
    }
    std::vector<std::string> frameFiles() const {
        std::vector<std::string> names;
        for (int i : list.frames)
            names.push_back(fs::path(list.files[std::size_t(i)]).filename().string());
        return names;
    }
    ScratchFolder folder;
    ImageFileList list;
    ProgressLog log;
};

TEST_F(ImageFileLists, LinesGiveFilesWithRepeatCountsAndComments) {
    struct Case {
        const char* text;
        std::vector<std::string> frames;
    } cases[] = {
        {"frame01.ptx 3\n", {"frame01.ptx", "frame01.ptx", "frame01.ptx"}},
        {"frame01.ptx3\n", {"frame01.ptx3"}},  // digits touching the name are the name
        {"a.ptx 0\nb.ptx\n", {"b.ptx"}},
        {"; a comment\n\n   \nb.ptx ; a note\n", {"b.ptx"}},
        {"  a.ptx\t2  \r\nb.ptx\r\na.ptx\n", {"a.ptx", "a.ptx", "b.ptx", "a.ptx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(loadList(c.text));
        EXPECT_EQ(frameFiles(), c.frames);
    }
    ASSERT_TRUE(loadList("a.ptx 5000\n"));
    EXPECT_EQ(list.frames.size(), 1000u) << "counts are capped";
    EXPECT_EQ(list.files.size(), 1u);
}

TEST_F(ImageFileLists, NestedListsReadTheirOwnFolderAndEachListOnce) {
    folder.write("sub/c.ptx", "x");
    // The inner list names itself by the same full path that the outer list uses, so its second
    // line adds nothing.
    folder.write("sub/inner.ifl", "c.ptx 2\n" + folder.path("sub/inner.ifl") + "\n");
    ASSERT_TRUE(loadList("a.ptx\n" + folder.path("sub/inner.ifl") + " 7\nlist.ifl\n"));
    EXPECT_EQ(frameFiles(), (std::vector<std::string>{"a.ptx", "c.ptx", "c.ptx"}))
        << "the nested count is not applied; each list is read once";
    EXPECT_EQ(fs::path(list.files[1]).parent_path().filename(), "sub");
}

TEST_F(ImageFileLists, AMissingFileAnOverlongLineOrNameFailTheList) {
    EXPECT_FALSE(loadList("a.ptx\nmissing.ptx\n"));
    EXPECT_TRUE(list.frames.empty());
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().text.find("Error opening included file"), std::string::npos);
    EXPECT_NE(log.lines().back().text.find("missing.ptx"), std::string::npos);

    // 2100 characters overfill the 2048 that one read takes, while the 1104-character name below
    // fits a line but exceeds the 1023 limit for names.
    EXPECT_FALSE(loadList("a.ptx\n" + std::string(2100, 'x') + "\nb.ptx\n"))
        << "a line too long for the buffer is not success";
    EXPECT_FALSE(loadList(std::string(1100, 'y') + ".ptx\n")) << "a name is refused, not cut";

    // A failed list is not read again while its path stays.
    ImageFileList failed;
    log.clear();
    std::string path = folder.write("bad.ifl", "missing.ptx\n");
    EXPECT_FALSE(load(failed, path, &log));
    // The list would now load if it were read, so a second failure shows that the stored result
    // was used.
    folder.write("missing.ptx", "x");
    EXPECT_FALSE(load(failed, path, &log));
    EXPECT_EQ(log.lines().back().level, LogLevel::Warning);
    EXPECT_FALSE(load(failed, folder.path("none.ifl"), &log));
    EXPECT_NE(log.lines().back().text.find("Error opening file"), std::string::npos);
}

TEST(ImageFileList, FramesFollowTheEndCondition) {
    ImageFileList list;
    list.ticksPerFrame = 160;
    list.files = {"f0", "f1", "f2", "f3"};
    list.frames = {0, 1, 2, 3};
    // Four frames of 160 ticks make a pass of 640: time 640 starts the second pass, 800 is one
    // frame into it, and -160 is one frame before the start.
    const std::int64_t times[] = {0, 160, 640, -160, 800};
    const char* expected[3][5] = {{"f0", "f1", "f0", "f3", "f1"},   // loop
                                  {"f0", "f1", "f3", "f0", "f2"},   // ping-pong
                                  {"f0", "f1", "f3", "f0", "f3"}};  // hold
    for (int end = 0; end < 3; ++end) {
        list.endCondition = end;
        for (int i = 0; i < 5; ++i)
            EXPECT_STREQ(fileAt(list, times[i]), expected[end][i])
                << "end condition " << end << " time " << times[i];
    }
    list.endCondition = 3;
    EXPECT_EQ(fileAt(list, 0), nullptr);
    list.endCondition = 0;
    list.playbackRate = 10000;  // far past 32-bit ticks
    // 16,000,000 ticks at rate 10000 make 1.6e11, a whole multiple of 640, so the loop is back at
    // its first frame.
    EXPECT_STREQ(fileAt(list, 100000 * 160), "f0");
    list.frames.clear();
    EXPECT_EQ(fileAt(list, 0), nullptr);
}

TEST(ImageFileList, IsKnownByItsExtensionInAnyCase) {
    for (const char* yes : {"a.ifl", "A.IFL", "dir.x/b.IfL"})
        EXPECT_TRUE(isImageFileList(yes)) << yes;
    for (const char* no : {"a.ptx", "ifl", "", "a.if"})
        EXPECT_FALSE(isImageFileList(no)) << no;
    EXPECT_FALSE(isImageFileList(nullptr));
}

}  // namespace
}  // namespace LumoUtils
