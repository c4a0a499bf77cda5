// The stereo rig: replacing its cameras (and each refusal), the tools' packets reaching the
// cameras, the mean roll, the system's nodes under delete and clone, the validator and the
// rollout's "replace" button, and the scripting function.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include <host/camera.h>
#include <host/graphics_window.h>
#include <host/hold.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/lights.h>
#include <host/mouse_create.h>
#include <host/target.h>

#include "plugin_entry.h"
#include "stereo_rig.h"

namespace LumoStereoRig {
namespace {

// Runs the rig against the host's scene and checks positions, parameters and node counts after
// each step. StereoRig starts with a controller and a master that have no centre yet, and its
// rig() puts two cameras around the origin. RigCreation has no such start: it feeds mouse events
// to the create mode and looks at what is left in the scene. Expected places are mostly plain
// means of two camera positions, so they can be worked out by hand.
constexpr float kPi = std::numbers::pi_v<float>;

void expectNear(const Point3& a, const Point3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Holds one controller with its master for each test. A test that builds its rig without rig()
// must set rigged itself, because TearDown deletes the controller when the flag is false, and a
// controller in a rig already belongs to the centre node.
class StereoRig : public ::testing::Test {
  protected:
    // The classes are registered before the scene is reset and before the first controller is
    // made, because making one needs the host's own classes.
    void SetUp() override {
        host::registerBuiltinClasses();
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        ip()->ResetScene();
        master = new RigMaster;
        slave = new SlaveControl;
        slave->ReplaceReference(1, master);
    }
    void TearDown() override {
        // A rig's controller goes with its centre node; one that never got a centre is ours.
        if (!rigged)
            slave->DeleteMe();
        ip()->ResetScene();
    }
    static Interface* ip() { return GetCOREInterface(); }
    // The object is a TargetCamera, but the node has no target until one is made or bound, so the
    // rig treats it as a free camera.
    static INode* camera(const char* name, const Point3& at) {
        INode* n = ip()->CreateObjectNode(new TargetCamera);
        n->SetName(name);
        n->SetNodeTM(0, Matrix3::Translation(at));
        return n;
    }
    // A rig on two new cameras at x = -10 and x = +10.
    INode* rig() {
        left = camera("left", {-10, 0, 0});
        right = camera("right", {10, 0, 0});
        INode* centre = nullptr;
        rigged = slave->replaceCameras(left, right, &centre);
        EXPECT_TRUE(rigged);
        return centre;
    }

    RigMaster* master = nullptr;
    SlaveControl* slave = nullptr;
    INode* left = nullptr;
    INode* right = nullptr;
    bool rigged = false;
};

// Each bad pair is tried twice, as a mere check and as a real replacement, and both must refuse
// it.
TEST_F(StereoRig, ReplaceRefusesEveryBadPairWithoutChange) {
    INode* a = camera("a", {});
    INode* b = camera("b", {});
    INode* lamp = ip()->CreateObjectNode(static_cast<Object*>(GetOmniLightDesc()->Create(FALSE)));
    INode* centre = rig();
    ASSERT_NE(centre, nullptr);
    struct Case {
        const char* what;
        INode* left;
        INode* right;
    } cases[] = {
        {"missing left", nullptr, b},       {"missing right", a, nullptr},
        {"the same camera", a, a},          {"the centre as left", centre, b},
        {"the centre as right", a, centre}, {"a camera and a light", a, lamp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker address that is never followed. If it is still there after the call, a refusal
        // has left the caller's output alone.
        INode* out = reinterpret_cast<INode*>(1);
        EXPECT_FALSE(slave->replaceCameras(c.left, c.right, nullptr));
        EXPECT_FALSE(slave->replaceCameras(c.left, c.right, &out));
        EXPECT_EQ(out, reinterpret_cast<INode*>(1));
        EXPECT_EQ(slave->pblock->GetINode(kLeftInUse), left);
    }
    EXPECT_TRUE(slave->replaceCameras(a, b, nullptr));
    EXPECT_EQ(slave->pblock->GetINode(kLeftInUse), left);  // a check changes nothing
}

// Follows one rig through two replacements, with the centre checked after each and again after a
// camera moves.
TEST_F(StereoRig, ReplaceBuildsTheCentreBetweenTheCameras) {
    INode* centre = rig();
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(slave->centreNode(), centre);
    EXPECT_EQ(centre->GetTMController(), slave);
    // The centre shows the left camera's object, not a copy of it.
    EXPECT_EQ(centre->GetObjectRef(), left->GetObjectRef());
    EXPECT_EQ(ip()->GetCurrentRenderer(), nullptr);
    EXPECT_EQ(slave->pblock->GetINode(kRightInUse), right);
    EXPECT_EQ(slave->pblock->GetInt(kMoveCameras), 0);
    EXPECT_EQ(slave->pblock->GetInt(kDeleteCameras), 0);  // it was on: it is used up
    expectNear(centre->GetNodeTM(0).GetTrans(), {0, 0, 0});
    // The centre follows its cameras, turning half as far as the one that turned.
    right->SetNodeTM(0, Matrix3::RotateZ(kPi / 2) * Matrix3::Translation({10, 4, 2}));
    // The left camera is still at (-10, 0, 0) and the right one is now at (10, 4, 2), so the mean
    // is (0, 2, 1). One camera turned by 90 degrees and the other by 0, so the centre turns by 45
    // and its x axis is about (0.707, 0.707, 0).
    Matrix3 tm = centre->GetNodeTM(0);
    expectNear(tm.GetTrans(), {0, 2, 1});
    expectNear(tm.GetRow(0), {std::cos(kPi / 4), std::sin(kPi / 4), 0});
    EXPECT_EQ(theHold.UndoLabel(theHold.NumUndoEntries() - 1), std::string("Replace Cams"));

    // A second pair replaces the first; with delete_cameras the old cameras go.
    INode* a = camera("a", {0, -30, 0});
    INode* b = camera("b", {0, 30, 0});
    // The block's pick is filled although the cameras are passed as arguments, so that the check
    // below can show that a replacement clears it.
    slave->pblock->SetValue(kNewLeft, 0, a);
    slave->pblock->SetValue(kDeleteCameras, 0, 1);
    INode* again = nullptr;
    ASSERT_TRUE(slave->replaceCameras(a, b, &again));
    // The centre node is kept through a replacement; only what it follows changes.
    EXPECT_EQ(again, centre);
    // The old cameras are looked up by name because the fixture's left and right pointers must not
    // be used once the nodes are gone.
    EXPECT_EQ(ip()->GetINodeByName("left"), nullptr);
    EXPECT_EQ(ip()->GetINodeByName("right"), nullptr);
    EXPECT_EQ(slave->pblock->GetInt(kDeleteCameras), 0);
    EXPECT_EQ(slave->pblock->GetINode(kNewLeft), nullptr);
    expectNear(centre->GetNodeTM(0).GetTrans(), {0, 0, 0});
    // With the cameras at y = -30 and y = 50, the centre moves to y = 10.
    b->SetNodeTM(0, Matrix3::Translation({0, 50, 0}));
    expectNear(centre->GetNodeTM(0).GetTrans(), {0, 10, 0});
}

// Covers the refusals for mixed or shared targets, then the aim and roll of a targeted rig, and
// last the way back to free cameras.
TEST_F(StereoRig, TargetedCamerasAimTheCentreBetweenTheirTargetsWithTheMeanRoll) {
    INode* a = camera("a", {-10, 0, 0});
    INode* b = camera("b", {10, 0, 0});
    INode* free = camera("free", {0, 0, 0});
    INode* aim = host::CreateTargetFor(ip(), a, {-10, 50, 0});
    ASSERT_NE(aim, nullptr);
    // A targeted camera pairs only with another targeted camera, of a target of its own.
    EXPECT_FALSE(slave->replaceCameras(a, free, nullptr));
    ASSERT_TRUE(ip()->BindToTarget(b, aim));
    EXPECT_FALSE(slave->replaceCameras(a, b, nullptr));
    INode* bAim = host::CreateTargetFor(ip(), b, {10, 50, 0});
    ASSERT_NE(bAim, nullptr);

    // Cameras bound to their targets roll through their look-at controllers.
    ASSERT_TRUE(ip()->BindToTarget(a, aim));
    ASSERT_TRUE(ip()->BindToTarget(b, bAim));
    // The two rolls differ so that a mean of 20 degrees cannot be mistaken for either camera's own
    // roll.
    float rolls[2] = {kPi / 18, kPi / 6};  // 10 and 30 degrees
    for (int i = 0; i < 2; ++i) {
        Control* rollOf = (i ? b : a)->GetTMController()->GetRollController();
        ASSERT_NE(rollOf, nullptr);
        rollOf->SetValue(0, &rolls[i]);
    }
    INode* centre = nullptr;
    ASSERT_TRUE(slave->replaceCameras(a, b, &centre));
    // This rig was not made by rig(), so the flag is set here; without it TearDown would delete a
    // controller that the centre owns.
    rigged = true;
    left = a;
    right = b;
    EXPECT_EQ(centre->GetTMController(), slave);
    INode* target = centre->GetTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(std::string(target->GetName()), std::string(centre->GetName()) + ".Target");
    EXPECT_TRUE(target->IsTarget());
    // The cameras' targets stand at (-10, 50, 0) and (10, 50, 0), and the mean of the two is (0,
    // 50, 0).
    expectNear(target->GetNodeTM(0).GetTrans(), {0, 50, 0});
    // The centre's target follows the cameras' targets; the centre looks at it.
    bAim->SetNodeTM(0, Matrix3::Translation({10, 70, 20}));
    expectNear(target->GetNodeTM(0).GetTrans(), {0, 60, 10});
    // A camera looks along its negative z axis, which is row 2 of its matrix with the sign turned.
    // The centre is at the origin, so the view direction is simply the target's position (0, 60,
    // 10) brought to length 1.
    const Point3 view = -centre->GetNodeTM(0).GetRow(2).Normalize();
    expectNear(view, Point3(0, 60, 10).Normalize());
    float roll = 0;
    Interval valid = FOREVER;
    // Asked through the rig's controller, so this also shows that it hands out the roll controller
    // of the look-at inside it.
    slave->GetRollController()->GetValue(0, &roll, valid);
    EXPECT_NEAR(roll, kPi / 9, 1e-5f);  // 20 degrees

    // Two free cameras make the centre free again: its target goes.
    INode* c = camera("c", {0, -30, 0});
    INode* d = camera("d", {0, 30, 0});
    ASSERT_TRUE(slave->replaceCameras(c, d, &centre));
    EXPECT_EQ(centre->GetTarget(), nullptr);
    EXPECT_EQ(ip()->GetINodeByName((std::string(centre->GetName()) + ".Target").c_str()), nullptr);
}

// The steps build on each other: each expected position starts from where the packet before it
// left the cameras.
TEST_F(StereoRig, ToolPacketsReachBothCamerasOnlyWhenAsked) {
    INode* centre = rig();
    SetXFormPacket move({0, 0, 5}, Matrix3(), Matrix3());
    // move_cameras is off after a replacement: the centre's constraint keeps it put.
    centre->GetTMController()->SetValue(0, &move);
    expectNear(left->GetNodeTM(0).GetTrans(), {-10, 0, 0});
    // With the flag on, the same packet now lifts both cameras by 5, and the centre rises with
    // them because it follows their mean.
    slave->pblock->SetValue(kMoveCameras, 0, 1);
    centre->GetTMController()->SetValue(0, &move);
    expectNear(left->GetNodeTM(0).GetTrans(), {-10, 0, 5});
    expectNear(right->GetNodeTM(0).GetTrans(), {10, 0, 5});
    expectNear(centre->GetNodeTM(0).GetTrans(), {0, 0, 5});
    // A rotation about the centre, even one asked about each node's own origin, swings the
    // cameras round the rig's centre.
    Matrix3 axis = Matrix3::Translation({0, 0, 5});
    // The quaternion holds the sine and cosine of half the angle, so 45 degrees here means a turn
    // of 90 about z. The left camera, at (-10, 0) from the centre, lands at (0, -10), and the
    // right one at (0, 10).
    SetXFormPacket turn(host::Quat{0, 0, std::sin(kPi / 4), std::cos(kPi / 4)}, TRUE, Matrix3(),
                        axis);
    centre->GetTMController()->SetValue(0, &turn);
    expectNear(left->GetNodeTM(0).GetTrans(), {0, -10, 5});
    expectNear(right->GetNodeTM(0).GetTrans(), {0, 10, 5});
    // Scale is not passed on.
    SetXFormPacket scale;
    scale.command = XFORM_SCALE;
    scale.p = {2, 2, 2};
    centre->GetTMController()->SetValue(0, &scale);
    // The x axis points along y from the turn before and still has length 1; a scale by 2 passed
    // on would have made it 2.
    expectNear(right->GetNodeTM(0).GetRow(0), {0, 1, 0});
    // A selected camera moves by the tool itself: the centre passes nothing.
    ip()->SelectNode(left);
    // The 0 adds the centre to the selection instead of replacing it, so camera and centre are
    // selected together.
    ip()->SelectNode(centre, 0);
    centre->GetTMController()->SetValue(0, &move);
    expectNear(right->GetNodeTM(0).GetTrans(), {0, 10, 5});
}

// Needs no rig: the constraint is tested alone on two constant controllers.
TEST_F(StereoRig, FloatConstraintGivesTheMeanRoll) {
    auto* a = CreateValueControl(CTRL_FLOAT_CLASS_ID);
    auto* b = CreateValueControl(CTRL_FLOAT_CLASS_ID);
    float ten = 10, thirty = 30;
    a->SetValue(0, &ten);
    b->SetValue(0, &thirty);
    auto* roll = new FloatConstraint;
    roll->ReplaceReference(0, a);
    roll->ReplaceReference(1, b);
    float v = 0;
    Interval valid = FOREVER;
    roll->GetValue(0, &v, valid, CTRL_ABSOLUTE);
    EXPECT_FLOAT_EQ(v, 20);
    EXPECT_EQ(valid, FOREVER);
    v = 5;
    // In relative mode the mean is added to the value passed in: 5 + 20 = 25.
    roll->GetValue(0, &v, valid, CTRL_RELATIVE);
    EXPECT_FLOAT_EQ(v, 25);
    // A missing roll counts as 0 and the sum is still halved, so 30 alone gives 15, not 30.
    roll->ReplaceReference(0, nullptr);
    roll->GetValue(0, &v, valid, CTRL_ABSOLUTE);
    EXPECT_FLOAT_EQ(v, 15);
    roll->DeleteMe();
}

// The delete_cameras flag decides whether the cameras belong to the system, for cloning as well as
// for deleting, so it is switched before each step.
TEST_F(StereoRig, SystemNodesGoTogetherUnderDeleteAndClone) {
    INode* centre = rig();
    slave->pblock->SetValue(kDeleteCameras, 0, 1);
    INodeTab nodes;
    // The centre is put in the list beforehand to show that the master does not add it a second
    // time.
    nodes.Append(centre);
    master->GetSystemNodes(nodes, kSNCDelete);
    EXPECT_EQ(nodes.Count(), 3);  // the centre once, then the cameras (delete_cameras is on)
    slave->pblock->SetValue(kDeleteCameras, 0, 0);
    INodeTab alone;
    master->GetSystemNodes(alone, kSNCClone);
    EXPECT_EQ(alone.Count(), 1);

    // Cloning with delete_cameras off: the centre alone, on the same cameras.
    INodeTab picked, clones;
    picked.Append(centre);
    Point3 offset(0, 0, 0);
    ASSERT_TRUE(ip()->CloneNodes(picked, offset, true, NODE_COPY, nullptr, &clones));
    EXPECT_EQ(clones.Count(), 1);
    // This clone follows the same cameras as the original. They must outlive it, because the next
    // round clones them.
    ip()->DeleteNode(clones[0]);
    // With it on, the cameras are cloned too, and the clone's centre follows the clones.
    slave->pblock->SetValue(kDeleteCameras, 0, 1);
    INodeTab clones2;
    offset = {0, 0, 100};
    ASSERT_TRUE(ip()->CloneNodes(picked, offset, true, NODE_COPY, nullptr, &clones2));
    ASSERT_EQ(clones2.Count(), 3);
    // The cloned cameras stand at x = -10 and x = 10, both at z = 100, so their centre is at (0,
    // 0, 100).
    expectNear(clones2[0]->GetNodeTM(0).GetTrans(), {0, 0, 100});
    EXPECT_NE(clones2[0]->GetTMController(), slave);
    // Deleting the centre takes both cameras; the clones stay.
    EXPECT_EQ(ip()->DeleteNode(centre), 3);
    EXPECT_EQ(ip()->GetINodeByName("left"), nullptr);
    EXPECT_NE(ip()->GetINodeByName("left001"), nullptr);
}

// Shows first that the block refuses a bad pick and stays empty, then that the button follows the
// pair as it is filled and used up.
TEST_F(StereoRig, ValidatorAndReplaceButtonFollowThePickedPair) {
    INode* centre = rig();
    INode* a = camera("a", {});
    INode* b = camera("b", {});
    INode* lamp = ip()->CreateObjectNode(static_cast<Object*>(GetOmniLightDesc()->Create(FALSE)));
    IParamBlock2* pb = slave->pblock;
    EXPECT_FALSE(pb->SetValue(kNewLeft, 0, lamp));
    EXPECT_FALSE(pb->SetValue(kNewLeft, 0, centre));
    EXPECT_EQ(pb->GetINode(kNewLeft), nullptr);

    slave->BeginEditParams(ip(), 0, nullptr);
    ASSERT_FALSE(ip()->RollupPages().empty());
    // The rollout just opened by BeginEditParams is the last page in the list.
    HWND page = ip()->RollupPages().back().window;
    HWND replace = GetDlgItem(page, kReplaceButton);
    ASSERT_NE(replace, nullptr);
    EXPECT_FALSE(IsWindowEnabled(replace));
    // One camera is not a pair, so the button stays off until the second pick.
    EXPECT_TRUE(pb->SetValue(kNewLeft, 0, a));
    EXPECT_FALSE(IsWindowEnabled(replace));
    EXPECT_TRUE(pb->SetValue(kNewRight, 0, b));
    EXPECT_TRUE(IsWindowEnabled(replace));
    // SendMessage returns only when the click has been handled, so the results can be checked on
    // the next line.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(kReplaceButton, BN_CLICKED), 0);
    EXPECT_EQ(pb->GetINode(kLeftInUse), a);
    // The replacement has used up the picked pair, which leaves nothing for the button to do.
    EXPECT_FALSE(IsWindowEnabled(replace));
    slave->EndEditParams(ip(), 0, nullptr);
}

// The outcome is read from the returned node, since a refused pair and a good one both answer
// FPS_OK; just an unknown function number gives another status.
TEST_F(StereoRig, ScriptFunctionReturnsTheCentreOrNone) {
    INode* centre = rig();
    auto* fp = static_cast<FPInterface*>(slave->GetInterface(kRigInterfaceID));
    ASSERT_NE(fp, nullptr);
    EXPECT_STREQ(fp->GetDesc()->internal_name, "interface_name");
    INode* a = camera("a", {});
    FPParams bad;
    // The same camera on both sides is one of the refused pairs.
    bad.params = {FPValue::Node(a), FPValue::Node(a)};
    FPValue result;
    EXPECT_EQ(fp->Invoke(0, 0, result, &bad), FPS_OK);
    EXPECT_EQ(result.type, TYPE_INODE);
    EXPECT_EQ(result.n, nullptr);
    FPParams good;
    good.params = {FPValue::Node(a), FPValue::Node(camera("b", {}))};
    EXPECT_EQ(fp->Invoke(0, 0, result, &good), FPS_OK);
    EXPECT_EQ(result.n, centre);
    EXPECT_EQ(fp->Invoke(1, 0, result, &good), FPS_NO_SUCH_FUNCTION);
    // The master comes back as a void pointer, so the expected address is first cast to the
    // ReferenceTarget base, the type a caller would cast it back to.
    EXPECT_EQ(slave->GetInterface(I_MASTER),
              static_cast<void*>(static_cast<ReferenceTarget*>(master)));
}

}  // namespace
}  // namespace LumoStereoRig

namespace LumoStereoRig {
namespace {

// Makes no controller or master in advance, because the create mode makes its own.
class RigCreation : public ::testing::Test {
  protected:
    void SetUp() override {
        host::registerBuiltinClasses();
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        GetCOREInterface()->ResetScene();
    }
    void TearDown() override { GetCOREInterface()->ResetScene(); }
    // Gives the pixel under a world point, rounded to whole numbers as mouse positions are, so
    // events can be written in world coordinates.
    static IPoint2 at(ViewExp& view, const Point3& world) {
        Point3 s = view.getGW()->screenOf(world);
        return {int(std::lround(s.x)), int(std::lround(s.y))};
    }
};

TEST_F(RigCreation, TwoClicksMakeTheRigAndTheDragSpreadsTheCameras) {
    Interface* ip = GetCOREInterface();
    ViewExp view(10.0f, 640);
    // The count taken before the creation is also the index of the entry it adds, which the label
    // check below relies on.
    const int undo = theHold.NumUndoEntries();
    host::createByCommandMode(ip, GetRigMasterDesc(), &view,
                              {{MOUSE_POINT, at(view, {0, 0, 0}), 0},
                               {MOUSE_MOVE, at(view, {0, 3, 0}), 0},
                               {MOUSE_POINT, at(view, {0, 3, 0}), 0}});
    // The centre and two cameras are the whole scene; no helper node may stay behind.
    ASSERT_EQ(ip->SceneNodes().size(), 3u);
    INode* centre = ip->GetSelNode(0);
    ASSERT_NE(centre, nullptr);
    auto* slave = dynamic_cast<SlaveControl*>(centre->GetTMController());
    ASSERT_NE(slave, nullptr);
    INode* left = slave->pblock->GetINode(kLeftInUse);
    INode* right = slave->pblock->GetINode(kRightInUse);
    ASSERT_TRUE(left && right);
    // The drag went 3 units along y, and that length becomes the distance to either side along x.
    expectNear(left->GetNodeTM(0).GetTrans(), {-3, 0, 0}, 1e-3f);
    expectNear(right->GetNodeTM(0).GetTrans(), {3, 0, 0}, 1e-3f);
    expectNear(centre->GetNodeTM(0).GetTrans(), {0, 0, 0}, 1e-3f);
    EXPECT_EQ(left->GetObjectRef(), centre->GetObjectRef());
    EXPECT_EQ(theHold.NumUndoEntries(), undo + 1);
    EXPECT_STREQ(theHold.UndoLabel(undo), "Create Rig");
    // Each viewport that the mouse callback took has been given back.
    EXPECT_EQ(ip->OpenViewports(), 0);
    EXPECT_EQ(ip->GetCommandMode(), nullptr);
    // A new rig's cameras go with its centre.
    EXPECT_EQ(ip->DeleteNode(centre), 3);
}

// The events stop after the drag, before the second click could accept the rig, so the nodes made
// by the first click must be gone.
TEST_F(RigCreation, AbortLeavesNothing) {
    Interface* ip = GetCOREInterface();
    ViewExp view(10.0f, 640);
    host::createByCommandMode(
        ip, GetRigMasterDesc(), &view,
        {{MOUSE_POINT, at(view, {0, 0, 0}), 0}, {MOUSE_MOVE, at(view, {0, 3, 0}), 0}});
    EXPECT_TRUE(ip->SceneNodes().empty());
    EXPECT_EQ(ip->OpenViewports(), 0);
    // No click at all: nothing either.
    host::createByCommandMode(ip, GetRigMasterDesc(), &view, {});
    EXPECT_TRUE(ip->SceneNodes().empty());
}

}  // namespace
}  // namespace LumoStereoRig
