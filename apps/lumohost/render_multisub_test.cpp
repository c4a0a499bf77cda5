// lumohost render of the multi-sub texture, read back by numbers: each visible side of the
// example box shows its slot's colour, the spheres their object ID's slot and the third the
// default grey; slot values out of range are refused, the older per-slot names are aliases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

// Two paths share this fixture. One renders the example scene to a PNG and compares sampled pixels
// with a table of expected hues. The other wraps a parameter object in a tiny scene and judges the
// run by its exit status and error text.
class LumohostMultiSub : public LumohostTest {
  protected:
    LumohostMultiSub() : LumohostTest("lumohost_multisub_") {}
};

struct Expected {
    int x, y;
    // Scaled so that the largest channel is 1: a half-lit orange still reads 1, 0.5, 0.
    float r, g, b;  // the colour's proportions
    const char* what;
};

TEST_F(LumohostMultiSub, SidesAndSpheresShowTheirSlotsColours) {
    fs::path out = dir_ / "multisub.png";
    ASSERT_EQ(run("render \"" + std::string(LUMO_SCENES) + "/multisub.json\" -o \"" + out.string() +
                  "\""),
              0)
        << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    // The pixel positions hold for the scene's own camera and image size, since the run passes no
    // --size; moving either in multisub.json means picking new ones.
    const Expected cases[] = {
        {45, 40, 0, 1, 0, "the top (ID 2)"},  {52, 58, 0, 0, 1, "the front (ID 3)"},
        {30, 55, 1, 0, 1, "the side (ID 6)"}, {97, 70, 1, 0.5f, 0, "object ID 1"},
        {106, 55, 0, 0.5f, 1, "object ID 2"}, {114, 43, 1, 1, 1, "object ID 7: the default"},
    };
    for (const Expected& e : cases) {
        const float r = img.linear(e.x, e.y, 0), g = img.linear(e.x, e.y, 1),
                    b = img.linear(e.x, e.y, 2);
        // Dividing by the brightest channel cancels the shading: linear (0.4, 0.2, 0) becomes (1,
        // 0.5, 0). The check that follows stops a black pixel from reaching the division.
        const float top = std::max({r, g, b});
        ASSERT_GT(top, 0.1f) << e.what;
        EXPECT_NEAR(r / top, e.r, 0.02f) << e.what;
        EXPECT_NEAR(g / top, e.g, 0.02f) << e.what;
        EXPECT_NEAR(b / top, e.b, 0.02f) << e.what;
    }
}

// The text goes in verbatim as the value of "params", so it must be a complete JSON object, braces
// included.
std::string mapScene(const std::string& params) {
    return R"({
  "render": {"width": 16, "height": 16, "spp": 1, "camera": "cam"},
  "maps": [{"name": "m", "class": "LumoMultiSubTex", "params": )" +
           params + R"(}],
  "materials": [{"name": "s", "class": "Standard", "params": {"diffuseMap": "m"}}],
  "objects": [
    {"name": "box", "class": "Box", "material": "s"},
    {"name": "cam", "class": "TargetCamera", "position": [0, -100, 50], "target": [0, 0, 0]}
  ]
})";
}

TEST_F(LumohostMultiSub, OutOfRangeSlotValuesAreRefusedAndAliasesNameTableEntries) {
    const fs::path out = dir_ / "x.png";
    for (const char* bad : {R"({"texmap_id": [1, 70000]})", R"({"from_id": 2})",
                            R"({"texmap_mult": [101]})", R"({"id_25": 3})"}) {
        fs::path scene = write("bad.json", mapScene(bad));
        EXPECT_EQ(run("render \"" + scene.string() + "\" -o \"" + out.string() + "\""), 1) << bad;
        EXPECT_NE(errors.find("map \"m\""), std::string::npos) << errors;
    }
    // This key belongs to the last entry of the list above, so that entry has to stay last.
    EXPECT_NE(errors.find("id_25"), std::string::npos) << errors;
    fs::path scene = write("alias.json", mapScene(R"({"id_3": 9, "color_3": [1, 0, 0]})"));
    EXPECT_EQ(run("render \"" + scene.string() + "\" -o \"" + out.string() + "\""), 0) << errors;
}

}  // namespace
