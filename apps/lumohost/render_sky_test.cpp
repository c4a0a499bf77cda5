// The sun and its sky rendered through lumohost and read back by numbers: the sun's layer
// on a lit floor against the model's irradiance in the exposure's units, its shadow,
// the sky's pixels, a sun made by clicks, scene errors and the example scene.
#include <numbers>

#include "exr_test_support.h"
#include "lumohost_test_support.h"
#include "sun_sky.h"

namespace lumohost_test {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

class LumohostSky : public LumohostTest {
  protected:
    LumohostSky() : LumohostTest("lumohost_sky_") {}

    // Renders the scene with its float layers; false when lumohost fails.
    bool render(const std::string& scene, Image& beauty, Exr& layers, int status = 0) {
        fs::path file = write("scene.json", scene);
        fs::path png = dir_ / "out.png", exr = dir_ / "out.exr";
        const int rc = run("render \"" + file.string() + "\" -o \"" + png.string() +
                           "\" --elements \"" + exr.string() + "\" --threads 3");
        EXPECT_EQ(rc, status) << errors;
        if (rc != 0)
            return false;
        layers = readExr(exr);
        return readPng(png, beauty);
    }
};

// A grey floor seen from straight above, the sun 45 degrees up in the north and a block high
// in its light whose shadow falls on the floor's middle; the sky as the environment.
std::string sunnyFloor(
    const std::string& sunParams = "", const std::string& skyParams = "",
    const std::string& lightSamplers = "false",
    const std::string& camera = R"("position": [0, 0, 100], "target": [0, 0, 0])") {
    return R"({"units": {"metresPerUnit": 0.01},
  "render": {"width": 41, "height": 41, "spp": 4, "camera": "cam", "environment": "sky",
             "physicalScale": 80000, "channels": ["lighting"], "lightSamplers": )" +
           lightSamplers + R"(},
  "maps": [{"name": "sky", "class": "LumoSky", "params": {)" +
           skyParams + R"(}}],
  "materials": [{"name": "grey", "class": "Standard", "params": {"diffuse": [0.5, 0.5, 0.5],
                 "specularLevel": 0}}],
  "objects": [
    {"name": "floor", "class": "Plane", "params": {"length": 400, "width": 400}, "material": "grey"},
    {"name": "block", "class": "Box", "params": {"length": 20, "width": 20, "height": 20},
     "position": [0, 60, 50], "material": "grey"},
    {"name": "sun", "class": "LumoSun", "position": [0, 5000, 5000], "target": [0, 0, 0],
     "params": {"shadow_subdivs": 3, "turbidity": 3)" +
           sunParams + R"(}},
    {"name": "cam", "class": "TargetCamera", "params": {"fov": 90}, )" +
           camera + R"(}
  ]})";
}

// The model's irradiance colour G of that sun, in the exposure's units (pi / 80000).
Color sunIrradiance() {
    LumoUtils::SunSkyParams p;
    p.sunDirection = Point3(0, 1, 1).Normalize();
    p.turbidity = 3;
    p.unitScale = kPi / 80000;
    LumoUtils::SunSkyContext* ctx = nullptr;
    LumoUtils::updateSunSkyContext(ctx, p, 0);
    Color g = ctx->irradianceColor;
    LumoUtils::releaseSunSkyContext(ctx);
    return g;
}

TEST_F(LumohostSky, TheSunLightsTheFloorByItsIrradianceAndLeavesItsShadowDark) {
    Image beauty;
    Exr layers;
    ASSERT_TRUE(render(sunnyFloor(), beauty, layers));
    // Direct light of a Lambert floor of albedo 0.5, the sun 45 degrees off its normal:
    // 2 G albedo cos.
    const Color g = sunIrradiance();
    const char* channel[3] = {"light sun.R", "light sun.G", "light sun.B"};
    for (auto [x, y] : {std::pair{2, 2}, std::pair{38, 2}, std::pair{2, 38}, std::pair{38, 38}})
        for (int c = 0; c < 3; ++c) {
            const float want = 2 * g[c] * 0.5f * std::sqrt(0.5f);
            ASSERT_GT(want, 0.05f);
            EXPECT_NEAR(layers.at(channel[c], x, y), want, 0.01f * want) << x << " " << y;
        }
    EXPECT_EQ(layers.at("light sun.G", 20, 20), 0.0f) << "the block's shadow";
    EXPECT_EQ(layers.at("light sun.G", 2, 2), layers.at("Lighting.G", 2, 2)) << "the only light";
    EXPECT_GT(beauty.linear(2, 2, 0), beauty.linear(2, 2, 2)) << "late-morning sunlight is warm";

    // Through the renderer's light samplers the floor is lit alike.
    Image sampledBeauty;
    Exr sampled;
    ASSERT_TRUE(render(sunnyFloor("", "", "true"), sampledBeauty, sampled));
    EXPECT_NEAR(sampled.at("light sun.G", 2, 2), layers.at("light sun.G", 2, 2),
                0.01f * layers.at("light sun.G", 2, 2));
    EXPECT_EQ(sampled.at("light sun.G", 20, 20), 0.0f);
}

TEST_F(LumohostSky, AnOvercastSkyIsGreyAndBrightestAtTheZenith) {
    // Seen from the floor looking straight up, with the clear sky beside it.
    const std::string up = R"("position": [0, -30, 1], "target": [0, -30, 200])";
    Image overcast, clear;
    Exr layers;
    ASSERT_TRUE(render(sunnyFloor(", \"sky_model\": 2", "", "false", up), overcast, layers));
    ASSERT_TRUE(render(sunnyFloor("", "", "false", up), clear, layers));
    auto blueness = [](const Image& img) { return img.linear(20, 20, 2) / img.linear(20, 20, 0); };
    EXPECT_LT(blueness(overcast), 1.4f) << "grey";
    EXPECT_GT(blueness(clear), 1.5f * blueness(overcast)) << "the clear zenith is blue";
    EXPECT_GT(overcast.luma(20, 20), overcast.luma(20, 0) + 3) << "brighter than lower down";
}

TEST_F(LumohostSky, ScenesNamingWhatTheSunLacksAreRefused) {
    struct Case {
        const char* what;
        std::string scene;
        std::vector<std::string> named;
    } cases[] = {
        {"unknown parameter", sunnyFloor(", \"glow\": 1"), {"sun", "glow"}},
        {"out of range", sunnyFloor(", \"shadow_subdivs\": 0"), {"sun", "shadow_subdivs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = write("bad.json", c.scene);
        EXPECT_EQ(run("render \"" + file.string() + "\" -o \"" + (dir_ / "x.png").string() + "\""),
                  1);
        for (const std::string& n : c.named)
            EXPECT_NE(errors.find(n), std::string::npos) << errors;
    }
}

TEST_F(LumohostSky, TheSunsParametersListTheAliasAndTheRolloutsRules) {
    ASSERT_EQ(run("params LumoSun"), 0) << errors;
    for (const char* line :
         {"block 0 \"LumoSun parameters\"", "alias \"affect_specualr\" of block 0 for id 15",
          "rollout \"LumoSun Parameters\"", "\"Exclude...\""})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    // The horizontal illuminance waits for a CIE sky.
    const std::size_t at = output.find("  121  edit");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(output.substr(at, output.find('\n', at) - at).find("disabled"), std::string::npos);
}

TEST_F(LumohostSky, TheExampleSceneRenders) {
    fs::path out = dir_ / "daylight.png";
    ASSERT_EQ(run("render \"" + std::string(LUMO_SCENES) + "/daylight.json\" -o \"" + out.string() +
                  "\" --size 80x60 --threads 3"),
              0)
        << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    // The sky at the top is blue; the sunlit floor at the bottom is bright.
    EXPECT_GT(img.at(40, 0)[2], img.at(40, 0)[0]);
    EXPECT_GT(img.luma(5, 58), 60);
}

}  // namespace
}  // namespace lumohost_test
