/*
 * Loads small JSON scenes into the host's scene and checks both the nodes, parameters and settings
 * that come out and the messages for scenes that are refused. The scene belongs to the whole
 * process, so the fixture empties it around each test, and tests that load twice often reset it in
 * between. Accepted scenes are checked through the host's own interfaces, at times between keys
 * where animation matters. Refused ones are checked by fragments of the message, and by the scene
 * or the settings staying as they were.
 */
#include "scene_json.h"

#include <host/control.h>
#include <host/lights.h>
#include <host/scene_file.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using lumohost::loadSceneJson;
using lumohost::RenderSettings;

// Times in the host are counted in ticks, so frame 5 is written 5 * kFrame.
constexpr TimeValue kFrame = GetTicksPerFrame();

// Without the reset beforehand, nodes left by something else would upset the node counts; without
// the one afterwards, this test's nodes would reach the next.
class SceneJson : public ::testing::Test {
  protected:
    void SetUp() override { ip()->ResetScene(); }
    void TearDown() override { ip()->ResetScene(); }
    static Interface* ip() { return GetCOREInterface(); }
};

// Four objects that become five nodes, since the camera's "target" adds "cam.Target". "ball" has
// both a position and a key, so that it moves, and "moon" is its child, so that it must move
// along.
const char* kGood = R"({
  "render": {"width": 320, "height": 200, "spp": 8, "camera": "cam", "motionBlur": true,
             "shutter": [-0.25, 0.25], "geometrySamples": 3, "frame": 3, "background": [0.1, 0.2, 0.3], "output": "o.png"},
  "materials": [{"name": "red", "class": "Standard", "params": {"diffuse": [0.8, 0.1, 0.1], "glossiness": 40}}],
  "objects": [
    {"name": "ball", "class": "Sphere", "params": {"radius": 10, "segs": 24}, "material": "red",
     "position": [0, 0, 10], "keys": [{"frame": 10, "position": [20, 0, 10]}]},
    {"name": "moon", "class": "Box", "params": {"length": 2, "width": 2, "height": 2}, "parent": "ball",
     "position": [0, 15, 0]},
    {"name": "lamp", "class": "Omni", "params": {"multiplier": 2, "castShadows": true, "decay": 2},
     "position": [0, 0, 50]},
    {"name": "cam", "class": "TargetCamera", "params": {"fov": 60}, "position": [0, -100, 10],
     "target": [0, 0, 10]}
  ]})";

