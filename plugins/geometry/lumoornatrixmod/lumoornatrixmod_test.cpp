// The Ornatrix bridge around a render: helpers in and out of the scene, the render
// instances' reads, and the modifier in scene files.
#include <gtest/gtest.h>

#include <algorithm>

#include <host.h>
#include <host/hold.h>
#include <lumocore/core.h>
#include <lumorender/renderer.h>
#include <ornatrix_hair.h>

#include <plugin_entry.h>

#include "hair_bridge_instance.h"
#include "lumoornatrixmod.h"
#include "ornatrix_reader.h"

namespace LumoUtils {
namespace {

// Any renderer that is not Lumo's, for checking that the bridge leaves such renders alone.
class OtherRenderer : public Renderer {
  public:
    Class_ID ClassID() override { return Class_ID(1, 2); }
};

// Builds a sphere named "ball" with 20 strands of Ornatrix hair on it, and hangs the hair node
// under a parent, so that tests can see the helper slip in between and the old order return.
class OrnatrixBridge : public ::testing::Test {
  protected:
    void SetUp() override {
        host::registerBuiltinClasses();
        auto& dir = host::ClassDirectory::instance();
        for (ClassDesc* cd : descs())
            dir.add(cd);
        ip->ResetScene();
        source = ip->CreateObjectNode(static_cast<Object*>(dir.find("Sphere")->Create(FALSE)));
        source->SetName("ball");
        // A node without an object serves as the group; only its place in the hierarchy matters.
        parent = ip->CreateObjectNode(nullptr);
        parent->SetName("group");
        hair = new outside::OrnatrixHairObject;
        hair->GetParamBlock(0)->SetValue(outside::ox_sourceNode, 0, source);
        hair->GetParamBlock(0)->SetValue(outside::ox_strands, 0, 20);
        hairNode = ip->CreateObjectNode(hair);
        hairNode->SetName("hair");
        // A colour and a position of its own let the tests see that the helper copies the node's
        // properties and that the hair node's transform survives the reparenting.
        hairNode->SetWireColor(0x00ff00);
        parent->AttachChild(hairNode);
        hairNode->SetNodeTM(0, Matrix3::Translation({1, 2, 3}));
    }
    // The renderer assigned by a test is a local or a member of the fixture, so it is unassigned
    // before it goes away; the classes are removed only once the scene is empty.
    void TearDown() override {
        ip->AssignCurRenderer(nullptr);
        ip->ResetScene();
        for (ClassDesc* cd : descs())
            host::ClassDirectory::instance().remove(cd);
    }
    static std::vector<ClassDesc*> descs() {
        return {GetLumoOrnatrixModDesc(), GetLumoOrnatrixGeomDesc(),
                outside::GetOrnatrixHairDesc()};
    }
    // Returns the modifier for inspection; the scene holds it through the hair node's stack.
    LumoOrnatrixMod* addMod(bool generateW = false) {
        auto* mod = new LumoOrnatrixMod;
        mod->GetParamBlock(0)->SetValue(hairbridge_generate_w_coord, 0, generateW ? 1 : 0);
        EXPECT_TRUE(ip->AddModifier(hairNode, mod));
        return mod;
    }
    // Stands in for a whole render: the handlers run on the two notifications, and `during` sees
    // the scene as the renderer would.
    void render(const std::function<void()>& during) {
        TimeValue t = 0;
        BroadcastNotification(NOTIFY_PRE_RENDER, &t);
        during();
        BroadcastNotification(NOTIFY_POST_RENDER, &t);
    }

