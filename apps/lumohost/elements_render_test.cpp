// lumohost with the render-element deliverables, run as a user runs it: `list` shows them,
// and scenes/elements.json renders with --elements into one multi-layer OpenEXR file whose
// layers are checked where the scene's objects are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <host.h>

#include "exr_test_support.h"
#include "lumohost_test_support.h"
#include "scene_json.h"

namespace {

using namespace lumohost_test;

class ElementsRender : public LumohostTest {
  protected:
    ElementsRender() : LumohostTest("lumohost_elements_") {}
    void SetUp() override {
        LumohostTest::SetUp();
        fs::create_directories(dir_ / "plugins");
        for (const char* lib :
             {"lumotrimask.dlv", "lumosamplerinfo.dlt", "lumovectordispl.dlt", "lumofur.dlo"})
            fs::create_symlink(fs::path(LUMO_PLUGIN_DIR) / lib, dir_ / "plugins" / lib);
    }
    std::string plugins() const { return "--plugins \"" + (dir_ / "plugins").string() + "\""; }

    // Renders the scene text with its elements into an EXR read back; stderr is in errors.
    Exr renderElements(const std::string& scene, const std::string& flags = "") {
        fs::path json = write("scene.json", scene);
        fs::path exr = dir_ / "elements.exr";
        int rc =
            run("render \"" + json.string() + "\" -o \"" + (dir_ / "beauty.png").string() +
                "\" --elements \"" + exr.string() + "\" --threads 3 " + flags + " " + plugins());
        EXPECT_EQ(rc, 0) << errors;
        if (rc != 0 || !fs::exists(exr))
            return Exr();
        return readExr(exr);
    }
};

// A floor seen at a slant under a directional light: every sample on it shades to the same
// colour, and its edges cross pixels at every coverage.
std::string slantedFloorScene(const std::string& elements) {
    return R"({
      "render": {"width": 64, "height": 48, "spp": 4, "camera": "cam", "background": [0, 0, 0]},
      "materials": [{"name": "red", "class": "Standard", "params": {"diffuse": [0.8, 0.2, 0.1]}}],
      "objects": [
        {"name": "cam", "class": "TargetCamera", "params": {"fov": 45},
         "position": [7, -90, 70], "target": [0, 0, 0]},
        {"name": "sun", "class": "Directional", "position": [0, 0, 100], "target": [0, 0, 0]},
        {"name": "floor", "class": "Plane", "params": {"length": 50, "width": 60},
         "material": "red", "objectID": 1}
      ],
      "elements": [)" +
           elements + "]}";
}

TEST_F(ElementsRender, ListShowsTheElementDeliverables) {
    ASSERT_EQ(run("list \"" + (dir_ / "plugins").string() + "\""), 0) << errors;
    EXPECT_NE(output.find("lumosamplerinfo.dlt: LumoSamplerInfoTex plugin (2 classes)"),
              std::string::npos)
        << output;
    EXPECT_LT(output.find("LumoSamplerInfoTex "), output.find("LumoSamplerInfo "));
    EXPECT_NE(output.find("lumotrimask.dlv"), std::string::npos);
}

TEST_F(ElementsRender, ElementsSceneWritesEveryChannelAsALayer) {
    fs::path exr = dir_ / "elements.exr";
    std::string scene = std::string(LUMO_SOURCE_ROOT) + "/scenes/elements.json";
    ASSERT_EQ(run("render \"" + scene + "\" -o \"" + (dir_ / "beauty.png").string() +
                  "\" --elements \"" + exr.string() + "\" --threads 2 " + plugins()),
              0)
        << errors;
    // The box's material takes its colour from the sampler-info texture: the front face's
    // normal (0, -1, 0) as a colour is (0.5, 0, 0.5).
    Image beauty;
    readPng(dir_ / "beauty.png", beauty);
    ASSERT_EQ(beauty.width, 320);
    const unsigned char* box = beauty.at(222, 120);
    EXPECT_GT(box[0], 2 * box[1] + 20);
    EXPECT_GT(box[2], 2 * box[1] + 20);
    Exr e = readExr(exr);
    ASSERT_EQ(e.width, 320);
    ASSERT_EQ(e.height, 240);
    for (const char* name : {"ball_select.R", "ball_select_filter.G", "ball_select_alpha.A",
                             "matte.R", "matte.G", "matte.B", "normals.R", "normals.B"})
        EXPECT_TRUE(e.channels.count(name)) << name;
    if (::testing::Test::HasFailure())
        return;

    // Where the camera sees the ball's centre, the box's and the floor in front of them. Blue's
    // id test is off and its include list empty: it stays 0.
    const int ballX = 97, ballY = 105, boxX = 222, boxY = 120, floorX = 160, floorY = 230;
    EXPECT_FLOAT_EQ(e.at("ball_select_alpha.A", ballX, ballY), 1.0f);
    EXPECT_GT(e.at("ball_select.R", ballX, ballY), 0.0f);
    EXPECT_FLOAT_EQ(e.at("ball_select_alpha.A", boxX, boxY), 0.0f);
    EXPECT_FLOAT_EQ(e.at("ball_select.R", boxX, boxY), 0.0f);
    struct Expect {
        int x, y;
        float r, g, b;
    } matte[] = {{ballX, ballY, 1, 0, 0},
                 {boxX, boxY, 0, 1, 0},
                 {floorX, floorY, 0, 0, 0},
                 {160, 2, 0, 0, 0}};
    for (const Expect& m : matte) {
        EXPECT_FLOAT_EQ(e.at("matte.R", m.x, m.y), m.r) << m.x << "," << m.y;
        EXPECT_FLOAT_EQ(e.at("matte.G", m.x, m.y), m.g) << m.x << "," << m.y;
        EXPECT_FLOAT_EQ(e.at("matte.B", m.x, m.y), m.b) << m.x << "," << m.y;
    }

    // The mask covers exactly the ball: every selected pixel is the matte's red object and
    // never its green one, and the ball covers a disc of some 47 pixels' radius.
    int selected = 0;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
            if (e.at("ball_select_alpha.A", x, y) > 0) {
                ++selected;
                EXPECT_GT(e.at("matte.R", x, y), 0.0f) << x << "," << y;
                EXPECT_EQ(e.at("matte.G", x, y), 0.0f) << x << "," << y;
            }
    EXPECT_GT(selected, 5000);
    EXPECT_LT(selected, 9000);

    // Normals as colours: the floor faces up, the ball's centre faces the camera (-y, up a bit).
    EXPECT_NEAR(e.at("normals.R", floorX, floorY), 0.5f, 1e-3f);
    EXPECT_NEAR(e.at("normals.G", floorX, floorY), 0.5f, 1e-3f);
    EXPECT_NEAR(e.at("normals.B", floorX, floorY), 1.0f, 1e-3f);
    EXPECT_LT(e.at("normals.G", ballX, ballY), 0.1f);
}

TEST_F(ElementsRender, ObjectSelectWithoutFilteringReadsTheObjectsColourAtItsEdges) {
    Exr e = renderElements(slantedFloorScene(
        R"({"class": "LumoObjectSelect", "params": {"elementName": "sel", "object_id": 1,
                                                    "mode": 1}})"));
    ASSERT_EQ(e.width, 64);
    // The colour of a pixel the floor covers whole.
    const float red = e.at("sel.R", 32, 30);
    ASSERT_FLOAT_EQ(e.at("sel_alpha.A", 32, 30), 1.0f);
    ASSERT_GT(red, 0.05f);
    int edges = 0;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            float a = e.at("sel_alpha.A", x, y);
            if (a <= 0)
                continue;
            edges += a < 1;
            EXPECT_NEAR(e.at("sel.R", x, y), red, 1e-4f) << x << "," << y << " alpha " << a;
        }
    EXPECT_GT(edges, 40);
}

