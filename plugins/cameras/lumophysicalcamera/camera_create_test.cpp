// Creating cameras by clicks: the command mode (camera and target, the 2-pixel rule, undo,
// the macro recorder's line) and the object's own creation callback.
#include <cmath>

#include <gtest/gtest.h>
#include <windows.h>

#include <host/control.h>
#include <host/hold.h>
#include <host/macro_recorder.h>
#include <host/mouse_create.h>
#include <host/scripting.h>

#include "camera_create.h"
#include "lumo_camera.h"
#include "plugin_entry.h"
#include "resource.h"

namespace {

// Every test works on the process-wide scene, hold and macro recorder, so the fixture empties them
// before and after each one. Tests then drive the creation with mouse events in pixels, worked out
// from world points through `view`.
class CameraCreation : public ::testing::Test {
  protected:
    void SetUp() override {
        // Attaching by hand gives the library a module handle for its resources. The creation mode
        // makes its camera with CreateInstance from class ids, so the descriptor is registered
        // before any click.
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        host::ClassDirectory::instance().add(GetLumoCameraDesc());
        ip->ResetScene();
        theHold.Reset();
    }
    void TearDown() override {
        ip->ResetScene();
        theHold.Reset();
        macroRecorder->SetOn(false);
        // The text is taken only to drop it, so that lines recorded by one test cannot satisfy a
        // search in the next.
        host::TakeListenerOutput();
    }
    // Rounds to the nearest pixel, because a plain cast would turn a projection of 319.9999 into
    // 319 and shift the snapped point.
    IPoint2 at(const Point3& world) {
        Point3 s = view.getGW()->screenOf(world);
        return {int(std::lround(s.x)), int(std::lround(s.y))};
    }
    int create(const std::vector<host::MouseEvent>& events) {
        return host::createByCommandMode(ip, GetLumoCameraDesc(), &view, events);
    }
    INode* node(const char* name) { return ip->GetINodeByName(name); }

    Interface* ip = GetCOREInterface();
    ViewExp view{10.0f, 640};
};

TEST_F(CameraCreation, TwoClicksMakeACameraAndItsTargetAsOneUndoStep) {
    // Both flags start set so that the check further down can tell clearing HIDE_CAMERAS alone
    // from clearing everything.
    ip->SetHideByCategoryFlags(HIDE_CAMERAS | HIDE_LIGHTS);
    macroRecorder->SetOn(true);
    // The first click opens the hold and makes both nodes at the origin, the move carries the
    // target to (5, 0, 0), and the second click leaves it at (0, 10, 0) and accepts the hold.
    create(
        {{MOUSE_POINT, at({0, 0, 0})}, {MOUSE_MOVE, at({5, 0, 0})}, {MOUSE_POINT, at({0, 10, 0})}});
    ASSERT_EQ(ip->SceneNodes().size(), 2u);
    INode* camera = node("LumoPhysicalCamera");
    INode* target = node("LumoPhysicalCamera.Target");
    ASSERT_TRUE(camera && target);
    EXPECT_EQ(camera->GetTarget(), target);
    EXPECT_TRUE(target->IsTarget());
    ASSERT_NE(camera->GetTMController(), nullptr);
    EXPECT_EQ(camera->GetTMController()->ClassID(), LOOKAT_CONTROL_CLASS_ID);
    // The camera looks at its target: its -Z towards (0, 10, 0).
    Point3 view = -camera->GetNodeTM(0).GetRow(2).Normalize();
    EXPECT_NEAR(view.y, 1, 1e-4);
    EXPECT_NEAR(Length(camera->GetNodeTM(0).GetTrans()), 0, 1e-4);
    EXPECT_NEAR(Length(target->GetNodeTM(0).GetTrans() - Point3(0, 10, 0)), 0, 1e-4);
    EXPECT_EQ(ip->GetSelNode(0), camera);
    EXPECT_EQ(camera->GetWireColor(), GetUIColorWire(COLOR_CAMERA_OBJ));
    EXPECT_EQ(ip->GetHideByCategoryFlags(), HIDE_LIGHTS) << "cameras are shown again";
    ASSERT_EQ(theHold.NumUndoEntries(), 1);
    EXPECT_STREQ(theHold.UndoLabel(0), "Create LumoPhysicalCamera");
    // createProc gets a viewport for each message and must release it on its way out; a count
    // above zero would mean a path that skipped the release.
    EXPECT_EQ(ip->OpenViewports(), 0);
    EXPECT_EQ(ip->GetCommandMode(), nullptr);
    EXPECT_EQ(cameraBeingCreated(), nullptr);
    // Leaving the mode writes the finished camera's line.
    std::string script = host::TakeListenerOutput();
    EXPECT_NE(script.find("\nLumoPhysicalCamera pos:[0,0,0] isSelected:on target:"),
              std::string::npos)
        << script;

    // A single undo has to remove camera and target together, since both were made inside the same
    // hold.
    EXPECT_TRUE(theHold.Undo());
    EXPECT_TRUE(ip->SceneNodes().empty());
}

TEST_F(CameraCreation, ClicksUnderTwoPixelsApartOrAnAbortLeaveNothing) {
    IPoint2 first = at({0, 0, 0});
    // The offsets are 0 and (1, 1), a distance of about 1.41, so both fall under the limit of 2
    // and secondClick gives up the creation.
    for (IPoint2 second : {first, IPoint2{first.x + 1, first.y + 1}}) {
        create({{MOUSE_POINT, first}, {MOUSE_MOVE, second}, {MOUSE_POINT, second}});
        EXPECT_TRUE(ip->SceneNodes().empty());
    }
    // No second click comes, so ExitMode finds the creation still between its clicks and cancels
    // the open hold, which removes both nodes.
    create({{MOUSE_POINT, first}, {MOUSE_MOVE, at({3, 0, 0})}});  // input ends mid-drag
    EXPECT_TRUE(ip->SceneNodes().empty());
    EXPECT_EQ(theHold.NumUndoEntries(), 0);
    create({{MOUSE_POINT, first}, {MOUSE_PROPCLICK, first}});  // right click
    EXPECT_TRUE(ip->SceneNodes().empty());
    EXPECT_EQ(ip->GetCommandMode(), nullptr);
    // Two pixels apart is a camera.
    create({{MOUSE_POINT, first}, {MOUSE_POINT, IPoint2{first.x + 2, first.y}}});
    // The distance is exactly 2 and the comparison is a strict less-than, so camera and target
    // stay.
    EXPECT_EQ(ip->SceneNodes().size(), 2u);
}

TEST_F(CameraCreation, AFreeCameraIsOneClickAndTheNextClickStartsAnother) {
    auto* desc = GetLumoCameraDesc();
    // The clicks below pass a null window, and createProc does nothing without a viewport, so the
    // view is made the active one first.
    ip->SetActiveViewExp(&view);
    desc->BeginCreate(ip);
    LumoCamera* ready = cameraBeingCreated();
    ASSERT_NE(ready, nullptr);
    // The kind of the camera being created is the creation's: its check box is off meanwhile.
    IParamMap2* basic = ready->pblock->GetMap(pc_map_basic);
    ASSERT_NE(basic, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(basic->GetHWnd(), IDC_TARGETED_LABEL)));
    // The mode read the type when it made this camera; firstClick reads it again, which is why a
    // change made in between still counts.
    ready->SetType(0);