TEST_F(SceneJson, GoodSceneBuildsNodesParamsMaterialsAndHierarchy) {
    RenderSettings s;
    std::string error;
    ASSERT_TRUE(loadSceneJson(kGood, ip(), s, error)) << error;
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 200);
    EXPECT_EQ(s.spp, 8);
    EXPECT_EQ(s.cameraNode, "cam");
    EXPECT_TRUE(s.motionBlur);
    // -0.25 has an exact float form, so plain equality is enough.
    EXPECT_EQ(s.shutterOpen, -0.25f);
    EXPECT_EQ(s.geometrySamples, 3);
    EXPECT_EQ(s.frame, 3);
    EXPECT_EQ(s.background, Color(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(s.output, "o.png");
    // The aimed camera looks at a target node of its own.
    EXPECT_EQ(ip()->SceneNodes().size(), 5u);
    INode* cam = ip()->GetINodeByName("cam");
    // The target node is named after its owner with ".Target" added, which is also how later tests
    // find a light's target.
    INode* camTarget = ip()->GetINodeByName("cam.Target");
    ASSERT_NE(camTarget, nullptr);
    EXPECT_EQ(cam->GetTarget(), camTarget);
    EXPECT_TRUE(camTarget->IsTarget());
    // The file's "target" is the position of this node.
    EXPECT_EQ(camTarget->GetNodeTM(0).GetTrans(), Point3(0, 0, 10));
    // Row 2 is the camera's local Z axis. From (0, -100, 10) to (0, 0, 10) the view runs along +Y,
    // and a camera looks down its own -Z, so the negated row has y = 1.
    EXPECT_NEAR(-cam->GetNodeTM(0).GetRow(2).Normalize().y, 1.0f, 1e-6f);

    INode* ball = ip()->GetINodeByName("ball");
    ASSERT_NE(ball, nullptr);
    // The cast proves that the class name in the file led to the right class, before its block is
    // read by that class's parameter ids.
    auto* sphere = dynamic_cast<SphereObject*>(ball->GetObjectRef());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetParamBlock(0)->GetFloat(sphere_radius, 0), 10.0f);
    EXPECT_EQ(sphere->GetParamBlock(0)->GetInt(sphere_segs, 0), 24);
    // The material is reached through the node, which checks the object's "material" link along
    // with the material's own values.
    auto* red = dynamic_cast<StdMat*>(ball->GetMtl());
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->GetName(), "red");
    EXPECT_EQ(red->GetDiffuse(), Color(0.8f, 0.1f, 0.1f));
    // The file gives glossiness as a percentage and GetShininess answers as a fraction: 40 becomes
    // 0.4.
    EXPECT_NEAR(red->GetShininess(), 0.4f, 1e-6);
    // Keys: the top-level transform at frame 0, the key's position at frame 10.
    Point3 mid = ball->GetNodeTM(5 * kFrame).GetTrans();
    // Frame 5 lies halfway between x = 0 at frame 0 and x = 20 at frame 10, hence 10. Both ends
    // have z = 10, so z must not move.
    EXPECT_NEAR(mid.x, 10, 1e-4);
    EXPECT_NEAR(mid.z, 10, 1e-4);

    // The child's position is relative to its parent and follows it.
    INode* moon = ip()->GetINodeByName("moon");
    ASSERT_NE(moon, nullptr);
    EXPECT_EQ(moon->GetParentNode(), ball);
    Point3 m = moon->GetNodeTM(10 * kFrame).GetTrans();
    // At frame 10 the ball stands at (20, 0, 10). Adding the moon's own offset (0, 15, 0) gives
    // (20, 15, 10); a position taken as absolute would have left x at 0.
    EXPECT_NEAR(m.x, 20, 1e-4);
    EXPECT_NEAR(m.y, 15, 1e-4);
    EXPECT_NEAR(m.z, 10, 1e-4);

    auto* lamp = dynamic_cast<GenLight*>(ip()->GetINodeByName("lamp")->GetObjectRef());
    ASSERT_NE(lamp, nullptr);
    // These go through the light's interface and not its block, so they show that multiplier,
    // castShadows and decay reach what a renderer would ask for.
    EXPECT_EQ(lamp->GetIntensity(0), 2.0f);
    EXPECT_EQ(lamp->GetShadow(), 1);
    EXPECT_EQ(lamp->GetDecayType(), DECAY_INVSQ);

    // The aimed camera's -Z points at its target, with +Y up.
    Matrix3 tm = cam->GetNodeTM(0);
    Point3 forward = -tm.GetRow(2);
    // The line from the camera to its target has only a y part, 100 units long, so the unit vector
    // is (0, 1, 0).
    EXPECT_NEAR(forward.y, 1, 1e-5);
    // Row 1 is the local Y axis. It must match the world's Z, or the camera would be aimed
    // correctly but rolled about its line of sight.
    EXPECT_NEAR(tm.GetRow(1).z, 1, 1e-5);
    EXPECT_NEAR(tm.GetTrans().y, -100, 1e-4);
    auto* camera = dynamic_cast<GenCamera*>(cam->GetObjectRef());
    ASSERT_NE(camera, nullptr);
    // "fov" is written in degrees and GetFOV returns radians, so 60 becomes about 1.0472.
    EXPECT_NEAR(camera->GetFOV(0), 60 * 3.14159265f / 180, 1e-5);
}

