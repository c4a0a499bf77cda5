// The Hair Farm bridge: one helper per hair object around a render, segment records read into
// per-channel coordinates, and the static instance's frame.
#include <gtest/gtest.h>

#include <plugin_entry.h>

#include <hairfarm_object.h>
#include <host.h>
#include <host/hold.h>
#include <lumocore/channels.h>
#include <lumocore/core.h>
#include <lumorender/renderer.h>

#include "hair_bridge_instance.h"
#include "hairfarm_reader.h"
#include "lumohairfarmmod.h"

namespace LumoUtils {
namespace {

// Each test gets a hair node grown from a sphere, with known counts and materials, in a scene
// reset before and after.
class HairFarmBridge : public ::testing::Test {
  protected:
    void SetUp() override {
        host::registerBuiltinClasses();
        auto& dir = host::ClassDirectory::instance();
        for (ClassDesc* cd : descs())
            dir.add(cd);
        ip->ResetScene();
        source = ip->CreateObjectNode(static_cast<Object*>(dir.find("Sphere")->Create(FALSE)));
        hf = new outside::HairFarmObject;
        IParamBlock2* pb = hf->GetParamBlock(0);
        pb->SetValue(outside::hf_sourceNode, 0, source);
        // Three hair objects of 6 strands, each strand with 4 segments and so 5 points.
        pb->SetValue(outside::hf_hairObjects, 0, 3);
        pb->SetValue(outside::hf_strands, 0, 6);
        pb->SetValue(outside::hf_segments, 0, 4);
        hairNode = ip->CreateObjectNode(hf);
        red = static_cast<Mtl*>(dir.find("Standard")->Create(FALSE));
        blue = static_cast<Mtl*>(dir.find("Standard")->Create(FALSE));
        nodeMtl = static_cast<Mtl*>(dir.find("Standard")->Create(FALSE));
        // Two materials for three hair objects: the third has none of its own, which makes the
        // fallback to the node's material visible.
        pb->SetCount(outside::hf_materials, 2);
        pb->SetValue(outside::hf_materials, 0, red, 0);
        pb->SetValue(outside::hf_materials, 0, blue, 1);
        hairNode->SetMtl(nodeMtl);
    }
    // The renderer is a member of the fixture, so the interface must let go of it before the
    // fixture is destroyed. The scene is emptied while the classes of its objects are still
    // registered.
    void TearDown() override {
        ip->AssignCurRenderer(nullptr);
        ip->ResetScene();
        for (ClassDesc* cd : descs())
            host::ClassDirectory::instance().remove(cd);
    }
    static std::vector<ClassDesc*> descs() {
        return {GetLumoHairFarmModDesc(), GetLumoHairFarmGeomDesc(), outside::GetHairFarmDesc()};
    }
    // Evaluates the node on each call, so the interface comes from the object at the end of the
    // pipeline and not from the hf pointer directly.
    HairFarmInterface* iface() {
        return static_cast<HairFarmInterface*>(
            hairNode->EvalWorldState(0).obj->GetInterface(HAIRFARM_INTERFACE_ID));
    }

