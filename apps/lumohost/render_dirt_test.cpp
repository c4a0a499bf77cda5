// lumohost render of the dirt texture, read back by numbers: the example scene's floor darkens
// at the box's foot and is plain white-lit beyond the radius; between two planes one unit apart
// the floor keeps the fraction the falloff leaves; an excluded object gets nothing; bad values
// are refused.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "exr_test_support.h"
#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

class LumohostDirt : public LumohostTest {
  protected:
    LumohostDirt() : LumohostTest("lumohost_dirt_") {}

    // With `exr`, the render channels go to it as well.
    bool render(const std::string& name, const std::string& scene, Image& img,
                const std::string& size = "", Exr* exr = nullptr) {
        fs::path file = write(name + ".json", scene);
        fs::path out = dir_ / (name + ".png");
        fs::path layers = dir_ / (name + ".exr");
        const std::string sized = size.empty() ? "" : " --size " + size;
        const std::string elements = exr ? " --elements \"" + layers.string() + "\"" : "";
        if (run("render \"" + file.string() + "\"" + sized + " -o \"" + out.string() + "\"" +
                elements) != 0)
            return false;
        if (exr)
            *exr = readExr(layers);
        return readPng(out, img);
    }
    // The mean of a small square of pixels, red channel, linear.
    static float mean(const Image& img, int x, int y, int r = 2) {
        double sum = 0;
        int n = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i, ++n)
                sum += img.linear(i, j, 0);
        return float(sum / n);
    }
};

// A floor under a camera and a light straight above; `extra` adds objects, the map and the
// floor's material are as given.
std::string floorScene(const std::string& map, const std::string& floorMtl,
                       const std::string& extra, float cameraHeight = 160) {
    return R"({
  "render": {"width": 160, "height": 160, "spp": 4, "camera": "cam", "background": [0, 0, 0]},
  "maps": [)" +
           map + R"(],
  "materials": [)" +
           floorMtl + R"(,
    {"name": "white", "class": "Standard", "params": {"diffuse": [1, 1, 1]}}],
  "objects": [
    {"name": "ground", "class": "Plane", "params": {"length": 120, "width": 120},
     "material": "floor"},
    {"name": "sun", "class": "Directional", "params": {"multiplier": 1.0},
     "position": [0, 0, 200], "target": [0, 0, 0]},
    {"name": "cam", "class": "TargetCamera", "params": {"fov": 40},
     "position": [0, 0, )" +
           std::to_string(cameraHeight) + R"(], "target": [0, 0, 0]})" + extra + R"(
  ]
})";
}

const char* kWhiteFloor =
    R"({"name": "floor", "class": "Standard", "params": {"diffuse": [1, 1, 1]}})";
const char* kDirtFloor =
    R"({"name": "floor", "class": "Standard", "params": {"diffuse": [1, 1, 1], "diffuseMap": "dirt"}})";