// A class a deliverable might register: a node parameter, as the fur's "sourceNode", and a table.
class Grower : public host::BlockOwner<GeomObject> {
  public:
    // Defined further down, after the descriptor function that it passes to its base.
    Grower();
    // The object is its own result; these tests need its parameters and no geometry.
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
};
ClassDesc2* growerDesc() {
    // A static inside the function is built on the first call, so the descriptor exists by the
    // time growerParams, a global, asks for it during start-up.
    static host::BuiltinClassDesc desc("TestGrower", GEOMOBJECT_CLASS_ID, Class_ID(0x7e57, 1),
                                       "Test", []() -> Animatable* { return new Grower; });
    return &desc;
}
// The ids given here, 0 for the node and 1 for the table, are the ones the test reads back with.
// The table starts with no entries, so its length after loading can only come from the file's
// array.
ParamBlockDesc2 growerParams(0, "GrowerParams", 0, growerDesc(), P_AUTO_CONSTRUCT, 0,
                             {Param(0, "sourceNode", TYPE_INODE, 0, 0),
                              Param(1, "weights", TYPE_FLOAT, 0, 0).table(0)});
Grower::Grower() : BlockOwner(growerDesc()) {}

TEST_F(SceneJson, NodeParamsNameObjectsOfTheFileAndTablesTakeArrays) {
    // The loader finds classes by name, so the class has to be in the directory before the text is
    // read.
    host::ClassDirectory::instance().add(growerDesc());
    // "fur" names "ball", which comes after it in the file. This passes only if the nodes exist
    // before parameters are set.
    const char* text = R"({"objects": [
        {"name": "fur", "class": "TestGrower", "params": {"sourceNode": "ball", "weights": [1, 2.5]}},
        {"name": "ball", "class": "Sphere"}]})";
    RenderSettings s;
    std::string error;
    ASSERT_TRUE(loadSceneJson(text, ip(), s, error)) << error;
    EXPECT_EQ(s.width, 640);  // untouched defaults
    IParamBlock2* pb = ip()->GetINodeByName("fur")->GetObjectRef()->GetParamBlock(0);
    EXPECT_EQ(pb->GetINode(0, 0), ip()->GetINodeByName("ball"));
    ASSERT_EQ(pb->Count(1), 2);
    // The arguments are the parameter id, the time and the table entry, so this reads the second
    // weight. The first load's 2.5 is exact as a float.
    EXPECT_EQ(pb->GetFloat(1, 0, 1), 2.5f);

    // Empties the scene, so that the check for no nodes after the refused load isn't disturbed by
    // the accepted one.
    ip()->ResetScene();
    const char* bad = R"({"objects": [
        {"name": "fur", "class": "TestGrower", "params": {"sourceNode": "nothing"}}]})";
    EXPECT_FALSE(loadSceneJson(bad, ip(), s, error));
    // The reason from the parameter code names no object, so this also checks that the loader puts
    // the object and the parameter in front of it.
    EXPECT_NE(error.find("object \"fur\": parameter \"sourceNode\""), std::string::npos) << error;
    EXPECT_TRUE(ip()->SceneNodes().empty());
    // The directory outlives the test, so the class is taken out again.
    host::ClassDirectory::instance().remove(growerDesc());
}

