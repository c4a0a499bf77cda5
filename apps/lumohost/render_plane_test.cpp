// The infinite plane through lumohost: a checker on it recedes to the horizon in 100-unit
// squares under an untouched sky, the example scene renders, and the viewport shows and picks
// its icon.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

std::vector<unsigned char> rgb(const Image& img, int x, int y) {
    return std::vector<unsigned char>(img.at(x, y), img.at(x, y) + 3);
}

class LumohostPlane : public LumohostTest {
  protected:
    LumohostPlane() : LumohostTest("lumohost_plane_") {}
};

// A lone plane lit from straight above, so every square shades flat.
const char* kLonePlane = R"({
  "render": {"width": 200, "height": 200, "spp": 4, "camera": "cam",
             "background": [0.1, 0.2, 0.3]},
  "maps": [{"name": "squares", "class": "Checker",
            "params": {"color1": [0.9, 0.9, 0.9], "color2": [0.1, 0.5, 0.1], "tiling": 1}}],
  "materials": [{"name": "ground", "class": "Standard",
                 "params": {"diffuse": [1, 1, 1], "diffuseMap": "squares"}}],
  "objects": [
    {"name": "ground", "class": "LumoPlane", "material": "ground"},
    {"name": "sun", "class": "Directional", "position": [0, 0, 1000], "target": [0, 0, 0]},
    {"name": "cam", "class": "TargetCamera", "params": {"fov": 45},
     "position": [0, -500, 100], "target": [0, 0, 100]}
  ]
})";

TEST_F(LumohostPlane, CheckerSquaresRecedeToTheHorizonUnderTheBackground) {
    fs::path scene = write("plane.json", kLonePlane);
    fs::path out = dir_ / "plane.png";
    ASSERT_EQ(run("render \"" + scene.string() + "\" -o \"" + out.string() + "\""), 0) << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    ASSERT_EQ(img.width, 200);
    const auto sky = rgb(img, 0, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; x += 7)
            ASSERT_EQ(rgb(img, x, y), sky) << x << "," << y;
    // Down the centre column the rows see the ground at y in [0, 100), [-100, 0), [-200,
    // -100) and [-300, -200): the squares alternate.
    const auto near = rgb(img, 100, 150), far = rgb(img, 100, 141);
    EXPECT_NE(near, far);
    EXPECT_NE(near, sky);
    EXPECT_NE(far, sky);
    for (auto [from, to, colour] : {std::tuple{150, 159, near}, std::tuple{181, 199, near},
                                    std::tuple{141, 147, far}, std::tuple{161, 179, far}})
        for (int y = from; y <= to; ++y)
            EXPECT_EQ(rgb(img, 100, y), colour) << "row " << y;
}

TEST_F(LumohostPlane, ExampleSceneRendersAndItsViewportShowsAndPicksTheIcon) {
    const fs::path scene = fs::path(LUMO_SCENES) / "plane.json";
    fs::path out = dir_ / "plane.png";
    ASSERT_EQ(
        run("render \"" + scene.string() + "\" --size 160x120 --spp 1 -o \"" + out.string() + "\""),
        0)
        << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    EXPECT_NE(rgb(img, 80, 10), rgb(img, 80, 110));  // sky above, ground below

    fs::path view = dir_ / "view.png";
    ASSERT_EQ(run("viewport \"" + scene.string() + "\" -o \"" + view.string() + "\""), 0) << errors;
    Image vp;
    ASSERT_TRUE(readPng(view, vp));
    ASSERT_EQ(vp.width, 320);
    // The plane's origin is 500 units ahead and 100 below the eye: pixel (160, 197). The icon
    // and its label are drawn about it; the top of the view is empty.
    int drawn = 0;
    for (int y = 180; y < 215; ++y)
        for (int x = 120; x < 200; ++x)
            drawn += rgb(vp, x, y) != rgb(vp, 0, 0);
    EXPECT_GT(drawn, 100);
    for (int x = 0; x < 320; x += 5)
        ASSERT_EQ(rgb(vp, x, 20), rgb(vp, 0, 0)) << x;

    ASSERT_EQ(run("viewport \"" + scene.string() + "\" --pick 160 197"), 0) << errors;
    EXPECT_EQ(output, "ground\n");
    ASSERT_EQ(run("viewport \"" + scene.string() + "\" --pick 10 10"), 0) << errors;
    EXPECT_EQ(output, "");
}

}  // namespace

namespace {

using namespace lumohost_test;

class LumohostDemoViewport : public LumohostTest {
  protected:
    LumohostDemoViewport() : LumohostTest("lumohost_demo_viewport_") {}
};

TEST_F(LumohostDemoViewport, ShowsTheFurIconAndItsPreviewHairs) {
    fs::path view = dir_ / "demo.png";
    ASSERT_EQ(run("viewport --size 320x240 -o \"" + view.string() + "\""), 0) << errors;
    Image img;
    ASSERT_TRUE(readPng(view, img));
    auto drawnIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += rgb(img, x, y) != rgb(img, 0, 0);
        return n;
    };
    // The hairs cover the sphere around the middle of the view; the corners stay empty.
    EXPECT_GT(drawnIn(100, 60, 220, 160), 1000);
    EXPECT_EQ(drawnIn(0, 0, 20, 20), 0);
    ASSERT_EQ(run("viewport --size 320x240 --pick 160 100"), 0) << errors;
    EXPECT_NE(output.find("fur"), std::string::npos) << output;
}

}  // namespace

namespace {

using namespace lumohost_test;

class LumohostHostHair : public LumohostTest {
  protected:
    LumohostHostHair() : LumohostTest("lumohost_host_hair_") {}
};

// The host's own hair through the helper nodes and the hair primitives library: hair-coloured
// pixels stand out past the sphere's silhouette, and without the effect none do.
TEST_F(LumohostHostHair, TheHostsHairRendersOnlyWithTheEffectHandingItOver) {
    const fs::path scene = fs::path(LUMO_SCENES) / "host_hair.json";
    const fs::path out = dir_ / "hair.png";
    setenv("LUMO_DEBUG_OUTPUT", "1", 1);  // the bridge's traces tell what it did
    ASSERT_EQ(
        run("render \"" + scene.string() + "\" --size 160x120 --spp 1 -o \"" + out.string() + "\""),
        0)
        << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    // Just outside the sphere's rim (about 34 pixels from the centre; the hair reaches to 48)
    // the hair shows.
    auto hairPixels = [&](const Image& im) {
        int n = 0;
        for (int x = 80 + 37; x < 80 + 44; ++x)
            for (int y = 55; y < 65; ++y)
                n += rgb(im, x, y) != rgb(im, 0, 0);
        return n;
    };
    EXPECT_GT(hairPixels(img), 20);
    EXPECT_NE(errors.find("Helper Nodes deleted: 1"), std::string::npos) << errors;
    unsetenv("LUMO_DEBUG_OUTPUT");

    std::string text = slurp(scene);
    const std::size_t at = text.find("\"mode\": 3");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 9, "\"mode\": 0");
    const fs::path off = write("off.json", text);
    ASSERT_EQ(
        run("render \"" + off.string() + "\" --size 160x120 --spp 1 -o \"" + out.string() + "\""),
        0)
        << errors;
    ASSERT_TRUE(readPng(out, img));
    EXPECT_EQ(hairPixels(img), 0);
}

}  // namespace