TEST_F(ElementsRender, SamplerInfoShowsTheBumpMappedNormal) {
    // Type 5 takes the renderer's bump-normal channel over; the floor's normal (0, 0, 1) reads
    // (0.5, 0.5, 1) as a colour, the same as the plain normal element's where no map bumps it,
    // at the edges as inside.
    Exr e = renderElements(slantedFloorScene(
        R"({"class": "LumoSamplerInfo", "params": {"elementName": "bump", "type": 5, "output": 1}},
           {"class": "LumoSamplerInfo", "params": {"elementName": "plain", "type": 1,
                                                   "output": 1}})"));
    ASSERT_EQ(e.width, 64);
    EXPECT_NEAR(e.at("bump.R", 32, 30), 0.5f, 1e-4f);
    EXPECT_NEAR(e.at("bump.G", 32, 30), 0.5f, 1e-4f);
    EXPECT_NEAR(e.at("bump.B", 32, 30), 1.0f, 1e-4f);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
            for (const char* c : {"R", "G", "B"})
                ASSERT_NEAR(e.at(std::string("bump.") + c, x, y),
                            e.at(std::string("plain.") + c, x, y), 1e-4f)
                    << x << "," << y;
    EXPECT_FLOAT_EQ(e.at("bump.B", 0, 0), 0.0f);
}

TEST_F(ElementsRender, TheBakesNormalReachesTheBumpNormalChannelAndNoOther) {
    // The bake writes the renderer's bump-normal channel by its alias. Enough elements that
    // select nothing come first that one of them sits at the index equal to that alias.
    std::string elements;
    for (int i = 0; i < 140; ++i)
        elements += R"({"class": "LumoObjectSelect", "params": {"elementName": "p)" +
                    std::to_string(i) + R"(", "object_id": 99}},)";
    elements += R"({"class": "LumoSamplerInfo", "params": {"elementName": "baked", "type": 5,
                                                             "output": 1}})";
    Exr e = renderElements(R"({
      "render": {"width": 32, "height": 32, "spp": 1, "camera": "cam", "background": [0, 0, 0]},
      "materials": [{"name": "bake", "class": "LumoVectorDisplBake",
                     "params": {"target_geometry": "detail"}}],
      "objects": [
        {"name": "low", "class": "Sphere", "params": {"radius": 10, "segs": 64},
         "material": "bake"},
        {"name": "detail", "class": "Sphere", "params": {"radius": 10.3, "segs": 64},
         "renderable": false},
        {"name": "cam", "class": "TargetCamera", "params": {"fov": 45},
         "position": [0, -60, 0], "target": [0, 0, 0]}
      ],
      "elements": [)" + elements +
                           "]}");
    ASSERT_EQ(e.width, 32);
    // The target's normal in the tangent frame is (0, 0, 1): (0.5, 0.5, 1) as a colour, where
    // the renderer's own normal facing the camera would read (0.5, 0, 0.5).
    EXPECT_NEAR(e.at("baked.R", 16, 16), 0.5f, 0.02f);
    EXPECT_NEAR(e.at("baked.G", 16, 16), 0.5f, 0.02f);
    EXPECT_NEAR(e.at("baked.B", 16, 16), 1.0f, 0.02f);
    for (int i = 0; i < 140; ++i)
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x)
                ASSERT_EQ(e.at("p" + std::to_string(i) + ".B", x, y), 0.0f)
                    << "element p" << i << " at " << x << "," << y;
}