TEST_F(SceneJson, NumbersPastTheDoubleRangeAndDeepNestingAreRefusedNamingWhere) {
    // Builds the text in loops: depth 3 with "[" and "]" gives "[[[1]]]". A depth of 100000 thus
    // costs no recursion here.
    auto nested = [](int depth, const char* open, const char* close) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += open;
        s += "1";
        for (int i = 0; i < depth; ++i)
            s += close;
        return s;
    };
    // A double ends near 1.8e308, so 1e400, 1e999 and a 1 followed by 400 zeros are all too large.
    // An entry without a name is called by its position from zero, so the second object is "object
    // #1". The nesting cases go to 100000 levels and must be stopped at the 64th, while the text
    // is still being read.
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {R"({"objects": [{"name": "ball", "class": "Sphere", "params": {"radius": 1e400}}]})",
         "object \"ball\": parameter \"radius\": 1e400 is past the range of a number"},
        {R"({"objects": [{"name": "a", "class": "Box"},
                         {"class": "Sphere", "params": {"radius": -1e400}}]})",
         "object #1: parameter \"radius\": -1e400 is past"},
        {R"({"objects": [{"name": "ball", "class": "Sphere", "position": [0, 1e999, 0]}]})",
         "object \"ball\": \"position\": 1e999 is past"},
        {R"({"render": {"width": 1)" + std::string(400, '0') + "}}",
         "render: \"width\": 1" + std::string(400, '0') + " is past"},
        {R"({"objects": [{"name": "ball", "class": "Sphere", "material": )" +
             nested(100000, "[", "]") + "}]}",
         "object \"ball\": \"material\": values nested deeper than 64 levels"},
        {R"({"objects": [{"name": "ball", "class": "Sphere", "parent": )" +
             nested(100000, R"({"parent": )", "}") + "}]}",
         "object \"ball\": \"parent\": values nested deeper"},
        {nested(100000, "[", "]"), "scene: values nested deeper"},
    };
    for (const Case& c : cases) {
        RenderSettings s;
        std::string error;
        EXPECT_FALSE(loadSceneJson(c.text, ip(), s, error)) << c.message;
        // Only a fragment has to match, so several cases leave off the end of the message.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(ip()->SceneNodes().empty());
    }
    // Depth up to the limit is read (and then judged by the builder as any value is).
    RenderSettings s;
    std::string error;
    // Three containers surround the value: the root object, the "objects" array and the entry.
    // With 60 brackets that makes 63 open levels, which is within the limit of 64.
    EXPECT_FALSE(loadSceneJson(
        R"({"objects": [{"name": "b", "class": "Box", "material": )" + nested(60, "[", "]") + "}]}",
        ip(), s, error));
    // The load still fails, since an array can't name a material, but the reason must not be the
    // nesting.
    EXPECT_EQ(error.find("nested"), std::string::npos) << error;
}

// A scene that must be refused; what labels the case in a failing test's output.
struct BadCase {
    const char* what;
    const char* text;
    std::vector<const char*> mentions;  // every one must appear in the message
};

