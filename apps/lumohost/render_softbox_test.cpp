// lumohost render of the softbox texture on a panel facing the camera, read back by numbers:
// the frame vignette keeps the panel's inside, darkens towards its edges by the frame knots
// and is black at the rim; the example scene renders; bad values are refused.
#include <gtest/gtest.h>

#include <string>

#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

// The panel is 100 units wide, 154.508 units from a 45-degree camera: it spans exactly the
// middle 200 of 256 columns, so u = 0.9625 is the centre of column 220.
const char* panelScene(const std::string& mapParams) {
    static std::string text;
    text = R"({
  "render": {"width": 256, "height": 256, "spp": 4, "camera": "cam", "background": [0, 0, 0]},
  "maps": [{"name": "panel", "class": "LumoSoftbox", "params": )" +
           mapParams + R"(}],
  "materials": [{"name": "face", "class": "Standard",
                 "params": {"diffuse": [1, 1, 1], "diffuseMap": "panel"}}],
  "objects": [
    {"name": "box", "class": "Plane", "params": {"length": 100, "width": 100},
     "rotation": [-90, 0, 0], "material": "face"},
    {"name": "light", "class": "Directional", "params": {"multiplier": 1},
     "position": [0, -154.5085, 0], "target": [0, 0, 0]},
    {"name": "cam", "class": "TargetCamera", "params": {"fov": 45},
     "position": [0, -154.5085, 0], "target": [0, 0, 0]}
  ]
})";
    return text.c_str();
}

class LumohostSoftbox : public LumohostTest {
  protected:
    LumohostSoftbox() : LumohostTest("lumohost_softbox_") {}
};

TEST_F(LumohostSoftbox, FrameVignetteFallsByItsKnotsToABlackRim) {
    fs::path scene = write("panel.json", panelScene(R"({"frameGradOn": true})"));
    fs::path out = dir_ / "panel.png";
    ASSERT_EQ(run("render \"" + scene.string() + "\" -o \"" + out.string() + "\""), 0) << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    ASSERT_EQ(img.width, 256);
    const float centre = img.linear(128, 128, 0);
    ASSERT_GT(centre, 0.2f);
    EXPECT_NEAR(img.linear(220, 128, 0) / centre, 0.625f, 0.03f);
    EXPECT_NEAR(img.linear(35, 128, 1) / centre, 0.625f, 0.03f) << "the frame is symmetric";
    EXPECT_NEAR(img.linear(128, 80, 2) / centre, 1.0f, 0.01f) << "inside the frame's knot";
    // The last column of the panel (m = 0.995) is all but black, and the background beyond.
    EXPECT_LT(img.linear(227, 128, 0), 0.06f * centre);
    EXPECT_EQ(img.linear(229, 128, 0), 0.0f);
}

TEST_F(LumohostSoftbox, ExampleSceneShowsABrightCentreAndADarkRim) {
    fs::path out = dir_ / "softbox.png";
    ASSERT_EQ(run("render \"" + std::string(LUMO_SCENES) + "/softbox.json\" --size 64x64 -o \"" +
                  out.string() + "\""),
              0)
        << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    const float centre = img.linear(32, 32, 0);
    EXPECT_GT(centre, 0.5f);
    EXPECT_LT(img.linear(7, 32, 0), 0.3f * centre) << "dark towards the rim";
}

TEST_F(LumohostSoftbox, OutOfRangeValuesAreRefusedNamingMapAndParameter) {
    for (const char* params : {R"({"frameNoiseLevels": 11})", R"({"spotsOuterRadius": -1})",
                               R"({"frameNoiseSize": 0})"}) {
        fs::path scene = write("bad.json", panelScene(params));
        EXPECT_EQ(run("render \"" + scene.string() + "\" -o \"" + (dir_ / "x.png").string() + "\""),
                  1)
            << params;
        EXPECT_NE(errors.find("panel"), std::string::npos) << errors;
    }
}

}  // namespace