TEST_F(ElementsRender, FurIsSelectedAndMattedByItsNodesIdsAndItsMaterialsId) {
    // Only the fur renders (its source ball does not): every pixel something covers is fur's.
    Exr e = renderElements(R"({
      "render": {"width": 48, "height": 48, "spp": 2, "camera": "cam", "background": [0, 0, 0]},
      "materials": [{"name": "hair", "class": "Standard", "effectsID": 3,
                     "params": {"diffuse": [0.8, 0.6, 0.3]}}],
      "objects": [
        {"name": "ball", "class": "Sphere", "params": {"radius": 10, "segs": 24},
         "renderable": false},
        {"name": "fur", "class": "LumoFur", "objectID": 5, "material": "hair",
         "params": {"sourceNode": "ball", "perArea": 20, "length": 4, "thickness": 0.2}},
        {"name": "cam", "class": "TargetCamera", "params": {"fov": 45},
         "position": [0, -50, 0], "target": [0, 0, 0]}
      ],
      "elements": [
        {"class": "LumoObjectSelect", "params": {"elementName": "byNode", "object_id": 5,
                                                 "mode": 1}},
        {"class": "LumoObjectSelect", "params": {"elementName": "byMaterial", "object_id": 3,
                                                 "use_material_id": true, "mode": 1}},
        {"class": "TriMaskElement", "params": {"elementName": "matte", "R_gbufID": 5,
                                               "G_gbufIDOn": false, "B_gbufIDOn": false}},
        {"class": "LumoSamplerInfo", "params": {"elementName": "covered", "type": 1,
                                                "output": 1}}
      ]})");
    ASSERT_EQ(e.width, 48);
    int fur = 0;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            bool covered =
                e.at("covered.R", x, y) + e.at("covered.G", x, y) + e.at("covered.B", x, y) > 0;
            fur += covered;
            EXPECT_EQ(e.at("byNode_alpha.A", x, y) > 0, covered) << x << "," << y;
            EXPECT_EQ(e.at("byMaterial_alpha.A", x, y) > 0, covered) << x << "," << y;
            EXPECT_EQ(e.at("matte.R", x, y) > 0, covered) << x << "," << y;
        }
    EXPECT_GT(fur, 300);
}

