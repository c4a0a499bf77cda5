// The IES light rendered through lumohost and read back by numbers: light in render units at a
// point, the profile's pool, black-body colour, the example scene, files that can't be read,
// and area light through the renderer's light samplers.
#include "exr_test_support.h"
#include "lumohost_test_support.h"

namespace lumohost_test {
namespace {

class LumohostIES : public LumohostTest {
  protected:
    LumohostIES() : LumohostTest("lumohost_ies_") {}

    Image render(const std::string& scene, int expectedStatus = 0) {
        fs::path file = write("scene.json", scene);
        fs::path out = dir_ / "out.png";
        EXPECT_EQ(run("render \"" + file.string() + "\" -o \"" + out.string() + "\""),
                  expectedStatus)
            << errors;
        Image img;
        EXPECT_TRUE(readPng(out, img));
        return img;
    }
    // A type C profile of one column over the vertical angles 0, 30, 60, 90, 180.
    std::string profile(const std::string& name, const char* candela, const char* dims = "0 0 0") {
        return write(name, std::string("IESNA:LM-63-2002\nTILT=NONE\n1 -1 1 5 1 1 2 ") + dims +
                               "\n1 1 10\n0 30 60 90 180\n0\n" + candela + "\n")
            .string();
    }
};

// A floor seen from straight above, lit by one IES light 2 units over its centre.
std::string floorUnder(const std::string& iesParams, const std::string& render = "") {
    return R"({"units": {"metresPerUnit": 1},
  "render": {"width": 41, "height": 41, "spp": 4, "camera": "cam")" +
           render + R"(},
  "materials": [{"name": "grey", "class": "Standard", "params": {"diffuse": [0.5, 0.5, 0.5],
                 "specularLevel": 0}}],
  "objects": [
    {"name": "floor", "class": "Plane", "params": {"length": 40, "width": 40}, "material": "grey"},
    {"name": "lamp", "class": "LumoIES", "position": [0, 0, 2], "target": [0, 0, 0],
     "params": {"shadow_bias": 0, "cast_shadows": false, )" +
           iesParams + R"(}},
    {"name": "cam", "class": "TargetCamera", "params": {"fov": 90}, "position": [0, 0, 8],
     "target": [0, 0, 0]}
  ]})";
}

TEST_F(LumohostIES, LightAtAPointIsCandelaOverDistanceSquaredInRenderUnits) {
    // 1000 cd at 2 units (1 m each) with the power at the file's flux: 1000 / 4 lux, / 1500,
    // through albedo 0.5: 0.08333.
    std::string uniform = profile("uniform.ies", "1000 1000 1000 1000 1000");
    Image img = render(floorUnder("\"ies_file\": \"" + uniform + "\", \"use_light_shape\": 0"));
    EXPECT_NEAR(img.linear(20, 20, 0), 0.08333f, 0.004f);
    EXPECT_NEAR(img.linear(20, 20, 2), 0.08333f, 0.004f);
    // A tone operator's physical scale replaces 1500.
    Image brighter = render(floorUnder("\"ies_file\": \"" + uniform + "\", \"use_light_shape\": 0",
                                       ", \"physicalScale\": 3000"));
    EXPECT_NEAR(brighter.linear(20, 20, 1), 0.08333f / 2, 0.003f);

    // The light's own layer holds the same light, as floats, beside the float beauty.
    fs::path file = write("scene.json",
                          floorUnder("\"ies_file\": \"" + uniform + "\", \"use_light_shape\": 0"));
    fs::path exr = dir_ / "layers.exr";
    ASSERT_EQ(run("render \"" + file.string() + "\" -o \"" + (dir_ / "out.png").string() +
                  "\" --elements \"" + exr.string() + "\""),
              0)
        << errors;
    Exr layers = readExr(exr);
    for (const char* c : {"light lamp.R", "light lamp.G", "light lamp.B"})
        EXPECT_NEAR(layers.at(c, 20, 20), 0.08333f, 0.004f) << c;
    EXPECT_NEAR(layers.at("Beauty.G", 20, 20), 0.08333f, 0.004f);
    EXPECT_EQ(layers.at("Beauty.A", 20, 20), 1.0f);
}

TEST_F(LumohostIES, ANarrowProfileLightsAPoolAndAWarmTemperatureIsWarm) {
    std::string spot = profile("spot.ies", "2000 400 0 0 0");
    Image img = render(floorUnder("\"ies_file\": \"" + spot +
                                  "\", \"use_light_shape\": 0, \"color_mode\": 1, "
                                  "\"color_temperature\": 3000"));
    const float centre = img.linear(20, 20, 0);
    EXPECT_GT(centre, 0.05f);
    // Beyond 60 degrees from straight down the profile is dark.
    EXPECT_LT(img.linear(20, 1, 0), 0.002f);
    EXPECT_GT(img.linear(20, 20, 0), 1.8f * img.linear(20, 20, 2)) << "3000 K is warm";
}

TEST_F(LumohostIES, AFileThatCannotBeReadLightsUniformlyAndFailsTheRun) {
    fs::path broken = write("broken.ies", "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 5\n");
    Image img =
        render(floorUnder("\"ies_file\": \"" + broken.string() + "\", \"power\": 17000"), 1);
    EXPECT_NE(errors.find("broken.ies"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Error in IES profile format"), std::string::npos) << errors;
    // Uniform: 4 units off the centre the light falls off by the cosine and the distance
    // alone, to 0.089 of the centre's.
    ASSERT_GT(img.linear(20, 20, 0), 0.05f);
    EXPECT_NEAR(img.linear(20, 10, 0) / img.linear(20, 20, 0), 0.0894f, 0.012f);
    // A bad scene entry is refused naming the object and the parameter.
    fs::path scene = write("bad.json", floorUnder("\"shape_subdivs\": 0"));
    EXPECT_EQ(run("render \"" + scene.string() + "\" -o \"" + (dir_ / "x.png").string() + "\""), 1);
    EXPECT_NE(errors.find("lamp"), std::string::npos) << errors;
    EXPECT_NE(errors.find("shape_subdivs"), std::string::npos) << errors;
}

TEST_F(LumohostIES, LightSamplersLightAnAreaAsTheLightsOwnRoutineDoes) {
    std::string panel = profile("panel.ies", "1000 800 400 0 0", "0.5 0.5 0");
    const std::string params =
        "\"ies_file\": \"" + panel + "\", \"use_light_shape\": 2, \"shape_subdivs\": 8";
    Image own = render(floorUnder(params));
    Image sampled = render(floorUnder(params, ", \"lightSamplers\": true"));
    double a = 0, b = 0;
    for (int y = 0; y < own.height; ++y)
        for (int x = 0; x < own.width; ++x) {
            a += own.linear(x, y, 1);
            b += sampled.linear(x, y, 1);
        }
    ASSERT_GT(a, 1.0);
    EXPECT_NEAR(b / a, 1.0, 0.05);
}

TEST_F(LumohostIES, DrawPrintsWhatTheLightShowsInTheViewport) {
    std::string uniform = profile("uniform.ies", "1000 1000 1000 1000 1000");
    fs::path file = write("scene.json", floorUnder("\"ies_file\": \"" + uniform + "\""));
    ASSERT_EQ(run("draw \"" + file.string() + "\" lamp"), 0) << errors;
    // The marker where the light is, the target line down to the floor, the web around it.
    EXPECT_NE(output.find("marker 6 (0 0 2) colour"), std::string::npos) << output;
    EXPECT_NE(output.find("segment (0 0 2) (0 0 0) colour"), std::string::npos) << output;
    int segments = 0;
    for (std::size_t at = output.find("segment"); at != std::string::npos;
         at = output.find("segment", at + 1))
        ++segments;
    EXPECT_GT(segments, 600);
    EXPECT_EQ(run("draw \"" + file.string() + "\" nothing"), 1);
    EXPECT_NE(errors.find("no object \"nothing\""), std::string::npos) << errors;
    EXPECT_EQ(run("draw \"" + file.string() + "\""), 2);
}

TEST_F(LumohostIES, TheExampleSceneRenders) {
    fs::path out = dir_ / "ies.png";
    EXPECT_EQ(run("render \"" + std::string(LUMO_SCENES) + "/ies.json\" -o \"" + out.string() +
                  "\" --size 100x75"),
              0)
        << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    EXPECT_EQ(img.width, 100);
}

}  // namespace
}  // namespace lumohost_test