TEST_F(SceneJson, BadScenesAreRefusedAndLeaveTheSceneEmpty) {
    // Some cases turn on rules that are easy to miss. Switches of objects and of the render take
    // only true or false, so "renderable": 1 is refused although a bool parameter accepts 1. In
    // the parent cycle each box names the other, which can't be judged until both are known. A
    // light "l" with a target needs the node name "l.Target", so an object of that name clashes
    // with it. An environment has to name a map; a material of the same name doesn't count.
    const BadCase cases[] = {
        {"malformed", R"({"objects": [ {"name": "a", )", {"malformed JSON"}},
        {"not an object", R"([1, 2])", {"scene"}},
        {"renderable not a flag",
         R"({"objects": [{"name": "ball", "class": "Sphere", "renderable": 1}]})",
         {"object \"ball\"", "\"renderable\""}},
        {"unknown class",
         R"({"objects": [{"name": "ball", "class": "Spheer"}]})",
         {"object \"ball\"", "Spheer"}},
        {"unknown parameter",
         R"({"objects": [{"name": "ok", "class": "Box"}, {"name": "ball", "class": "Sphere", "params": {"radiu": 3}}]})",
         {"object \"ball\"", "\"radiu\""}},
        {"wrong type: string for a number",
         R"({"objects": [{"name": "ball", "class": "Sphere", "params": {"radius": "big"}}]})",
         {"object \"ball\"", "\"radius\"", "number"}},
        {"wrong type: fraction for an int",
         R"({"objects": [{"name": "ball", "class": "Sphere", "params": {"segs": 3.5}}]})",
         {"object \"ball\"", "\"segs\"", "whole number"}},
        {"wrong type: colour of two",
         R"({"materials": [{"name": "red", "class": "Standard", "params": {"diffuse": [1, 0]}}]})",
         {"material \"red\"", "\"diffuse\"", "colour"}},
        {"wrong type: bool",
         R"({"objects": [{"name": "l", "class": "Omni", "params": {"castShadows": "yes"}}]})",
         {"object \"l\"", "\"castShadows\""}},
        {"out of range",
         R"({"objects": [{"name": "ball", "class": "Sphere", "params": {"segs": 100000}}]})",
         {"object \"ball\"", "\"segs\"", "range"}},
        {"dangling material",
         R"({"objects": [{"name": "ball", "class": "Sphere", "material": "gold"}]})",
         {"object \"ball\"", "\"material\"", "gold"}},
        {"dangling map",
         R"({"materials": [{"name": "red", "class": "Standard", "params": {"diffuseMap": "checker"}}]})",
         {"material \"red\"", "\"diffuseMap\"", "checker"}},
        {"dangling parent",
         R"({"objects": [{"name": "ball", "class": "Sphere", "parent": "nobody"}]})",
         {"object \"ball\"", "\"parent\"", "nobody"}},
        {"parent cycle",
         R"({"objects": [{"name": "a", "class": "Box", "parent": "b"}, {"name": "b", "class": "Box", "parent": "a"}]})",
         {"\"parent\"", "ancestor"}},
        {"dangling camera",
         R"({"render": {"camera": "cam"}, "objects": [{"name": "a", "class": "Box"}]})",
         {"render", "\"camera\"", "cam"}},
        {"camera not a camera",
         R"({"render": {"camera": "a"}, "objects": [{"name": "a", "class": "Box"}]})",
         {"render", "\"camera\"", "not a camera"}},
        {"material in the objects",
         R"({"objects": [{"name": "m", "class": "Standard"}]})",
         {"object \"m\"", "Standard"}},
        {"missing name", R"({"objects": [{"class": "Box"}]})", {"object #0", "\"name\""}},
        {"missing class", R"({"objects": [{"name": "a"}]})", {"object \"a\"", "\"class\""}},
        {"missing key frame",
         R"({"objects": [{"name": "a", "class": "Box", "keys": [{"position": [1, 2, 3]}]}]})",
         {"object \"a\" key #0", "\"frame\""}},
        {"bad position",
         R"({"objects": [{"name": "a", "class": "Box", "position": [1, 2]}]})",
         {"object \"a\"", "\"position\""}},
        {"unknown field",
         R"({"objects": [{"name": "a", "class": "Box", "positon": [1, 2, 3]}]})",
         {"object \"a\"", "\"positon\""}},
        {"duplicate name",
         R"({"objects": [{"name": "a", "class": "Box"}, {"name": "a", "class": "Sphere"}]})",
         {"object \"a\"", "twice"}},
        {"bad render size", R"({"render": {"width": 0}})", {"render", "\"width\""}},
        {"one geometry sample",
         R"({"render": {"geometrySamples": 1}})",
         {"render", "\"geometrySamples\""}},
        {"gi not an object", R"({"render": {"gi": 4}})", {"render", "\"gi\""}},
        {"gi samples negative", R"({"render": {"gi": {"samples": -1}}})", {"gi", "\"samples\""}},
        {"gi unknown key", R"({"render": {"gi": {"sample": 4}}})", {"gi", "\"sample\""}},
        {"physical scale zero",
         R"({"render": {"physicalScale": 0}})",
         {"render", "\"physicalScale\""}},
        {"light samplers not a switch",
         R"({"render": {"lightSamplers": 1}})",
         {"render", "\"lightSamplers\""}},
        {"exclusion on geometry",
         R"({"objects": [{"name": "a", "class": "Box", "exclusion": {"nodes": []}}]})",
         {"object \"a\"", "\"exclusion\""}},
        {"exclusion of nobody",
         R"({"objects": [{"name": "l", "class": "Omni", "exclusion": {"nodes": ["nobody"]}}]})",
         {"object \"l\" exclusion", "\"nodes\"", "nobody"}},
        {"exclusion unknown key",
         R"({"objects": [{"name": "l", "class": "Omni", "exclusion": {"node": []}}]})",
         {"object \"l\" exclusion", "\"node\""}},
        {"exclusion include not a switch",
         R"({"objects": [{"name": "l", "class": "Omni", "exclusion": {"include": 0}}]})",
         {"object \"l\" exclusion", "\"include\""}},
        {"target node name taken",
         R"({"objects": [{"name": "l", "class": "Omni", "target": [0, 0, 0]}, {"name": "l.Target", "class": "Box"}]})",
         {"object \"l\"", "l.Target"}},
        {"environment naming no map",
         R"({"maps": [{"name": "sky", "class": "Checker"}], "render": {"environment": "skye"}})",
         {"render", "\"environment\"", "skye"}},
        {"environment naming a material",
         R"({"materials": [{"name": "sky", "class": "Standard"}], "render": {"environment": "sky"}})",
         {"render", "\"environment\"", "sky"}},
        {"legacy units not a flag",
         R"({"render": {"legacyUnits": 0}})",
         {"render", "\"legacyUnits\""}},
        {"physical units not a flag",
         R"({"render": {"physicalUnits": "yes"}})",
         {"render", "\"physicalUnits\""}},
        {"channels not a list",
         R"({"render": {"channels": "lighting"}})",
         {"render", "\"channels\"", "\"lighting\""}},
        {"unknown renderer channel",
         R"({"render": {"channels": ["lighting", "lightning"]}})",
         {"render", "\"channels\"", "\"lightning\""}},
        {"channel not a name",
         R"({"render": {"channels": [107]}})",
         {"render", "\"channels\"", "107"}},
    };
    for (const BadCase& c : cases) {
        // Adds the case's label to any failure inside the loop, as the checks are shared by all
        // the cases.
        SCOPED_TRACE(c.what);
        RenderSettings s;
        // A width that is neither the default 640 nor one used in the cases, so that both a reset
        // and a partial write of the settings would show.
        s.width = 123;
        std::string error;
        EXPECT_FALSE(loadSceneJson(c.text, ip(), s, error));
        // Setting this variable prints each message in full, for reading the wording; the checks
        // are the same either way.
        if (std::getenv("SCENE_JSON_SHOW"))
            std::printf("%s\n", error.c_str());
        // The fragments are looked for one by one, so their order in the message doesn't matter.
        for (const char* m : c.mentions)
            EXPECT_NE(error.find(m), std::string::npos) << "message: " << error << "\nlacks: " << m;
        EXPECT_TRUE(ip()->SceneNodes().empty());
        // Settings are handed over only when the whole scene has loaded, even where the fault lies
        // in the objects and not in "render".
        EXPECT_EQ(s.width, 123);
    }
}