    Interface* ip = GetCOREInterface();
    INode* source = nullptr;
    INode* parent = nullptr;
    INode* hairNode = nullptr;
    outside::OrnatrixHairObject* hair = nullptr;
    LumoRenderer lumo;
};

// The order must be parent, hair before the render; parent, helper, hair during it; and parent,
// hair again after it.
TEST_F(OrnatrixBridge, PutsAHelperAboveTheHairNodeForTheRenderAndTakesItOutAfter) {
    auto* lower = addMod(true);
    // The modifier added last lies on top of the stack. Disabling it must pass the work to the one
    // below, whose W setting differs, so wFlag = 1 proves which one was used.
    auto* top = addMod();
    top->DisableMod();
    ip->AssignCurRenderer(&lumo);
    const std::size_t nodes = ip->SceneNodes().size();
    render([&] {
        ASSERT_EQ(top->helperNode, nullptr) << "disabled: no helper";
        INode* helper = lower->helperNode;
        ASSERT_NE(helper, nullptr) << "the topmost enabled modifier";
        EXPECT_EQ(hairNode->GetParentNode(), helper);
        EXPECT_EQ(helper->GetParentNode(), parent);
        EXPECT_STREQ(helper->GetName(), "LumoOrnatrix");
        EXPECT_EQ(helper->GetWireColor(), 0x00ff00u);
        auto* geom = dynamic_cast<LumoOrnatrixGeom*>(helper->GetObjectRef());
        ASSERT_NE(geom, nullptr);
        EXPECT_EQ(geom->sourceNode, hairNode);
        EXPECT_EQ(geom->wFlag, 1);
        EXPECT_NE(geom->GetInterface(LUMO_RENDER_OBJECT_INTERFACE), nullptr);
        EXPECT_EQ(lower->rendering, 1);
    });
    EXPECT_EQ(lower->helperNode, nullptr);
    EXPECT_EQ(lower->rendering, 0);
    EXPECT_EQ(hairNode->GetParentNode(), parent);
    // Detaching and attaching keep the node's position, so two changes of parent leave its
    // transform at (1, 2, 3).
    EXPECT_EQ(hairNode->GetNodeTM(0).GetTrans(), Point3(1, 2, 3));
    EXPECT_EQ(ip->SceneNodes().size(), nodes);
}

// Creating, reparenting and deleting the helper must all happen with the user's hold suspended, so
// the record count stays the same through both notifications.
TEST_F(OrnatrixBridge, MakesNoUndoRecordsWhileTheUserHolds) {
    addMod();
    ip->AssignCurRenderer(&lumo);
    const std::size_t nodes = ip->SceneNodes().size();
    theHold.Begin();
    const long before = theHold.RecordsMade();
    render([&] {
        EXPECT_EQ(theHold.Holding(), 1) << "resumed after the handler";
        EXPECT_EQ(theHold.RecordsMade(), before) << "the helper's creation is the render's own";
    });
    EXPECT_EQ(theHold.RecordsMade(), before);
    EXPECT_EQ(theHold.Holding(), 1);
    theHold.Accept("user edit");
    // Undoing the user's step takes back nothing of the render's.
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(ip->SceneNodes().size(), nodes);
    EXPECT_EQ(hairNode->GetParentNode(), parent);
}

// The helper depends on the current renderer: neither a foreign one nor none at all may change the
// scene.
TEST_F(OrnatrixBridge, AnotherRendererChangesNothing) {
    auto* mod = addMod();
    OtherRenderer other;
    ip->AssignCurRenderer(&other);
    const std::size_t nodes = ip->SceneNodes().size();
    render([&] {
        EXPECT_EQ(mod->helperNode, nullptr);
        EXPECT_EQ(ip->SceneNodes().size(), nodes);
        EXPECT_EQ(mod->rendering, 0);
    });
    ip->AssignCurRenderer(nullptr);
    render([&] { EXPECT_EQ(mod->helperNode, nullptr); });
}

// The evaluator must be set only between the two notifications, and only if the library is already
// in the process.
TEST_F(OrnatrixBridge, FindsOrnaCoresCurveEvaluatorForTheRenderOnly) {
    addMod();
    ip->AssignCurRenderer(&lumo);
    HMODULE ornatrix = LoadLibraryA(LUMO_OUTSIDE_DIR "/ornatrix.dlo");
    ASSERT_NE(ornatrix, nullptr) << LumoLastLoadError();
    render([&] {
        ASSERT_NE(ornaCurveEvaluator, nullptr);
        // A curve with a single point of value 0.5 is constant, so evaluating it at 0.3 gives 0.5.
        // This proves that the address found is callable with this signature.
        OrnaCurveDiagramData half{1, {0}, {0.5f}};
        EXPECT_FLOAT_EQ(ornaCurveEvaluator(&half, 0.3f), 0.5f);
    });
    EXPECT_EQ(ornaCurveEvaluator, nullptr);
    // Gives back the reference taken above, so the next render finds no loaded module and the
    // evaluator must stay null.
    FreeLibrary(ornatrix);
    render([&] { EXPECT_EQ(ornaCurveEvaluator, nullptr) << "not loaded: not looked up"; });
}

// With motion blur the shutter's span is cut into intervals, and the hair is read at the start and
// the end of each.
TEST_F(OrnatrixBridge, MovingInstanceReadsBothEndsOfEachShutterInterval) {
    LumoCore core;
    core.frameData().motionBlur = true;
    core.cameraData().shutterOpen = 160;
    core.cameraData().shutterClose = 240;
    LumoOrnatrixGeom geom;
    geom.sourceNode = hairNode;
    struct Case {
        int samples;
        std::vector<TimeValue> reads;
    } cases[] = {{4, {160, 186, 186, 212, 213, 239}}, {1, {160, 240}}, {0, {160, 240}}};
    // The shutter is open for 80 ticks. Four samples bound three intervals of 26.67 ticks, which
    // start at 160, 186.67 and 213.33, cut to 160, 186 and 213; each ends 26 ticks later, at 186,
    // 212 and 239. One sample or none gives a single interval over the whole span.
    for (const Case& c : cases) {
        core.frameData().geometrySamples = c.samples;
        auto* inst =
            dynamic_cast<HairBridgeInstanceMoving*>(geom.newRenderInstance(hairNode, &core, 0));
        ASSERT_NE(inst, nullptr);
        core.beginFrame();
        inst->frameBegin(160, &core);
        EXPECT_EQ(inst->readTimes(), c.reads) << c.samples << " samples";
        // Two reads make one interval, so six reads compile to 3 and two reads to 1.
        EXPECT_EQ(inst->compileGeometry(&core), int(c.reads.size() / 2));
        ASSERT_NE(inst->hairOf(0), nullptr);
        EXPECT_EQ(inst->hairOf(0)->strandTotal, 20);
        if (c.samples == 4) {
            // Fractions are measured over the whole shutter: interval 1 of three starts at 1/3,
            // and interval 2 ends at 3/3.
            EXPECT_FLOAT_EQ(inst->hairOf(1)->firstFraction, 1.0f / 3);
            EXPECT_FLOAT_EQ(inst->hairOf(2)->secondFraction, 1.0f);
        }
        core.compileScene();
        core.endFrame();
        inst->frameEnd(&core);
        inst->renderEnd(&core);
        geom.deleteRenderInstance(inst);
    }
    // Without a source node nothing is read and nothing registered.
    LumoOrnatrixGeom lost;
    auto* inst = lost.newRenderInstance(hairNode, &core, 0);
    core.beginFrame();
    inst->frameBegin(160, &core);
    EXPECT_EQ(inst->compileGeometry(&core), 0);
    core.endFrame();
    lost.deleteRenderInstance(inst);
}

// A read that finds no Ornatrix hair is logged once, and the instance goes on to serve later
// frames.
TEST_F(OrnatrixBridge, StaticInstanceLogsAFailedReadAndKeepsHairOverAnEmptyFrame) {
    LumoCore core;
    std::vector<LogLine> lines;
    core.progressLog().setSink([&](const LogLine& l) { lines.push_back(l); });
    LumoOrnatrixGeom geom;
    geom.sourceNode = source;  // a sphere: not Ornatrix hair
    auto* inst = dynamic_cast<HairBridgeInstanceStatic*>(geom.newRenderInstance(source, &core, 0));
    core.beginFrame();
    inst->frameBegin(0, &core);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].code, 10000);
    EXPECT_EQ(lines[0].text, kHairReadFailure);
    // The failed read doesn't stop the compile, which still answers 1.
    EXPECT_EQ(inst->compileGeometry(&core), 1);
    core.endFrame();
    // The same instance is used again: the source node is looked at on each frameBegin, so the new
    // one takes effect without another instance.
    geom.sourceNode = hairNode;
    core.beginFrame();
    inst->frameBegin(0, &core);
    EXPECT_EQ(inst->hair().strandTotal, 20);
    core.endFrame();
    geom.deleteRenderInstance(inst);
}