std::string exampleScene() {
    std::ifstream in(std::string(LUMO_SCENES) + "/dirt.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(LumohostDirt, TheExampleFloorDarkensAtTheBoxFootAndIsWhiteLitBeyondTheRadius) {
    const std::string scene = exampleScene();
    std::string plain = scene;
    const std::string map = R"(, "diffuseMap": "dirt")";
    ASSERT_NE(plain.find(map), std::string::npos);
    plain.erase(plain.find(map), map.size());
    Image dirt, white;
    ASSERT_TRUE(render("dirt", scene, dirt)) << errors;
    ASSERT_TRUE(render("white", plain, white)) << errors;
    // 0.7 units a pixel: column 150 lies 40 units beyond the box's wall, column 95 one unit.
    const float lit = white.linear(150, 80, 0);
    ASSERT_GT(lit, 0.2f);
    EXPECT_NEAR(dirt.linear(150, 80, 0), lit, 1e-6f);
    double foot = 0;
    for (int y = 72; y <= 88; ++y)
        foot += dirt.linear(95, y, 0) / 17.0;
    EXPECT_LT(foot, 0.65 * lit);
    EXPECT_NEAR(dirt.linear(80, 80, 0), white.linear(80, 80, 0), 1e-6f) << "the box's top";
}

// The example floor's unoccluded colour is a second dirt, in the reflection mode (white
// unoccluded, occluded (0.2, 0.4, 0.6)): it fills the renderer's reflection channels where it
// shades, with the sampled colour, the unoccluded colour and their ratio.
TEST_F(LumohostDirt, TheExampleReflectionOcclusionFillsTheReflectionLayers) {
    Image beauty;
    Exr exr;
    ASSERT_TRUE(render("layers", exampleScene(), beauty, "", &exr)) << errors;
    ASSERT_EQ(exr.width, 160);
    for (const char* layer : {"Reflection", "ReflectionFilter", "RawReflection"})
        for (const char* c : {".R", ".G", ".B"})
            ASSERT_TRUE(exr.channels.count(std::string(layer) + c)) << layer << c;
    using Rgb = std::array<float, 3>;
    auto at = [&](const char* layer, int x, int y) {
        const std::string l = layer;
        return Rgb{exr.at(l + ".R", x, y), exr.at(l + ".G", x, y), exr.at(l + ".B", x, y)};
    };
    auto expectColor = [](const Rgb& c, const Rgb& expected, const std::string& what) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c[i], expected[i], 1e-5f) << what << " channel " << i;
    };
    // Beyond the radius nothing occludes the reflection; the box itself has no dirt.
    for (const char* layer : {"Reflection", "ReflectionFilter", "RawReflection"}) {
        expectColor(at(layer, 150, 80), Rgb{1, 1, 1}, std::string(layer) + " far out");
        expectColor(at(layer, 80, 80), Rgb{0, 0, 0}, std::string(layer) + " on the box");
    }
    // At the box's foot the glossy lobe meets the wall: each channel is the occluded colour
    // mixed in by one occlusion o, the filter stays white and the ratio is the raw colour.
    double occlusion = 0;
    for (int y = 72; y <= 88; ++y) {
        const Rgb raw = at("Reflection", 95, y);
        const float o = (1 - raw[0]) / 0.8f;
        const std::string where = "at 95," + std::to_string(y);
        EXPECT_NEAR((1 - raw[1]) / 0.6f, o, 1e-4f) << where;
        EXPECT_NEAR((1 - raw[2]) / 0.4f, o, 1e-4f) << where;
        expectColor(at("ReflectionFilter", 95, y), Rgb{1, 1, 1}, "filter " + where);
        expectColor(at("RawReflection", 95, y), raw, "ratio " + where);
        occlusion += o / 17;
    }
    EXPECT_GT(occlusion, 0.1);
    EXPECT_LT(occlusion, 0.9);
}

TEST_F(LumohostDirt, BetweenPlanesOneUnitApartTheFalloffLeavesAFifth) {
    const std::string map =
        R"({"name": "dirt", "class": "LumoDirt", "params": {"radius": 10, "falloff": 1, "subdivs": 24}})";
    const std::string roof = R"(,
    {"name": "roof", "class": "Plane", "params": {"length": 120, "width": 120},
     "position": [0, 0, 1], "material": "white"})";
    Image dirt, white;
    ASSERT_TRUE(render("planes", floorScene(map, kDirtFloor, roof, 0.5f), dirt, "24x24")) << errors;
    ASSERT_TRUE(render("planes_white", floorScene("", kWhiteFloor, roof, 0.5f), white, "24x24"))
        << errors;
    const float lit = mean(white, 12, 12, 8);
    ASSERT_GT(lit, 0.2f);
    EXPECT_NEAR(mean(dirt, 12, 12, 8) / lit, 0.19f, 0.02f);
}

TEST_F(LumohostDirt, AnExcludedObjectIsBlack) {
    const std::string map = R"({"name": "dirt", "class": "LumoDirt", "params": {"radius": 10},
     "properties": {"excludeList": ["box"]}})";
    const std::string box = R"(,
    {"name": "box", "class": "Box", "params": {"length": 20, "width": 20, "height": 20},
     "material": "floor"})";
    Image img;
    ASSERT_TRUE(render("excluded", floorScene(map, kDirtFloor, box), img)) << errors;
    EXPECT_EQ(img.linear(80, 80, 0), 0.0f) << "the box's top";
    EXPECT_GT(img.linear(150, 80, 0), 0.2f) << "the floor is not in the list";
}

TEST_F(LumohostDirt, OutOfRangeValuesAndUnknownPropertiesAreRefusedNamingMapAndKey) {
    struct Case {
        const char* map;
        const char* named;
    } cases[] = {
        {R"({"name": "dirt", "class": "LumoDirt", "params": {"subdivs": 0}})", "subdivs"},
        {R"({"name": "dirt", "class": "LumoDirt", "params": {"reflection_glossiness": 2}})",
         "reflection_glossiness"},
        {R"({"name": "dirt", "class": "LumoDirt", "properties": {"excludeList": ["nobody"]}})",
         "excludeList"},
        {R"({"name": "dirt", "class": "LumoDirt", "properties": {"exclude": ["ground"]}})",
         "exclude"},
    };
    for (const Case& c : cases) {
        Image img;
        EXPECT_FALSE(render("bad", floorScene(c.map, kDirtFloor, ""), img)) << c.map;
        EXPECT_NE(errors.find("map \"dirt\""), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
    }
}

}  // namespace