TEST_F(SceneJson, LightsTakeExclusionListsTargetsAndTheRenderItsExposure) {
    RenderSettings s;
    std::string error;
    ASSERT_TRUE(loadSceneJson(R"({"render": {"physicalScale": 80, "lightSamplers": true},
        "objects": [
        {"name": "floor", "class": "Box"}, {"name": "ball", "class": "Sphere"},
        {"name": "lamp", "class": "Omni", "position": [0, 0, 50], "target": [0, 0, 0],
         "keys": [{"frame": 10, "target": [10, 0, 0]}],
         "exclusion": {"nodes": ["ball"], "shadows": false}},
        {"name": "spot", "class": "Omni", "exclusion": {"nodes": ["floor", "ball"], "include": true}}]})",
                              ip(), s, error))
        << error;
    EXPECT_FLOAT_EQ(s.physicalScale, 80);
    EXPECT_TRUE(s.lightSamplers);
    // The first test has already shown that an Omni is a GenLight, so a static cast will do here.
    auto* lamp = static_cast<GenLight*>(ip()->GetINodeByName("lamp")->GetObjectRef());
    const ExclList* list = lamp->GetExclList();
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ((*list)[0], ip()->GetINodeByName("ball"));
    // "lamp" doesn't give "include", so its list names what the light leaves out. Its "shadows":
    // false must clear the shadow flag.
    EXPECT_FALSE(list->TestFlag(NT_INCLUDE));
    EXPECT_FALSE(list->TestFlag(NT_AFFECT_SHADOWCAST));
    auto* spot = static_cast<GenLight*>(ip()->GetINodeByName("spot")->GetObjectRef());
    EXPECT_EQ(spot->GetExclList()->Count(), 2);
    EXPECT_TRUE(spot->Include());
    // "spot" doesn't mention shadows, so this checks that the flag is on by default.
    EXPECT_TRUE(spot->GetExclList()->TestFlag(NT_AFFECT_SHADOWCAST));
    // The target node follows the keys' targets.
    INode* target = ip()->GetINodeByName("lamp.Target");
    ASSERT_NE(target, nullptr);
    // The target is at x = 0 at frame 0 and x = 10 at frame 10, so at frame 5 it is at 5. The
    // light's own position has no key.
    EXPECT_NEAR(target->GetNodeTM(5 * kFrame).GetTrans().x, 5, 1e-4f);
    // Without a "target" in the file, no extra node may appear.
    EXPECT_EQ(ip()->GetINodeByName("spot.Target"), nullptr);
    // The aim is held by the light's transform controller, which must refer to this very node and
    // not to a copy of its position.
    EXPECT_EQ(ip()->GetINodeByName("lamp")->GetTMController()->GetTarget(), target);

    // A saved scene keeps the target node, its keys, and the light aimed at it.
    const Matrix3 aimed = ip()->GetINodeByName("lamp")->GetNodeTM(5 * kFrame);
    const std::vector<std::uint8_t> saved = host::SaveScene(ip());
    // The scene is emptied before loading, so whatever is found afterwards came from the saved
    // bytes.
    ip()->ResetScene();
    ASSERT_TRUE(host::LoadScene(ip(), saved.data(), saved.size(), error)) << error;
    // The earlier pointer belonged to the scene that was reset, so the node has to be looked up
    // again.
    target = ip()->GetINodeByName("lamp.Target");
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsTarget());
    EXPECT_EQ(ip()->GetINodeByName("lamp")->GetTarget(), target);
    // Row 2 is the axis the light is aimed along. Comparing it at frame 5, between the keys, shows
    // that the target's animation survived as well as the link to it.
    EXPECT_NEAR(
        Length(ip()->GetINodeByName("lamp")->GetNodeTM(5 * kFrame).GetRow(2) - aimed.GetRow(2)), 0,
        1e-5f);
    // Deleting the light takes its target node along.
    ip()->DeleteNode(ip()->GetINodeByName("lamp"));
    EXPECT_EQ(ip()->GetINodeByName("lamp.Target"), nullptr);
}

