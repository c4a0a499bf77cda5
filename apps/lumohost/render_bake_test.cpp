// lumohost render of the vector displacement bake, run as a user runs it: the example scene
// bakes its target's offset into colour, moved and rotated nodes bake in their own object spaces
// and give the same colours, the PNG is opaque and the progress written to a log stays a few
// lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

class LumohostBake : public LumohostTest {
  protected:
    LumohostBake() : LumohostTest("lumohost_bake_") {}

    // Renders the scene at 32x32 into `image`; stderr is kept in errors.
    void render(const fs::path& scene, Image& image) {
        fs::path out = dir_ / "bake.png";
        const int rc =
            run("render \"" + scene.string() + "\" --size 32x32 -o \"" + out.string() + "\"");
        ASSERT_TRUE(rc == 0) << errors;
        ASSERT_TRUE(readPng(out, image));
        ASSERT_EQ(image.width, 32);
    }

    void expectBakedColour(const Image& img, int x, int y, const float expected[3]) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(img.linear(x, y, c), expected[c], 0.02f)
                << "pixel " << x << "," << y << " channel " << c;
    }
};

// The target lies 0.3 outside the baked sphere along its normal: D = (0, 0, 0.3) in the
// tangent frame, so amount 1 and shift -0.5 give (0.5, 0.5, 0.8).
const float kOffsetColour[3] = {0.5f, 0.5f, 0.8f};

TEST_F(LumohostBake, TheExampleSceneBakesTheTargetOffsetIntoColour) {
    Image img;
    render(fs::path(LUMO_SCENES) / "vectordispl_bake.json", img);
    for (auto [x, y] : {std::pair{16, 16}, {12, 14}, {19, 18}})
        expectBakedColour(img, x, y, kOffsetColour);
    // Where nothing is baked the beauty shows the black background, opaque.
    EXPECT_EQ(img.at(0, 0)[0], 0);
    for (auto [x, y] : {std::pair{0, 0}, {16, 16}})
        EXPECT_EQ(img.at(x, y)[3], 255) << x << "," << y;
    // A log is no terminal: a few progress lines, no redrawn bar.
    EXPECT_EQ(errors.find('\r'), std::string::npos) << errors;
    EXPECT_LE(std::count(errors.begin(), errors.end(), '\n'), 5) << errors;
}

TEST_F(LumohostBake, MovedNodesBakeInTheirOwnObjectSpaces) {
    // The baked sphere is moved, its target sits far away: only the object-space offset
    // between the two meshes counts.
    fs::path scene = dir_ / "moved.json";
    std::ofstream(scene) << R"({
      "render": {"width": 32, "height": 32, "spp": 1, "camera": "cam", "background": [0, 0, 0]},
      "materials": [{"name": "bake", "class": "LumoVectorDisplBake",
                     "params": {"target_geometry": "detail"}}],
      "objects": [
        {"name": "low", "class": "Sphere", "params": {"radius": 10, "segs": 64},
         "position": [40, 25, 5], "material": "bake"},
        {"name": "detail", "class": "Sphere", "params": {"radius": 10.3, "segs": 64},
         "position": [-300, 0, 80], "renderable": false},
        {"name": "cam", "class": "TargetCamera", "params": {"fov": 45},
         "position": [40, -35, 5], "target": [40, 25, 5]}
      ]
    })";
    Image img;
    render(scene, img);
    for (auto [x, y] : {std::pair{16, 16}, {13, 17}})
        expectBakedColour(img, x, y, kOffsetColour);
}

TEST_F(LumohostBake, RotatedNodesBakeTheSameColours) {
    // Both spheres turned alike: the offset between them in object space is what it was, and
    // so is the tangent frame it is expressed in, whatever the turn.
    const char* rotations[] = {"[0, 0, 30]", "[0, 0, 90]", "[40, 0, 0]", "[25, -60, 110]"};
    for (const char* rotation : rotations) {
        SCOPED_TRACE(rotation);
        fs::path scene = dir_ / "rotated.json";
        std::ofstream(scene) << R"({
          "render": {"width": 32, "height": 32, "spp": 1, "camera": "cam",
                     "background": [0, 0, 0]},
          "materials": [{"name": "bake", "class": "LumoVectorDisplBake",
                         "params": {"target_geometry": "detail"}}],
          "objects": [
            {"name": "low", "class": "Sphere", "params": {"radius": 10, "segs": 64},
             "rotation": )" << rotation
                             << R"(, "material": "bake"},
            {"name": "detail", "class": "Sphere", "params": {"radius": 10.3, "segs": 64},
             "rotation": )" << rotation
                             << R"(, "renderable": false},
            {"name": "cam", "class": "TargetCamera", "params": {"fov": 45},
             "position": [0, -60, 0], "target": [0, 0, 0]}
          ]
        })";
        Image img;
        render(scene, img);
        for (auto [x, y] : {std::pair{16, 16}, {12, 14}, {19, 18}})
            expectBakedColour(img, x, y, kOffsetColour);
    }
}

}  // namespace

// Maps that name themselves or each other, directly or through a third, are refused before
// anything renders, naming the maps the cycle runs through.
TEST_F(LumohostBake, MapsThatNameEachOtherAreRefusedNamingTheCycle) {
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"name": "a", "class": "LumoNormalMap", "params": {"normal_map": "a"}}])",
         "map \"a\": parameter \"normal_map\" would close a cycle of references: map \"a\" -> "
         "map \"a\""},
        {R"([{"name": "a", "class": "LumoNormalMap", "params": {"normal_map": "b"}},
             {"name": "b", "class": "LumoNormalMap", "params": {"normal_map": "a"}}])",
         "map \"b\": parameter \"normal_map\" would close a cycle of references: map \"b\" -> "
         "map \"a\" -> map \"b\""},
        {R"([{"name": "a", "class": "LumoNormalMap", "params": {"normal_map": "b"}},
             {"name": "b", "class": "LumoNormalMap", "params": {"normal_map": "c"}},
             {"name": "c", "class": "LumoNormalMap", "params": {"normal_map": "a"}}])",
         "map \"c\": parameter \"normal_map\" would close a cycle of references: map \"c\" -> "
         "map \"a\" -> map \"b\" -> map \"c\""},
    };
    for (const auto& [maps, message] : cases) {
        fs::path scene = write("cycle.json", std::string(R"({"maps": )") + maps + "}");
        EXPECT_EQ(run("render \"" + scene.string() + "\" --size 8x8 -o \"" +
                      (dir_ / "cycle.png").string() + "\""),
                  1)
            << maps;
        EXPECT_NE(errors.find(message), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(dir_ / "cycle.png"));
    }
}