TEST_F(ElementsRender, TheMattesNodeListsAreSetFromTheScene) {
    // Red includes the floor by name, green excludes it; no id tests.
    Exr e = renderElements(slantedFloorScene(
        R"({"class": "TriMaskElement",
            "params": {"elementName": "matte", "R_gbufIDOn": false, "G_gbufIDOn": false,
                       "B_gbufIDOn": false},
            "properties": {"redList": ["floor"], "greenList": ["floor"],
                           "greenListType": 0}})"));
    ASSERT_EQ(e.width, 64);
    EXPECT_FLOAT_EQ(e.at("matte.R", 32, 30), 1.0f);
    EXPECT_FLOAT_EQ(e.at("matte.G", 32, 30), 0.0f);
    EXPECT_FLOAT_EQ(e.at("matte.B", 32, 30), 0.0f);

    // An unknown property, or a name the scene lacks, is refused naming both.
    write("bad.json", slantedFloorScene(R"({"class": "TriMaskElement",
                                            "properties": {"redList": ["nobody"]}})"));
    EXPECT_EQ(run("render \"" + (dir_ / "bad.json").string() + "\" -o \"" +
                  (dir_ / "x.png").string() + "\" " + plugins()),
              1);
    EXPECT_NE(errors.find("element #0: property \"redList\" expects names"), std::string::npos)
        << errors;
    write("bad.json", slantedFloorScene(R"({"class": "LumoObjectSelect",
                                            "properties": {"redList": ["floor"]}})"));
    EXPECT_EQ(run("render \"" + (dir_ / "bad.json").string() + "\" -o \"" +
                  (dir_ / "x.png").string() + "\" " + plugins()),
              1);
    EXPECT_NE(errors.find("element #0: unknown property \"redList\""), std::string::npos) << errors;
}

TEST_F(ElementsRender, RefusesAnUnknownElementParameterAndAMissingElementsFile) {
    fs::path scene = dir_ / "bad.json";
    std::ofstream(scene) << R"({"objects": [], "elements": [
        {"class": "LumoSamplerInfo", "params": {"typo": 1}}]})";
    EXPECT_EQ(run("render \"" + scene.string() + "\" -o \"" + (dir_ / "x.png").string() + "\" " +
                  plugins()),
              1);
    EXPECT_NE(errors.find("element #0: parameter \"typo\""), std::string::npos) << errors;

    // Nothing enabled: the beauty is written, the channel file is not, and the run fails.
    fs::path none = dir_ / "none.json";
    std::ofstream(none) << R"({"render": {"width": 8, "height": 8, "spp": 1}, "elements": [
        {"class": "LumoSamplerInfo", "params": {"enabled": false}}]})";
    EXPECT_EQ(run("render \"" + none.string() + "\" -o \"" + (dir_ / "y.png").string() +
                  "\" --elements \"" + (dir_ / "y.exr").string() + "\" " + plugins()),
              1);
    EXPECT_TRUE(fs::exists(dir_ / "y.png"));
    EXPECT_FALSE(fs::exists(dir_ / "y.exr"));
    EXPECT_NE(errors.find("no enabled render elements"), std::string::npos) << errors;

    // The channel file's write fails: said so, and the run fails.
    EXPECT_EQ(run("render \"" + std::string(LUMO_SOURCE_ROOT) + "/scenes/elements.json\" -o \"" +
                  (dir_ / "z.png").string() + "\" --size 16x12 --elements /dev/full " + plugins()),
              1);
    EXPECT_NE(errors.find("cannot write \"/dev/full\""), std::string::npos) << errors;
    EXPECT_EQ(output.find("Wrote /dev/full"), std::string::npos) << output;
}

