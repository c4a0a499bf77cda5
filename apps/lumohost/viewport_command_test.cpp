// lumohost viewport run as a user runs it: its arguments, the image it writes and what --pick
// prints, on a scene of host objects only (the plug-ins' icons are checked with their scenes).
#include <gtest/gtest.h>

#include "lumohost_test_support.h"
#include "viewport_command.h"

namespace {

using namespace lumohost_test;

class LumohostViewport : public LumohostTest {
  protected:
    LumohostViewport() : LumohostTest("lumohost_viewport_") {}
};

// A scene with only a camera: nothing here should leave a mark, so the image is expected to be
// plain background. Its 40x30 render size is what the image test expects when no --size is given.
const char* kCameraOnly = R"({
  "render": {"width": 40, "height": 30},
  "objects": [{"name": "cam", "class": "TargetCamera", "position": [0, -100, 0],
               "target": [0, 0, 0]}]
})";

TEST_F(LumohostViewport, ArgumentsAreCheckedAsTheRenderCommandChecksThem) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // Accepted lines may omit the scene or give every option. The refused ones are a pick with one
    // coordinate, a negative pixel, a zero width, an option without its value, a second scene and
    // an unknown option.
    const std::vector<Case> cases = {
        {{"a.json", "-o", "v.png", "--size", "64x32", "--pick", "3", "4"}, true},
        {{"--pick", "3", "4", "--selected-only"}, true},
        {{"--pick", "3"}, false},
        {{"--pick", "-1", "4"}, false},
        {{"--size", "0x10"}, false},
        {{"-o"}, false},
        {{"a.json", "b.json"}, false},
        {{"--spp", "4"}, false},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so one case's values or error text can't carry into the next.
        lumohost::ViewportArgs va;
        std::string error;
        EXPECT_EQ(lumohost::parseViewportArgs(c.args, va, error), c.ok) << c.args[0] << error;
    }
    lumohost::ViewportArgs va;
    std::string error;
    ASSERT_TRUE(lumohost::parseViewportArgs(
        {"a.json", "-o", "v.png", "--size", "64x32", "--pick", "3", "4"}, va, error));
    EXPECT_EQ(va.width, 64);
    EXPECT_EQ(va.height, 32);
    EXPECT_TRUE(va.pick);
    EXPECT_EQ(va.pickX, 3);
    EXPECT_EQ(va.pickY, 4);
}

TEST_F(LumohostViewport, WritesTheViewportImageAndPicksNothingWhereNothingIs) {
    fs::path scene = write("cam.json", kCameraOnly);
    fs::path out = dir_ / "v.png";
    ASSERT_EQ(run("viewport \"" + scene.string() + "\" -o \"" + out.string() + "\""), 0) << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    EXPECT_EQ(img.width, 40);
    EXPECT_EQ(img.height, 30);
    // The centre, where the camera looks, matches the corner in the first channel: no object was
    // drawn there.
    EXPECT_EQ(img.at(20, 15)[0], img.at(0, 0)[0]);
    ASSERT_EQ(run("viewport \"" + scene.string() + "\" --size 8x8 --pick 4 4"), 0) << errors;
    EXPECT_EQ(output, "");
    // The arguments parse, so a scene that can't be loaded gives 1 and not 2.
    EXPECT_EQ(run("viewport \"" + (dir_ / "missing.json").string() + "\""), 1);
    EXPECT_NE(errors.find("lumohost viewport:"), std::string::npos) << errors;
}

}  // namespace