// Saves a scene with the W setting on, loads it back, then loads the same bytes with the setting's
// chunk made unknown.
TEST_F(OrnatrixBridge, TheSettingRoundTripsAndOldFilesLoadWithoutW) {
    addMod(true);
    std::vector<std::uint8_t> file = host::SaveScene(ip);
    std::string error;
    // Loading replaces the scene's objects, so the modifier is found again by node name each time
    // instead of through the pointer from addMod. It answers null if any link of the way is
    // missing.
    auto modOf = [&]() -> LumoOrnatrixMod* {
        INode* n = ip->GetINodeByName("hair");
        auto* stack = n ? dynamic_cast<IDerivedObject*>(n->GetObjectRef()) : nullptr;
        return stack ? dynamic_cast<LumoOrnatrixMod*>(stack->GetModifier(0)) : nullptr;
    };
    ASSERT_TRUE(host::LoadScene(ip, file.data(), file.size(), error)) << error;
    ASSERT_NE(modOf(), nullptr);
    EXPECT_EQ(modOf()->generateW(), 1);
    EXPECT_EQ(modOf()->loadFlag, 1);
    // The same file as one written before chunk 0x3000 existed.
    const std::uint8_t header[] = {0x00, 0x30, 10, 0, 0, 0};
    // The pattern is the chunk's id, 0x3000 with its low byte first, followed by the four-byte
    // value 10.
    auto at = std::search(file.begin(), file.end(), std::begin(header), std::end(header));
    ASSERT_NE(at, file.end());
    // Turns the id into 0x3001 and leaves the length alone, so the rest of the file still parses.
    // The setting is then not found, and generateW must answer 0 although it was saved as 1.
    at[0] = 0x01;
    ASSERT_TRUE(host::LoadScene(ip, file.data(), file.size(), error)) << error;
    ASSERT_NE(modOf(), nullptr);
    EXPECT_EQ(modOf()->generateW(), 0);
    EXPECT_EQ(modOf()->loadFlag, 1);
}