    Interface* ip = GetCOREInterface();
    INode* source = nullptr;
    INode* hairNode = nullptr;
    outside::HairFarmObject* hf = nullptr;
    Mtl *red = nullptr, *blue = nullptr, *nodeMtl = nullptr;
    LumoRenderer lumo;
};

// Follows one render from the pre-render notification to the post-render one, checking the helpers
// in between and the scene after.
TEST_F(HairFarmBridge, MakesAHelperPerHairObjectUnderTheHairNodeWithItsMaterial) {
    auto* mod = new LumoHairFarmMod;
    ASSERT_TRUE(ip->AddModifier(hairNode, mod)) << "goes on any object";
    ip->AssignCurRenderer(&lumo);
    // Counted after the modifier is added, so that a difference at the end can only come from the
    // render's helpers.
    const std::size_t nodes = ip->SceneNodes().size();
    TimeValue t = 0;
    BroadcastNotification(NOTIFY_PRE_RENDER, &t);
    ASSERT_EQ(mod->helperCount, 3);
    ASSERT_EQ(hairNode->NumberOfChildren(), 3);
    std::vector<Mtl*> mtls;
    for (int i = 0; i < 3; ++i) {
        INode* helper = hairNode->GetChildNode(i);
        auto* geom = dynamic_cast<LumoHairFarmGeom*>(helper->GetObjectRef());
        ASSERT_NE(geom, nullptr);
        EXPECT_EQ(geom->hairObjectIndex, i);
        EXPECT_EQ(geom->sourceNode, hairNode);
        EXPECT_STREQ(helper->GetName(), "LumoHairFarm");
        mtls.push_back(helper->GetMtl());
    }
    // Index 2 lies past the two materials set in the fixture, so its helper falls back to nodeMtl.
    EXPECT_EQ(mtls, (std::vector<Mtl*>{red, blue, nodeMtl}));
    BroadcastNotification(NOTIFY_POST_RENDER, &t);
    EXPECT_EQ(hairNode->NumberOfChildren(), 0);
    EXPECT_EQ(ip->SceneNodes().size(), nodes);
    EXPECT_EQ(mod->helperCount, 3) << "the count keeps its value";
}

// The render's handlers must suspend the user's open hold while they change the scene and resume
// it afterwards; otherwise the helpers would become part of the user's undo step.
TEST_F(HairFarmBridge, MakesNoUndoRecordsWhileTheUserHolds) {
    ASSERT_TRUE(ip->AddModifier(hairNode, new LumoHairFarmMod));
    ip->AssignCurRenderer(&lumo);
    const std::size_t nodes = ip->SceneNodes().size();
    theHold.Begin();
    const long before = theHold.RecordsMade();
    TimeValue t = 0;
    BroadcastNotification(NOTIFY_PRE_RENDER, &t);
    EXPECT_EQ(hairNode->NumberOfChildren(), 3);
    EXPECT_EQ(theHold.RecordsMade(), before) << "three helpers made, with materials, unrecorded";
    EXPECT_EQ(theHold.Holding(), 1) << "resumed after the handler";
    BroadcastNotification(NOTIFY_POST_RENDER, &t);
    EXPECT_EQ(theHold.RecordsMade(), before);
    EXPECT_EQ(theHold.Holding(), 1);
    // The accepted step holds nothing of the render's, so undoing it must leave the node count,
    // the children and the material as they were.
    theHold.Accept("user edit");
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(ip->SceneNodes().size(), nodes);
    EXPECT_EQ(hairNode->NumberOfChildren(), 0);
    EXPECT_EQ(hairNode->GetMtl(), nodeMtl);
}

// Reads hair object 1 through a transform that lifts it by 100, then compares the buffer with
// direct queries to the interface.
TEST_F(HairFarmBridge, ReadsSegmentsIntoPointsWidthsAndPerChannelCoordinates) {
    HairBuffer b;
    ASSERT_TRUE(readHairFarmHair(iface(), 1, 1, b, Matrix3::Translation({0, 0, 100})));
    EXPECT_EQ(b.strandTotal, 6);
    // Strands of equal length share a single entry in counts, so six strands of 5 points give {5}
    // and not six fives.
    EXPECT_EQ(b.counts, (std::vector<int>{5})) << "4 segments: 5 points";
    EXPECT_EQ(b.channelCount(), 2);
    HairFarmSegment last{};
    // Segment 3 is the last of four, and its end is the tip, stored as point 4. The raw record is
    // in object space, hence the 100 added to z below.
    iface()->getSegment(1, 0, 3, &last);
    EXPECT_EQ(b.points[4], Point3(last.end[0], last.end[1], last.end[2] + 100));
    EXPECT_FLOAT_EQ(b.widths[4], last.endThickness);
    EXPECT_FLOAT_EQ(b.uvws[1][4].z, iface()->getStrandW(1, 0, 3, 1.0f, 1));
    EXPECT_EQ(b.uvws[0][0], Point3(0.5f, 0.5f, 0)) << "channel 0 as the host numbers it";
    // The last argument is the channel. With two channels the valid ones are 0 and 1, so 2 is just
    // past the end and must answer zeros.
    EXPECT_EQ(b.uvwAt(0, 0, 0, 2), Point3()) << "a channel equal to the count";
    EXPECT_TRUE(b.materialIds.empty());
    EXPECT_EQ(b.wFlag, 1);

    // A strand whose segment queries fail reads as zeros, not as the strand before it.
    hf->silentStrand = 2;
    HairBuffer silent;
    // Only strand 2 is silent; strand 1 is checked as well, to show that the zeros aren't simply
    // what every strand reads.
    readHairFarmHair(iface(), 0, 0, silent, Matrix3());
    EXPECT_EQ(silent.points[std::size_t(silent.firstPoint(2))], Point3());
    EXPECT_NE(silent.points[std::size_t(silent.firstPoint(1))], Point3());
    EXPECT_FALSE(readHairFarmHair(nullptr, 0, 0, silent, Matrix3()));
}

// The node moves, but the second transform stays the identity until a velocity channel is present
// in the frame data.
TEST_F(HairFarmBridge, StaticInstanceTakesTheSecondTransformForVelocityChannelsOnly) {
    hairNode->SetNodeTM(0, Matrix3());
    hairNode->SetNodeTM(160, Matrix3::Translation({160, 0, 0}));
    LumoCore core;
    LumoHairFarmGeom geom;
    geom.sourceNode = hairNode;
    // The cast also checks the kind of instance: with motion blur not switched on here, the
    // geometry must answer a static one.
    auto* inst =
        dynamic_cast<HairBridgeInstanceStatic*>(geom.newRenderInstance(hairNode, &core, 0));
    ASSERT_NE(inst, nullptr);
    core.beginFrame();
    inst->frameBegin(0, &core);
    EXPECT_EQ(inst->secondTM, Matrix3());
    EXPECT_EQ(inst->compileGeometry(&core), 1);
    core.endFrame();
    inst->frameEnd(&core);
    EXPECT_EQ(inst->primitive(), nullptr) << "freed at the end of the frame";
    NamedRenderChannel velocity(113, "velocity");
    core.beginFrame();
    core.frameData().channels.assign(1, &velocity);
    inst->frameBegin(0, &core);
    // The node goes from x = 0 at time 0 to x = 160 at time 160, one unit per tick, so x = 8 is
    // its place 8 ticks after the frame's time.
    EXPECT_EQ(inst->secondTM.GetTrans(), Point3(8, 0, 0));
    core.endFrame();
    inst->renderEnd(&core);
    geom.deleteRenderInstance(inst);
}

// Checks the module's exported class list, whose indices follow the order given to
// LUMO_PLUGIN_CLASSES. The geometry class is not public, as users add the modifier and it makes
// the geometry itself.
TEST(HairFarmBridgeClasses, RegistersTwoClasses) {
    EXPECT_EQ(LibNumberClasses(), 2);
    EXPECT_STREQ(LibClassDesc(0)->ClassName(), "LumoHairFarmMod");
    EXPECT_EQ(LibClassDesc(0)->ClassID(), Class_ID(0x4c0905af, 0x688b5af8));
    EXPECT_EQ(LibClassDesc(1)->ClassID(), Class_ID(0x0aa12182, 0x108e2990));
    EXPECT_EQ(LibClassDesc(1)->IsPublic(), 0);
    EXPECT_STREQ(LibClassDesc(0)->GetParamBlockDesc(0)->int_name, "LumoHairFarm parameters");
}

}  // namespace
}  // namespace LumoUtils