// A lit floor with a ball on it, the ball lighting the floor again under indirect light.
std::string litFloorScene(const std::string& render, const std::string& elements = "") {
    return R"({
      "render": {"width": 48, "height": 36, "spp": 2, "camera": "cam", "background": [0, 0, 0])" +
           render + R"(},
      "materials": [{"name": "red", "class": "Standard", "params": {"diffuse": [0.8, 0.2, 0.1]}},
                    {"name": "white", "class": "Standard", "params": {"diffuse": [0.9, 0.9, 0.9]}}],
      "objects": [
        {"name": "cam", "class": "TargetCamera", "params": {"fov": 45},
         "position": [0, -90, 60], "target": [0, 0, 0]},
        {"name": "sun", "class": "Directional", "position": [30, -20, 100], "target": [0, 0, 0]},
        {"name": "floor", "class": "Plane", "params": {"length": 60, "width": 60},
         "material": "red"},
        {"name": "ball", "class": "Sphere", "params": {"radius": 12, "segs": 32},
         "position": [0, 0, 12], "material": "white"}
      ],
      "elements": [)" +
           elements + "]}";
}

TEST_F(ElementsRender, TheLightingChannelHoldsTheDirectLightOfWhatTheCameraSees) {
    // Asked for twice, without any element: one "Lighting" layer, beside the float beauty and
    // the one light's layer.
    Exr direct = renderElements(litFloorScene(R"(, "channels": ["lighting", "lighting"])"));
    ASSERT_EQ(direct.width, 48);
    EXPECT_EQ(direct.channels.size(), 10u);
    for (const char* c : {"Lighting.R", "Lighting.G", "Lighting.B", "light sun.R", "light sun.G",
                          "light sun.B", "Beauty.R", "Beauty.G", "Beauty.B", "Beauty.A"})
        ASSERT_TRUE(direct.channels.count(c)) << c;
    Image beautyDirect;
    readPng(dir_ / "beauty.png", beautyDirect);

    // The lit floor in front of the ball: the floor's colour, 0.8 : 0.2 : 0.1; the sky: black.
    const int fx = 24, fy = 25;
    float r = direct.at("Lighting.R", fx, fy);
    ASSERT_GT(r, 0.05f);
    EXPECT_NEAR(direct.at("Lighting.G", fx, fy) / r, 0.25f, 1e-3f);
    EXPECT_NEAR(direct.at("Lighting.B", fx, fy) / r, 0.125f, 1e-3f);
    EXPECT_EQ(direct.at("Lighting.R", 1, 1), 0.0f);

    // Indirect light brightens the image, but what GI rays find lit is no light of the
    // camera's surfaces: the channel is the same to the bit, beside an element's layer.
    Exr gi = renderElements(
        litFloorScene(R"(, "channels": ["lighting"], "gi": {"samples": 4, "bounces": 1})",
                      R"({"class": "LumoSamplerInfo", "params": {"elementName": "normals",
                                                                  "type": 1, "output": 1}})"));
    ASSERT_EQ(gi.width, 48);
    EXPECT_TRUE(gi.channels.count("normals.R"));
    Image beautyGI;
    readPng(dir_ / "beauty.png", beautyGI);
    long brighter = 0;
    for (int y = 0; y < gi.height; ++y)
        for (int x = 0; x < gi.width; ++x) {
            brighter += beautyGI.at(x, y)[1] > beautyDirect.at(x, y)[1];
            for (const char* c : {"Lighting.R", "Lighting.G", "Lighting.B"})
                ASSERT_EQ(gi.at(c, x, y), direct.at(c, x, y)) << c << " at " << x << "," << y;
        }
    EXPECT_GT(brighter, 100);
}

