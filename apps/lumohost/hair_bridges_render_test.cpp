// The hair bridges run as a user runs them: lumohost renders Ornatrix and Hair Farm hair
// through the bridge modifiers, the sampler-info element shows the hair's W, and scenes the
// bridges can't take are refused naming the object, the modifier and the parameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "exr_test_support.h"
#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

// Hair 10 units long growing up from a flat patch the camera sees from the side: roots at
// the bottom of the hair's pixels, tips at the top. The patch itself is not rendered.
std::string hairScene(const std::string& modifiers) {
    return R"({
  "render": {"width": 64, "height": 64, "spp": 1, "camera": "cam"},
  "objects": [
    {"name": "patch", "class": "Plane", "params": {"length": 10, "width": 10}, "renderable": false},
    {"name": "hair", "class": "OrnatrixHair",
     "params": {"sourceNode": "patch", "strands": 600, "points": 6, "length": 10, "width": 0.3},
     "modifiers": )" +
           modifiers + R"(},
    {"name": "cam", "class": "TargetCamera", "params": {"fov": 40}, "position": [0, -40, 5],
     "target": [0, 0, 5]}
  ],
  "elements": [{"class": "LumoSamplerInfo", "params": {"elementName": "uvw", "type": 4}}]
})";
}

class HairBridgesRender : public LumohostTest {
  protected:
    HairBridgesRender() : LumohostTest("lumohost_hair_") {}
    void SetUp() override {
        LumohostTest::SetUp();
        fs::create_directories(dir_ / "plugins");
        for (const char* lib :
             {"lumosamplerinfo.dlt", "lumoornatrixmod.dlm", "lumohairfarmmod.dlm"})
            fs::create_symlink(fs::path(LUMO_PLUGIN_DIR) / lib, dir_ / "plugins" / lib);
    }
    int render(const std::string& scene, const char* exr = "uvw.exr") {
        fs::path json = write("scene.json", scene);
        return run("render \"" + json.string() + "\" -o \"" + (dir_ / "beauty.png").string() +
                   "\" --elements \"" + (dir_ / exr).string() + "\" --threads 2 --plugins \"" +
                   (dir_ / "plugins").string() + "\"");
    }
    // The W of the hair's pixels, bottom (roots) and top (tips) rows of the hair.
    void hairW(const Exr& e, float& bottom, float& top, int& pixels) {
        int lowest = -1, highest = e.height;
        pixels = 0;
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x)
                if (e.at("uvw.R", x, y) != 0 || e.at("uvw.G", x, y) != 0 ||
                    e.at("uvw.B", x, y) != 0) {
                    ++pixels;
                    lowest = std::max(lowest, y);
                    highest = std::min(highest, y);
                }
        bottom = top = 0;
        if (pixels == 0)
            return;
        for (int x = 0; x < e.width; ++x) {
            bottom = std::max(bottom, e.at("uvw.B", x, lowest));
            top = std::max(top, e.at("uvw.B", x, highest));
        }
    }
};

TEST_F(HairBridgesRender, WRunsFromRootToTipOnlyWithGenerateWCoord) {
    ASSERT_EQ(render(hairScene(
                  R"([{"class": "LumoOrnatrixMod", "params": {"generate_w_coord": true}}])")),
              0)
        << errors;
    float bottom = 0, top = 0;
    int pixels = 0;
    hairW(readExr(dir_ / "uvw.exr"), bottom, top, pixels);
    EXPECT_GT(pixels, 50) << "the hair is rendered";
    EXPECT_LT(bottom, 0.25f);
    EXPECT_GT(top, 0.75f);

    ASSERT_EQ(render(hairScene(R"([{"class": "LumoOrnatrixMod"}])")), 0) << errors;
    hairW(readExr(dir_ / "uvw.exr"), bottom, top, pixels);
    EXPECT_GT(pixels, 50);
    EXPECT_EQ(top, 0.0f) << "W off";

    // A disabled bridge hands nothing to the renderer.
    ASSERT_EQ(render(hairScene(R"([{"class": "LumoOrnatrixMod", "enabled": false}])")), 0)
        << errors;
    hairW(readExr(dir_ / "uvw.exr"), bottom, top, pixels);
    EXPECT_EQ(pixels, 0);
}

TEST_F(HairBridgesRender, TheExampleScenesRender) {
    for (const char* scene : {"ornatrix_hair.json", "hairfarm_hair.json"}) {
        fs::path out = dir_ / (std::string(scene) + ".png");
        EXPECT_EQ(run("render \"" + (fs::path(LUMO_SOURCE_ROOT) / "scenes" / scene).string() +
                      "\" -o \"" + out.string() + "\" --size 96x72 --spp 1 --plugins \"" +
                      (dir_ / "plugins").string() + "\""),
                  0)
            << scene << ": " << errors;
        Image image;
        ASSERT_TRUE(readPng(out, image)) << scene;
    }
}

TEST_F(HairBridgesRender, RefusesModifiersTheSceneCantTake) {
    struct Case {
        const char* what;
        std::string modifiers;
        std::vector<std::string> named;
    } cases[] = {
        {"unknown modifier", R"([{"class": "NoSuchMod"}])", {"object \"hair\"", "NoSuchMod"}},
        {"unknown parameter",
         R"([{"class": "LumoOrnatrixMod", "params": {"w": true}}])",
         {"object \"hair\"", "LumoOrnatrixMod", "\"w\""}},
        {"bad enabled",
         R"([{"class": "LumoOrnatrixMod", "enabled": 1}])",
         {"LumoOrnatrixMod", "\"enabled\""}},
        {"not a modifier", R"([{"class": "Sphere"}])", {"object \"hair\"", "Sphere"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(hairScene(c.modifiers)), 1) << c.what;
        for (const std::string& n : c.named)
            EXPECT_NE(errors.find(n), std::string::npos) << c.what << ": " << errors;
    }
    // The Ornatrix bridge on a sphere: it takes Ornatrix hair only.
    std::string sphere = R"({"objects": [{"name": "ball", "class": "Sphere",
        "modifiers": [{"class": "LumoOrnatrixMod"}]}]})";
    EXPECT_EQ(render(sphere), 1);
    EXPECT_NE(errors.find("object \"ball\" modifier \"LumoOrnatrixMod\""), std::string::npos)
        << errors;
}

}  // namespace