TEST_F(SceneJson, TheEnvironmentMapGoesIntoTheSceneSlotSwitchedOn) {
    RenderSettings s;
    std::string error;
    // The defaults are checked first, because the scene below flips both switches; otherwise the
    // later checks could pass without the file having been read.
    EXPECT_FALSE(s.legacyUnits);
    EXPECT_TRUE(s.physicalUnits);
    ASSERT_TRUE(loadSceneJson(R"({"maps": [{"name": "sky", "class": "Checker"}],
        "render": {"environment": "sky", "legacyUnits": true, "physicalUnits": false}})",
                              ip(), s, error))
        << error;
    ASSERT_NE(ip()->GetEnvironmentMap(), nullptr);
    EXPECT_EQ(ip()->GetEnvironmentMap()->GetName(), "sky");
    // A map in the slot has no effect while the slot is switched off, so loading must do both.
    EXPECT_TRUE(ip()->GetUseEnvironmentMap());
    EXPECT_EQ(s.environment, "sky");
    EXPECT_TRUE(s.legacyUnits);
    EXPECT_FALSE(s.physicalUnits);
    // A refused scene leaves the slot as it was.
    EXPECT_FALSE(loadSceneJson(R"({"maps": [{"name": "b", "class": "Checker"}],
        "render": {"environment": "b", "width": 0}})",
                               ip(), s, error));
    // The second scene is valid up to its width of 0. The slot must still hold "sky", which means
    // that "b" was never put there or was taken back.
    EXPECT_EQ(ip()->GetEnvironmentMap()->GetName(), "sky");
}