TEST_F(ElementsRender, EachLightHasALayerOfItsOwnAndTheyAddUpToTheLighting) {
    // A second light, kept off the ball: its layer is black there and lights the floor.
    std::string scene = litFloorScene(R"(, "channels": ["lighting"])");
    const std::string sun = R"({"name": "sun",)";
    scene.insert(scene.find(sun), R"({"name": "fill", "class": "Omni", "position": [-40, -40, 40],
         "params": {"multiplier": 0.5}, "exclusion": {"nodes": ["ball"]}},
        )");
    Exr e = renderElements(scene);
    ASSERT_EQ(e.width, 48);
    const int ballX = 24, ballY = 14, floorX = 24, floorY = 25;
    EXPECT_EQ(e.at("light fill.G", ballX, ballY), 0.0f);
    EXPECT_GT(e.at("light sun.G", ballX, ballY), 0.01f);
    EXPECT_GT(e.at("light fill.R", floorX, floorY), 0.01f);
    long lit = 0;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
            for (const char* c : {"R", "G", "B"}) {
                const float total = e.at(std::string("Lighting.") + c, x, y);
                lit += total > 0;
                EXPECT_NEAR(e.at(std::string("light sun.") + c, x, y) +
                                e.at(std::string("light fill.") + c, x, y),
                            total, 1e-5f + 1e-5f * total)
                    << c << " at " << x << "," << y;
            }
    EXPECT_GT(lit, 1000);
    // The beauty is kept as floats: the sky is black and transparent, the floor opaque.
    EXPECT_EQ(e.at("Beauty.A", 1, 1), 0.0f);
    EXPECT_EQ(e.at("Beauty.A", floorX, floorY), 1.0f);
    EXPECT_GT(e.at("Beauty.R", floorX, floorY), e.at("Lighting.R", floorX, floorY) * 0.99f);
}

TEST(SceneJsonElements, RefusesWhatIsNotAnElementAndBadIdsLeavingNothing) {
    Interface* ip = GetCOREInterface();
    ip->ResetScene();
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"elements": [{"class": "Standard"}]})",
         "element #0: class \"Standard\" is not a render element class"},
        {R"({"elements": [{"class": "NoSuchElement", "name": "x"}]})",
         "element \"x\": unknown class \"NoSuchElement\""},
        {R"({"elements": {"class": "Standard"}})", "elements: expects an array"},
        {R"({"elements": [{"class": "Standard", "extra": 1}]})", "element #0: unknown field"},
        {R"({"objects": [{"name": "b", "class": "Sphere", "objectID": 70000}]})",
         "object \"b\": \"objectID\" expects a whole number from 0 to 65535"},
        {R"({"materials": [{"name": "m", "class": "Standard", "effectsID": 1.5}]})",
         "material \"m\": \"effectsID\" expects a whole number"},
    };
    for (const Case& c : cases) {
        lumohost::RenderSettings settings;
        std::string error;
        EXPECT_FALSE(lumohost::loadSceneJson(c.text, ip, settings, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(ip->SceneNodes().empty());
        EXPECT_EQ(settings.elements, nullptr);
    }
    lumohost::RenderSettings settings;
    std::string error;
    ASSERT_TRUE(lumohost::loadSceneJson(
        R"({"objects": [{"name": "b", "class": "Sphere", "objectID": 7}],
            "materials": [{"name": "m", "class": "Standard", "effectsID": 3}]})",
        ip, settings, error))
        << error;
    EXPECT_EQ(ip->GetINodeByName("b")->GetGBufID(), 7u);
    EXPECT_EQ(settings.elements, nullptr);
    ip->ResetScene();
}

}  // namespace
