/*
 * Exercises the plug-in loader on real folders built in the temporary directory, both directly
 * through PluginSet and through the list and params commands. The fixture lays out one good
 * library, two that must be refused and a text file; single tests add further bad entries.
 * Expected reasons are mostly compared word for word, so rewording a refusal in the loader means
 * changing it here too.
 */
#include "plugin_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/classdesc.h"
#include "list_command.h"
#include "params_command.h"

namespace fs = std::filesystem;

namespace {

// A plug-in folder holding the fur deliverable and two libraries the host must refuse.
class PluginFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders. Tests within one process reuse the path, which works because TearDown empties
        // it.
        dir = fs::temp_directory_path() / ("lumohost_test_" + std::to_string(getpid()));
        fs::create_directories(dir);
        // Links spare copying the modules, and they also show that the loader accepts a linked
        // file.
        fs::create_symlink(fs::path(LUMO_PLUGIN_DIR) / "lumofur.dlo", dir / "lumofur.dlo");
        fs::create_symlink(fs::path(LUMOHOST_TESTDATA) / "wrong_version.dlo",
                           dir / "wrong_version.dlo");
        fs::create_symlink(fs::path(LUMOHOST_TESTDATA) / "missing_export.dlo",
                           dir / "missing_export.dlo");
        // Its extension is no plug-in's, so it is passed over silently: it must not add to the
        // refusal counts below.
        std::ofstream(dir / "readme.txt") << "not a plug-in";
    }
    // remove_all deletes the links themselves and not the modules they point to.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(PluginFolder, LoadsGoodLibrariesAndRefusesTheRestWithTheirReasons) {
    lumohost::PluginSet plugins;
    plugins.loadFolder(dir.string());

    ASSERT_EQ(plugins.libraries().size(), 1u);
    const auto& fur = plugins.libraries()[0];
    EXPECT_EQ(fur.description, "Fur plug-in for Lumo");
    EXPECT_EQ(fur.version, lumohost::kHostSdkVersion);
    ASSERT_EQ(fur.classes.size(), 1u);
    EXPECT_STREQ(fur.classes[0]->ClassName(), "LumoFur");
    // The lookup must hand back the very descriptor the library registered, hence the pointer
    // comparison.
    EXPECT_EQ(plugins.findClass("LumoFur"), fur.classes[0]);
    EXPECT_EQ(plugins.findClass("NoSuchClass"), nullptr);

    // Files load in name order, so missing_export.dlo is refused before wrong_version.dlo and the
    // indices below are fixed.
    ASSERT_EQ(plugins.refused().size(), 2u);
    EXPECT_NE(plugins.refused()[0].path.find("missing_export.dlo"), std::string::npos);
    // LibClassDesc is the last entry point checked, so this reason also shows that the other four
    // were found.
    EXPECT_EQ(plugins.refused()[0].reason, "lacks the entry point LibClassDesc");
    EXPECT_NE(plugins.refused()[1].path.find("wrong_version.dlo"), std::string::npos);
    EXPECT_EQ(plugins.refused()[1].reason, "LibVersion answers 12345, not 779886080");
}

TEST_F(PluginFolder, ListPrintsEachClassAndEachRefusal) {
    // Refusals may arrive on standard error; 2>&1 merges it into the pipe, which would otherwise
    // carry standard output only.
    std::string cmd = std::string(LUMOHOST_EXE) + " list " + dir.string() + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[256];
    // fgets may return part of a line when it exceeds the buffer; appending the pieces restores
    // the text before anything is searched.
    while (fgets(buf, sizeof buf, pipe))
        output += buf;
    int status = pclose(pipe);
    // Refused libraries do not make the command fail: the folder holds two and the exit code is
    // still 0.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(output.find("lumofur.dlo: Fur plug-in for Lumo (1 class)"), std::string::npos)
        << output;
    EXPECT_NE(output.find("LumoFur"), std::string::npos);
    EXPECT_NE(output.find("Class_ID(0x527763c6, 0x26b35193)"), std::string::npos);
    EXPECT_NE(output.find("super class 0x10 (geometric object)"), std::string::npos);
    EXPECT_NE(output.find("category \"Lumo\""), std::string::npos);
    EXPECT_NE(output.find("refused " + (dir / "wrong_version.dlo").string()), std::string::npos);
}

