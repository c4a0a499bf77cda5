// The Ptex map and the distance texture rendered through lumohost and read back by numbers.
#include "lumohost_test_support.h"

namespace lumohost_test {
namespace {

class LumohostTextures : public LumohostTest {
  protected:
    LumohostTextures() : LumohostTest("lumohost_textures_") {}

    // Renders `scene` (text) to an image of its own.
    Image render(const std::string& scene, const std::string& args = "") {
        fs::path file = write("scene.json", scene);
        fs::path out = dir_ / "out.png";
        EXPECT_EQ(run("render \"" + file.string() + "\" -o \"" + out.string() + "\" " + args), 0)
            << errors;
        Image img;
        EXPECT_TRUE(readPng(out, img));
        return img;
    }
};

// The example box seen straight on its front side (Ptex face 2), lit from the camera.
std::string frontOfBox(const std::string& file, int frame) {
    return R"({
  "render": {"width": 40, "height": 40, "spp": 1, "camera": "cam", "frame": )" +
           std::to_string(frame) + R"(},
  "maps": [{"name": "faces", "class": "LumoPtex",
            "params": {"filename": ")" +
           std::string(LUMO_SCENES) + "/ptex/" + file + R"(", "filter_type": 2}}],
  "materials": [{"name": "ptex", "class": "Standard", "params": {"diffuseMap": "faces"}}],
  "objects": [
    {"name": "box", "class": "Box", "params": {"length": 20, "width": 20, "height": 20}, "material": "ptex"},
    {"name": "key", "class": "Directional", "params": {"multiplier": 1}, "position": [0, -60, 10], "target": [0, 0, 10]},
    {"name": "cam", "class": "TargetCamera", "params": {"fov": 30}, "position": [0, -60, 10], "target": [0, 0, 10]}
  ]
})";
}

TEST_F(LumohostTextures, ASidesCentreShowsItsRampAndItsFacesBlue) {
    Image img = render(frontOfBox("box.ptx", 0));
    float r = img.linear(20, 20, 0), g = img.linear(20, 20, 1), b = img.linear(20, 20, 2);
    ASSERT_GT(g, 0.05f);
    EXPECT_NEAR(r / g, 1.0f, 0.08f);
    EXPECT_NEAR(b / g, 0.4f * 2, 0.08f) << "the front is face 2";
    EXPECT_GT(img.linear(30, 20, 0), img.linear(10, 20, 0)) << "red grows with u";
}

TEST_F(LumohostTextures, AnImageFileListGivesFrameTwoItsSecondFile) {
    Image first = render(frontOfBox("box.ifl", 1));
    EXPECT_NEAR(first.linear(20, 20, 2) / first.linear(20, 20, 1), 0.8f, 0.08f);
    Image later = render(frontOfBox("box.ifl", 2));
    EXPECT_NEAR(later.linear(20, 20, 2) / later.linear(20, 20, 1), 2.0f, 0.15f);
}

TEST_F(LumohostTextures, AFileThatCannotBeReadIsLoggedAndTheRenderGoesOn) {
    fs::path bad = write("bad.ptx", "not a ptex file");
    std::string scene = frontOfBox("box.ptx", 0);
    std::string from = std::string(LUMO_SCENES) + "/ptex/box.ptx";
    scene.replace(scene.find(from), from.size(), bad.string());
    fs::path file = write("scene.json", scene);
    fs::path out = dir_ / "out.png";
    EXPECT_EQ(run("render \"" + file.string() + "\" -o \"" + out.string() + "\""), 1);
    EXPECT_NE(errors.find("bad.ptx"), std::string::npos) << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img)) << "the image is written";
    EXPECT_NEAR(img.linear(20, 20, 0), img.linear(20, 20, 2), 0.02f) << "white";
}

TEST_F(LumohostTextures, OutOfRangePtexValuesAreRefusedNamingObjectAndParameter) {
    std::string scene = frontOfBox("box.ptx", 0);
    scene.replace(scene.find("\"filter_type\": 2"), 16, "\"filter_width\": -3");
    fs::path file = write("scene.json", scene);
    EXPECT_EQ(run("render \"" + file.string() + "\" -o \"" + (dir_ / "o.png").string() + "\""), 1);
    EXPECT_NE(errors.find("faces"), std::string::npos) << errors;
    EXPECT_NE(errors.find("filter_width"), std::string::npos) << errors;
}

TEST_F(LumohostTextures, TheDistanceScenesCentreIsRedBlendingOutToWhiteCorners) {
    std::string scene = slurp(fs::path(LUMO_SCENES) / "distance.json");
    Image img = render(scene, "--size 40x40 --spp 1");
    // The ball's centre is 2 above the plane: a fifth of the way to the far colour.
    float r = img.linear(20, 20, 0), g = img.linear(20, 20, 1), b = img.linear(20, 20, 2);
    ASSERT_GT(r, 0.1f);
    EXPECT_NEAR(g / r, 0.2f, 0.03f);
    EXPECT_NEAR(b / r, 0.2f, 0.03f);
    for (auto [x, y] : {std::pair{1, 1}, {38, 1}, {1, 38}, {38, 38}}) {
        EXPECT_GT(img.linear(x, y, 0), 0.9f) << x << "," << y;
        EXPECT_NEAR(img.linear(x, y, 1), img.linear(x, y, 0), 0.02f) << "white";
    }
}

// Particles of a Particle Flow source, read through Particle Flow's library, which its plug-in
// loads in lumohost: red where a particle touches the plane, a fifth of the way to white one unit
// below the one that floats, white far from all of them.
TEST_F(LumohostTextures, TheParticleScenesDotsAreRedWhereParticlesTouchThePlane) {
    std::string scene = slurp(fs::path(LUMO_SCENES) / "distance_particles.json");
    Image img = render(scene, "--spp 1");
    ASSERT_EQ(img.width, 200);
    // One pixel is about 0.2 units across; the camera looks straight down at the origin.
    float r = img.linear(100, 100, 0), g = img.linear(100, 100, 1);
    ASSERT_GT(r, 0.1f);
    EXPECT_NEAR(g / r, 0.2f, 0.03f) << "the floating particle, one unit above";
    for (auto [x, y] : {std::pair{150, 100}, {60, 60}, {60, 140}}) {
        ASSERT_GT(img.linear(x, y, 0), 0.1f) << x << "," << y;
        EXPECT_LT(img.linear(x, y, 1) / img.linear(x, y, 0), 0.1f) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{190, 190}, {190, 10}}) {
        EXPECT_GT(img.linear(x, y, 1), 0.9f) << x << "," << y;
        EXPECT_NEAR(img.linear(x, y, 1), img.linear(x, y, 0), 0.02f) << "white";
    }
}

}  // namespace
}  // namespace lumohost_test