// A node left out of renders (the bake's target mesh) still stands in the scene.
TEST_F(SceneJson, RenderableFlagReachesTheNode) {
    RenderSettings s;
    std::string error;
    ASSERT_TRUE(loadSceneJson(R"({"objects": [
        {"name": "shown", "class": "Sphere"},
        {"name": "hidden", "class": "Sphere", "renderable": false}]})",
                              ip(), s, error))
        << error;
    // Both nodes must exist: the flag keeps an object out of renders, not out of the scene.
    ASSERT_NE(ip()->GetINodeByName("shown"), nullptr);
    ASSERT_NE(ip()->GetINodeByName("hidden"), nullptr);
    // "shown" doesn't give the flag, so this checks the default.
    EXPECT_TRUE(ip()->GetINodeByName("shown")->Renderable());
    EXPECT_FALSE(ip()->GetINodeByName("hidden")->Renderable());
}

TEST_F(SceneJson, SampleSceneLoads) {
    std::ifstream in(std::string(LUMO_SOURCE_ROOT) + "/scenes/basic.json");
    // Tells a file that couldn't be opened apart from one that holds a bad scene.
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    RenderSettings s;
    std::string error;
    // The loader's own message is printed on failure, so it says which entry of the sample is at
    // fault.
    ASSERT_TRUE(loadSceneJson(text.str(), ip(), s, error)) << error;
    EXPECT_EQ(s.cameraNode, "cam");
    EXPECT_NE(ip()->GetINodeByName("ball"), nullptr);
}

}  // namespace

namespace {

// Render effects by class with their parameters, and the hair modifier they work with.
TEST_F(SceneJson, EffectsJoinTheSceneAndBadOnesAreRefusedNamingThem) {
    RenderSettings s;
    std::string error;
    ASSERT_TRUE(loadSceneJson(R"({
        "objects": [{"name": "ball", "class": "Sphere",
                     "modifiers": [{"class": "HairFur", "params": {"hairCount": 50}}]}],
        "effects": [{"class": "HairFurEffect", "params": {"mode": 3, "count": 7}}]})",
                              ip(), s, error))
        << error;
    ASSERT_EQ(ip()->NumEffects(), 1);
    IParamBlock2* pb = ip()->GetEffect(0)->GetParamBlock(0);
    // 3 is the highest mode these tests see accepted; a case below has 4 refused.
    EXPECT_EQ(pb->GetInt(hairfur_effect_mode), 3);
    EXPECT_EQ(pb->GetInt(hairfur_effect_count), 7);
    INode* ball = ip()->GetINodeByName("ball");
    ASSERT_NE(ball, nullptr);
    // Evaluating the node runs its modifiers, so the resulting class shows that the hair modifier
    // is in place. Without it the result would not be the hair output.
    EXPECT_EQ(ball->EvalWorldState(0).obj->ClassID(), HAIRFUR_OUTPUT_CLASS_ID);
    // The effect loaded above would otherwise still be counted by the checks for zero effects
    // below.
    ip()->ResetScene();

    // The refusals cover a class that isn't found, a class of another kind, a parameter out of
    // range, an unknown parameter, an unknown field of the entry itself, and a section that is an
    // object where a list is needed. Effects have no name in these scenes, so messages call them
    // by class.
    const struct {
        const char* text;
        std::vector<const char*> words;
    } bad[] = {
        {R"({"effects": [{"class": "Blur"}]})", {"effect \"Blur\""}},
        {R"({"effects": [{"class": "Sphere"}]})", {"effect \"Sphere\"", "not an effect class"}},
        {R"({"effects": [{"class": "HairFurEffect", "params": {"mode": 4}}]})",
         {"effect \"HairFurEffect\"", "\"mode\""}},
        {R"({"effects": [{"class": "HairFurEffect", "params": {"speed": 1}}]})",
         {"effect \"HairFurEffect\"", "\"speed\""}},
        {R"({"effects": [{"class": "HairFurEffect", "colour": 1}]})", {"effect", "\"colour\""}},
        {R"({"effects": {"class": "HairFurEffect"}})", {"effects", "array"}},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(loadSceneJson(c.text, ip(), s, error)) << c.text;
        for (const char* w : c.words)
            EXPECT_NE(error.find(w), std::string::npos) << c.text << " -> " << error;
        // Checked after each case, so an effect left behind by one is reported with that case's
        // text.
        EXPECT_EQ(ip()->NumEffects(), 0) << c.text;
    }
}

}  // namespace