// Checks what the host sees of the module: its two classes, their ids and visibility, and the
// parameter block tied to the modifier.
TEST(OrnatrixBridgeClasses, RegistersTwoClassesAndAGeneratedRollout) {
    EXPECT_EQ(LibNumberClasses(), 2);
    ClassDesc* mod = LibClassDesc(0);
    ClassDesc* geom = LibClassDesc(1);
    ASSERT_TRUE(mod && geom);
    // An index past the last class answers null.
    EXPECT_EQ(LibClassDesc(2), nullptr);
    EXPECT_STREQ(mod->ClassName(), "LumoOrnatrixMod");
    EXPECT_EQ(mod->SuperClassID(), OSM_CLASS_ID);
    EXPECT_EQ(mod->IsPublic(), 1);
    EXPECT_EQ(geom->IsPublic(), 0);
    EXPECT_EQ(geom->SuperClassID(), GEOMOBJECT_CLASS_ID);
    EXPECT_EQ(geom->ClassID(), Class_ID(0x1ad95d8a, 0x39b46c74));
    EXPECT_STREQ(mod->Category(), "");
    ParamBlockDesc2* pbd = mod->GetParamBlockDesc(0);
    ASSERT_NE(pbd, nullptr);
    EXPECT_STREQ(pbd->int_name, "LumoOrnatrix parameters");
    auto* m = static_cast<LumoOrnatrixMod*>(mod->Create(FALSE));
    EXPECT_EQ(m->InputType(), Class_ID(0x0bfd4d76, 0x5dc22b67));
    EXPECT_EQ(m->ChannelsUsed(), 0x23FFu);
    EXPECT_EQ(m->ChannelsChanged(), 0x800037FFu);
    // This modifier was never put into a scene, so the test has to delete it itself.
    m->DeleteMe();
}

// Covers how the helper geometry shows itself in a viewport: drawing, hit testing, the frozen
// colour and the empty render mesh.
TEST(OrnatrixBridgeIcon, DrawsASquareInTheWireColourAndHitsIt) {
    Interface* ip = GetCOREInterface();
    ip->ResetScene();
    auto* geom = new LumoOrnatrixGeom;
    INode* node = ip->CreateObjectNode(geom);
    node->SetWireColor(0x0000ff);
    ViewExp view(1.0f, 360);  // the icon is 40 units across
    geom->Display(0, node, &view, 0);
    // A reference to the view's own list, so the later size check also notices anything the hit
    // tests might draw.
    const auto& drawn = view.getGW()->primitives();
    ASSERT_EQ(drawn.size(), 2u);
    // Wire colours keep red in the low byte, so 0x0000ff is pure red. The square is centred on the
    // node, and half of 40 puts its first corner at -20, -20.
    EXPECT_EQ(drawn[0].colour, Point3(1, 0, 0));
    EXPECT_EQ(drawn[0].points[0], Point3(-20, -20, 0));
    IPoint2 inside{5, 5}, outside{60, 60};
    EXPECT_TRUE(geom->HitTest(0, node, HITTYPE_POINT, 0, 0, &inside, &view));
    EXPECT_FALSE(geom->HitTest(0, node, HITTYPE_POINT, 0, 0, &outside, &view));
    EXPECT_EQ(drawn.size(), 2u) << "hit tests draw nothing";
    node->Freeze(TRUE);
    view.getGW()->clear();
    geom->Display(0, node, &view, 0);
    // The frozen colour takes the place of the wire colour.
    EXPECT_EQ(view.getGW()->primitives()[0].colour, GetUIColor(COLOR_FREEZE));
    view.getGW()->setRndLimits(GW_WIREFRAME);
    view.getGW()->clear();
    geom->Display(0, node, &view, 0);
    EXPECT_TRUE(view.getGW()->primitives().empty());
    // Starts as TRUE so that the FALSE checked below must have been written by GetRenderMesh: the
    // caller is not to delete the mesh.
    BOOL del = TRUE;
    Mesh* mesh = geom->GetRenderMesh(0, node, del);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNumFaces(), 0);
    EXPECT_FALSE(del);
    ip->ResetScene();
}

}  // namespace
}  // namespace LumoUtils