    int numPoints = 0;
    MouseCallBack* proc = ip->GetCommandMode()->MouseProc(&numPoints);
    EXPECT_EQ(numPoints, 1000);
    EXPECT_EQ(ip->GetCommandMode()->ID(), 116608);
    // Without a target there is nothing to drag, so the hold is accepted at once and FALSE ends
    // the click sequence.
    EXPECT_EQ(proc->proc(nullptr, MOUSE_POINT, 0, 0, at({4, 4, 0})), FALSE);
    ASSERT_EQ(ip->SceneNodes().size(), 1u);
    INode* made = ip->SceneNodes()[0];
    EXPECT_EQ(made->GetTarget(), nullptr);
    EXPECT_EQ(theHold.NumUndoEntries(), 1);
    // A new camera (targeted, by default) for the next click; the first keeps its node.
    EXPECT_EQ(proc->proc(nullptr, MOUSE_POINT, 0, 0, at({8, 4, 0})), TRUE);
    // firstClick found a camera that already had its node and made a fresh one first: one free
    // camera plus a new camera and its target.
    EXPECT_EQ(ip->SceneNodes().size(), 3u);
    // Only the second camera's hold is still open, so the abort cannot touch the first, whose hold
    // was already accepted.
    proc->proc(nullptr, MOUSE_ABORT, 1, 0, at({8, 4, 0}));
    ASSERT_EQ(ip->SceneNodes().size(), 1u);
    EXPECT_EQ(ip->SceneNodes()[0], made);
    desc->EndCreate(ip);
    // The view belongs to the fixture and dies with it, so the host must not keep pointing at it.
    ip->SetActiveViewExp(nullptr);
}

TEST_F(CameraCreation, TheObjectsOwnCallbackPlacesItAtTheFirstClick) {
    host::Creation made =
        host::createByMouse(ip, GetLumoCameraDesc(), &view,
                            {{MOUSE_FREEMOVE, at({1, 1, 0})}, {MOUSE_POINT, at({2, 3, 0})}});
    ASSERT_NE(made.node, nullptr);
    EXPECT_NEAR(Length(made.node->GetNodeTM(0).GetTrans() - Point3(2, 3, 0)), 0, 1e-4);
    // Only the free move previews the snap; the click snaps its point without a preview and
    // answers CREATE_STOP.
    EXPECT_EQ(view.SnapPreviewCount(), 1);
    made = host::createByMouse(ip, GetLumoCameraDesc(), &view, {{MOUSE_ABORT, at({0, 0, 0})}});
    EXPECT_EQ(made.node, nullptr);
}

}  // namespace