TEST_F(PluginFolder, ParamsAnswersForTheHostsOwnClassesAsForTheSuites) {
    lumohost::PluginSet plugins;
    // Loading first matters: runParams loads a folder itself only when the set holds no library
    // yet.
    plugins.loadFolder(dir.string());
    struct Case {
        const char* className;
        const char* param;
    } cases[] = {
        {"LumoFur", " sourceNode "}, {"Standard", " diffuse "}, {"Checker", " tiling "},
        {"Sphere", " radius "},      {"Box", " length "},       {"Plane", " width "},
        {"TargetCamera", " fov "},   {"Omni", " multiplier "},  {"Directional", " multiplier "}};
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(lumohost::runParams({c.className}, plugins, out, err), 0)
            << c.className << ": " << err.str();
        // rfind with position 0 can match only at the start, so this checks that the output begins
        // with the class name.
        EXPECT_EQ(out.str().rfind(c.className, 0), 0u) << out.str();
        EXPECT_NE(out.str().find("block "), std::string::npos) << out.str();
        EXPECT_NE(out.str().find(c.param), std::string::npos) << c.className << "\n" << out.str();
    }
    std::ostringstream out, err;
    // A misspelt name must give 1, the unknown-class result, and the message must quote what was
    // typed.
    EXPECT_EQ(lumohost::runParams({"Spheer"}, plugins, out, err), 1);
    EXPECT_NE(err.str().find("\"Spheer\""), std::string::npos) << err.str();
}

// What a user's plug-in folder may hold besides sound modules: each is refused with its name
// and reason, and the good module still loads.
TEST_F(PluginFolder, HostileEntriesAreRefusedOneByOne) {
    // A copy under another name registers the fur's class again; a module cut short; a
    // symlink loop; a folder with a module's name.
    fs::copy_file(fs::path(LUMO_PLUGIN_DIR) / "lumofur.dlo", dir / "lumofur_copy.dlo");
    {
        std::ifstream in(fs::path(LUMO_PLUGIN_DIR) / "lumofur.dlo", std::ios::binary);
        // Only the first 100000 bytes are kept, so the copy has a valid beginning but lacks its
        // end.
        std::string bytes(100000, '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        std::ofstream(dir / "cut.dlo", std::ios::binary) << bytes;
    }
    // Each link points to the other, so following either never reaches a file and the loader's
    // file check reports an error.
    fs::create_symlink(dir / "loop_b.dlo", dir / "loop_a.dlo");
    fs::create_symlink(dir / "loop_a.dlo", dir / "loop_b.dlo");
    fs::create_directory(dir / "folder.dlt");

    lumohost::PluginSet plugins;
    plugins.loadFolder(dir.string());
    ASSERT_EQ(plugins.libraries().size(), 1u);
    // '.' sorts before '_', so lumofur.dlo loads ahead of lumofur_copy.dlo and the copy is the one
    // refused.
    EXPECT_EQ(fs::path(plugins.libraries()[0].path).filename(), "lumofur.dlo");
    auto reasonFor = [&](const std::string& name) -> std::string {
        for (const auto& r : plugins.refused())
            if (fs::path(r.path).filename() == name)
                return r.reason;
        return "(not refused)";
    };
    EXPECT_EQ(reasonFor("lumofur_copy.dlo"),
              "registers LumoFur Class_ID(0x527763c6, 0x26b35193), which " +
                  (dir / "lumofur.dlo").string() + " already registers");
    EXPECT_NE(reasonFor("cut.dlo").find("is cut short"), std::string::npos) << reasonFor("cut.dlo");
    EXPECT_NE(reasonFor("loop_a.dlo").find("cannot be read: "), std::string::npos);
    EXPECT_NE(reasonFor("loop_b.dlo").find("cannot be read: "), std::string::npos);
    EXPECT_EQ(reasonFor("folder.dlt"), "is not a file");
    // Three entries fail during the scan (both loops and the folder) and four in load(): cut.dlo,
    // lumofur_copy.dlo and the fixture's two.
    EXPECT_EQ(plugins.refused().size(), 7u);
}

TEST(PluginLoader, UnreadableFileOrFolderIsRefusedNotFatal) {
    lumohost::PluginSet plugins;
    EXPECT_FALSE(plugins.load("/nonexistent/x.dlo"));
    plugins.loadFolder("/nonexistent-folder");
    // One refusal comes from load() and one from loadFolder(), which records the folder itself;
    // the set stays usable after the first failure.
    EXPECT_EQ(plugins.refused().size(), 2u);
    EXPECT_TRUE(plugins.libraries().empty());
}

}  // namespace
