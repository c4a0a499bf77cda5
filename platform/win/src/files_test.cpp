// Windows paths under the host's drive root, the C run-time's path and heap calls, and where a
// bare module name is looked for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>

namespace {

namespace fs = std::filesystem;

// Gives each test its own empty root. The process id and test name in the folder keep parallel
// runs apart.
class DrivePaths : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("lumowin_drives_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root);
        win::setDriveRoot(root.string());
    }
    // The drive root is process-wide, so it is unset before the folder goes, or later tests would
    // map drives into a removed directory.
    void TearDown() override {
        win::setDriveRoot("");
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(DrivePaths, DrivePathsLiveUnderTheRootWithEitherSeparator) {
    struct Case {
        const char* windows;
        std::string local;
    };
    // The second case shows that the drive letter is raised to upper case and a trailing separator
    // is dropped. In the third, ".." cancels b, so only a and c remain.
    const Case cases[] = {
        {"C:\\lumo\\plugcfg", root.string() + "/C/lumo/plugcfg"},
        {"c:/lumo/plugcfg/", root.string() + "/C/lumo/plugcfg"},
        {"D:\\a\\.\\b\\..\\c", root.string() + "/D/a/c"},
        {"C:\\..\\etc", ""},  // out of its drive
        {"relative\\name.txt", "relative/name.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::localPath(c.windows), c.local) << c.windows;
    // Without a root no drive path can be mapped, and creating a folder must fail rather than fall
    // back to some other place.
    win::setDriveRoot("");
    EXPECT_EQ(win::localPath("C:\\lumo"), "");
    EXPECT_FALSE(CreateDirectoryA("C:\\lumo", nullptr));
}

TEST_F(DrivePaths, FoldersAreMadeOneAtATimeAndFoundByAccess) {
    EXPECT_EQ(_access("C:\\lumo", 0), -1);
    // This call still creates the folder of drive C itself, but not the missing lumo, so the last
    // step fails.
    EXPECT_FALSE(CreateDirectoryA("C:\\lumo\\plugcfg", nullptr)) << "its parent is missing";
    EXPECT_TRUE(CreateDirectoryA("C:\\lumo", nullptr));
    EXPECT_TRUE(CreateDirectoryA("C:\\lumo\\plugcfg", nullptr));
    EXPECT_FALSE(CreateDirectoryA("C:\\lumo\\plugcfg", nullptr)) << "it exists already";
    EXPECT_EQ(_access("C:\\lumo\\plugcfg", 0), 0);
    // Mode 6 asks for reading and writing together.
    EXPECT_EQ(_access("C:/lumo/plugcfg", 6), 0);
    EXPECT_TRUE(fs::is_directory(root / "C" / "lumo" / "plugcfg"));
}

TEST(SplitPath, DriveFolderNameAndExtension) {
    struct Case {
        const char* path;
        const char *drive, *dir, *fname, *ext;
    };
    // Only the last dot starts the extension, and the folder part keeps its closing separator, so
    // joining the four parts gives the path back.
    const Case cases[] = {
        {"C:\\lumo\\plugcfg\\lumohair.dra", "C:", "\\lumo\\plugcfg\\", "lumohair", ".dra"},
        {"C:/a/b.c/name", "C:", "/a/b.c/", "name", ""},
        {"name.tar.gz", "", "", "name.tar", ".gz"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char dir[_MAX_DIR];
    // Unwanted parts may be null. A path that ends in a separator is all folder, with no name.
    _splitpath("C:\\only\\folder\\", nullptr, dir, nullptr, nullptr);
    EXPECT_STREQ(dir, "\\only\\folder\\");
}

TEST(Heap, WalkGivesTheBytesInUseThenTheFreeOnesThenEnds) {
    // These 64 KiB lie below glibc's default threshold for separately mapped blocks, so they count
    // among the heap's bytes in use, which must then be at least 65536.
    void* held = std::malloc(1 << 16);
    _HEAPINFO entry;
    ASSERT_EQ(_heapwalk(&entry), _HEAPOK);
    EXPECT_EQ(entry._useflag, _USEDENTRY);
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer's allocator keeps no such statistics
    EXPECT_GE(entry._size, std::size_t(1) << 16);
#endif
    // The same entry is passed on unchanged, as it carries the position of the walk.
    ASSERT_EQ(_heapwalk(&entry), _HEAPOK);
    EXPECT_EQ(entry._useflag, _FREEENTRY);
    EXPECT_EQ(_heapwalk(&entry), _HEAPEND);
    EXPECT_EQ(_heapchk(), _HEAPOK);
    EXPECT_EQ(_heapwalk(nullptr), _HEAPBADPTR);
    std::free(held);
}

TEST(ModuleSearch, ABareNameIsNeverLoadedFromTheWorkingDirectory) {
    const fs::path testdata(LUMO_WIN_TESTDATA);
    // The working directory belongs to the whole process, so it is saved here and put back before
    // the second half.
    const fs::path before = fs::current_path();
    fs::current_path(testdata);
    win::clearModuleSearchFolders();
    EXPECT_EQ(LoadLibraryA("probe_module.dlo"), nullptr) << "only the working directory holds it";
    EXPECT_EQ(win::findModuleFile("probe_module.dlo"), "");
    fs::current_path(before);
    // With the folder registered, the same bare name is found, which shows that the failure above
    // came from the search rules and not from a bad file.
    win::addModuleSearchFolder(testdata.string());
    EXPECT_EQ(win::findModuleFile("probe_module.dlo"), (testdata / "probe_module.dlo").string());
    HMODULE m = LoadLibraryA("probe_module.dlo");
    ASSERT_NE(m, nullptr) << LumoLastLoadError();
    EXPECT_EQ(GetModuleHandleA("probe_module.dlo"), m);
    FreeLibrary(m);
    // The search list is shared too, so it is emptied for the tests that follow.
    win::clearModuleSearchFolders();
}

}  // namespace
