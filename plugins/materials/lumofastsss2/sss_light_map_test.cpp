/*
 * Tests how the light map names its files, fills its settings record and carries samples through a
 * file. The file tests run against a real core and a temporary directory, and they judge failures
 * by the log lines that carry the user-file code. A map passes through setup, newIrradianceMap,
 * prepassFinished and deleteIrradianceMap in that order, and the point tree is checked between
 * those steps.
 */
#include "sss_light_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "lumocore/core.h"

namespace LumoUtils {
namespace {

namespace fs = std::filesystem;

// A dot starts an extension only inside the last path element and not as its first character, so
// maps.old/skin and .lxsssmap get the number at the end. The sign counts towards the four places,
// so -3 gives -003. Cutting comes last: ab.c at capacity 8 would be ab0007.c and keeps seven
// characters, ab0007.
TEST(LightMapFileNames, InsertBeforeExtension) {
    struct Case {
        const char* name;
        int frame;
        int capacity;
        const char* expected;
    } cases[] = {
        {"skin.lxsssmap", 7, 512, "skin0007.lxsssmap"},
        {"/maps/skin.lxsssmap", 12, 512, "/maps/skin0012.lxsssmap"},
        {"skin.lxsssmap", -3, 512, "skin-003.lxsssmap"},
        {"maps.old\\skin", 7, 512, "maps.old\\skin0007"},
        {"maps.old/skin", 7, 512, "maps.old/skin0007"},
        {".lxsssmap", 7, 512, ".lxsssmap0007"},
        {"skin", 7, 512, "skin0007"},
        {"", 7, 512, "0007"},
        {"skin.lxsssmap", 7, 8, "skin000"},
        {"ab.c", 7, 8, "ab0007."},
        {"skin.lxsssmap", 7, 1, ""},
    };
    for (const Case& c : cases) {
        char number[16];
        std::snprintf(number, sizeof number, "%04i", c.frame);
        char out[512];
        // The buffer starts without a zero byte, so the comparison passes only if the function
        // writes its own terminator, at capacity 1 too.
        std::memset(out, 'x', sizeof out);
        insertBeforeExtension(c.name, number, out, c.capacity);
        EXPECT_STREQ(out, c.expected) << c.name << " capacity " << c.capacity;
    }
    EXPECT_EQ(frameFileName("skin.lxsssmap", 7), "skin0007.lxsssmap");
}

TEST(LightMapSettings, RateAndComputeFlag) {
    SSSLightMap map;
    LumoCore core;
    map.setup(-2, 3, 1.0f, &core, 0, kPrepassFromFile, "x.lxsssmap");
    unsigned char s[kIrradianceSettingsSize];
    map.settingsRecord(s);
    int rate, compute;
    float first, diagonal;
    // The record is plain bytes, so the fields are copied out at their offsets instead of being
    // read through a cast pointer, which could break alignment and aliasing rules.
    std::memcpy(&rate, s + 52, 4);
    std::memcpy(&compute, s + 60, 4);
    std::memcpy(&first, s, 4);
    std::memcpy(&diagonal, s + 136, 4);
    EXPECT_EQ(rate, -2);
    EXPECT_EQ(compute, 0) << "a map read from a file is not computed";
    EXPECT_EQ(first, 0.4f);
    EXPECT_EQ(diagonal, 1.0f);
    // Only the editor flag differs from the first setup, so it alone turns the compute field from
    // 0 to 1.
    map.setup(-2, 3, 1.0f, &core, 1, kPrepassFromFile, "x.lxsssmap");
    map.settingsRecord(s);
    std::memcpy(&compute, s + 60, 4);
    EXPECT_EQ(compute, 1) << "the material editor always computes";
}

class LightMapFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The running test's name is part of the path, so the tests of this fixture do not see
        // each other's files.
        dir_ = fs::temp_directory_path() /
               ("lumofastsss2_map_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_);
        // The sink discards what it receives; fileLines reads the lines the log itself keeps.
        core_.progressLog().setSink([](const LogLine&) {});
        // Frame 7 is what turns sss2.lxsssmap into sss20007.lxsssmap on disk.
        core_.frameData().frameNumber = 7;
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Keeps only the user-file lines, so other messages from the core cannot upset the counts.
    std::vector<LogLine> fileLines() {
        std::vector<LogLine> out;
        for (const LogLine& l : core_.progressLog().lines())
            if (l.code == kLogUserFileCode)
                out.push_back(l);
        return out;
    }
    fs::path dir_;
    LumoCore core_;
};

// A prepass map with two samples, saved in autosave mode and read back in file mode.
TEST_F(LightMapFiles, AutosaveWritesTheFrameFileAndFromFileReadsIt) {
    std::string name = (dir_ / "sss2.lxsssmap").string();
    SSSLightMap writer;
    writer.setup(-1, 1, 1.0f, &core_, 0, kPrepassAutosave, name.c_str());
    IrradianceMap* map = writer.newIrradianceMap();
    ASSERT_TRUE(map->wantsPrepass());
    LumoContext& ctx = core_.rootContext(0);
    map->setRecording(true);
    struct Fixed : IrradianceSampler {
        // The record may be null, so the colour is always returned but encoded only when there is
        // a record to fill.
        void sample(Color& r, int, int, IrradianceSample* rec) override {
            r = Color(1, 1, 1);
            if (rec)
                encodeIrradiance(r, *rec);
        }
    } fixed;
    // The two lookups are at different points, and the tree is expected to end up with one sample
    // for each.
    ctx.hit.point[0] = 1;
    map->irradiance(ctx, fixed);
    ctx.hit.point[0] = 2;
    map->irradiance(ctx, fixed);
    // In autosave mode this step both fills the tree and writes the frame file, so the checks
    // follow it and the map is deleted last.
    writer.prepassFinished(&map);
    EXPECT_EQ(writer.tree.sampleCount(), 2);
    EXPECT_TRUE(fs::exists(dir_ / "sss20007.lxsssmap"));
    EXPECT_TRUE(fileLines().empty());
    writer.deleteIrradianceMap(map);

    SSSLightMap reader;
    reader.setup(-1, 1, 1.0f, &core_, 0, kPrepassFromFile, name.c_str());
    // In file mode the tree is already filled here, before any prepass; prepassFinished must then
    // leave it at two samples.
    IrradianceMap* read = reader.newIrradianceMap();
    EXPECT_FALSE(read->wantsPrepass());
    EXPECT_EQ(reader.tree.sampleCount(), 2);
    reader.prepassFinished(&read);
    EXPECT_EQ(reader.tree.sampleCount(), 2);
    reader.deleteIrradianceMap(read);

    // Truncated: the message with the name, no tree.
    std::string frameFile = (dir_ / "sss20007.lxsssmap").string();
    // The file still exists under the right name, so the failure has to come from its shortened
    // content.
    fs::resize_file(frameFile, fs::file_size(frameFile) - 3);
    SSSLightMap bad;
    bad.setup(-1, 1, 1.0f, &core_, 0, kPrepassFromFile, name.c_str());
    IrradianceMap* none = bad.newIrradianceMap();
    bad.prepassFinished(&none);
    EXPECT_EQ(bad.tree.root(), nullptr);
    auto lines = fileLines();
    // Exactly one line: the failure is reported once over both calls, and with the per-frame name,
    // not the name given to setup.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Unable to read SSS irradiance map file \"" + frameFile + "\"\n");
    bad.deleteIrradianceMap(none);
}

TEST_F(LightMapFiles, AnUnwritableFileIsLoggedAndAbortOrNoWritesSkipIt) {
    // The directory "missing" is never created, so the file cannot be opened for writing.
    std::string name = (dir_ / "missing" / "sss2.lxsssmap").string();
    SSSLightMap map;
    map.setup(-1, 1, 1.0f, &core_, 0, kPrepassAutosave, name.c_str());
    IrradianceMap* m = map.newIrradianceMap();
    map.prepassFinished(&m);
    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("Unable to write SSS irradiance map to file"), std::string::npos);
    map.deleteIrradianceMap(m);

    // Without this the line from the first half would still be counted below.
    core_.progressLog().clear();
    // The path is still unwritable, so an empty log shows that no write was tried.
    core_.frameData().noFileWrites = 1;
    m = map.newIrradianceMap();
    map.prepassFinished(&m);
    EXPECT_TRUE(fileLines().empty());
    map.deleteIrradianceMap(m);
}

}  // namespace
}  // namespace LumoUtils
