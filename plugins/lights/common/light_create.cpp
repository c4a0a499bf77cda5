/*
 * Turns viewport clicks into light nodes. start() makes an object that has no node yet and opens
 * its rollouts; firstClick() gives it a node and, if wanted, a target; proc() then moves the
 * target with the mouse until a second click finishes the light or a cancel starts over. The mode
 * owns object_ only while light_ is null. A hold is open from the first click to the finished
 * light, so that the creation can be undone as one step.
 */
#include "light_create.h"

#include <cstdlib>

#include <host/graphics_window.h>
#include <host/hold.h>
#include <host/inode.h>
#include <host/lights.h>
#include <host/target.h>

namespace LumoUtils {

namespace {

// What the host's selection-changing modes answer for ChangeFGProc.
ChangeForegroundCallback* const kSelectionChangingMode =
    reinterpret_cast<ChangeForegroundCallback*>(1);
// Closer than this to the first click, the second one makes no target.
constexpr int kMinDragPixels = 2;

}  // namespace

BOOL LightCreateMode::ChangeFG(CommandMode* old) {
    return old && old->ChangeFGProc() != kSelectionChangingMode ? TRUE : FALSE;
}

void LightCreateMode::start() {
    ip_ = GetCOREInterface();
    // Drops an object left without a node before its pointer is overwritten; otherwise it would
    // leak.
    forgetObject();
    object_ = newLight();
    targeted_ = object_ && wantsTarget(object_);
    if (object_)
        object_->BeginEditParams(ip_, BEGIN_EDIT_CREATE, nullptr);
}

void LightCreateMode::closeRollouts(ULONG flags) {
    if (object_)
        object_->EndEditParams(ip_, flags, nullptr);
}

// An object no node took is the mode's to delete.
void LightCreateMode::forgetObject() {
    if (object_ && !light_)
        object_->DeleteThis();
    object_ = nullptr;
    light_ = target_ = nullptr;
}

// The rollouts must close while the object they edit still exists, so this comes before
// forgetObject().
void LightCreateMode::ExitMode() {
    closeRollouts(END_EDIT_REMOVEUI);
    forgetObject();
    holdBegun_ = false;
}

void LightCreateMode::abortAndRestart() {
    closeRollouts(0);
    // What this creation made goes with its hold; the light's node takes the object along.
    if (target_)
        ip_->DeleteNode(target_, FALSE, TRUE);
    if (light_)
        ip_->DeleteNode(light_, FALSE, TRUE);
    else if (object_)
        object_->DeleteThis();
    // All pointers are cleared before start(), whose forgetObject() would otherwise delete the
    // object a second time.
    light_ = target_ = nullptr;
    if (holdBegun_)
        theHold.Cancel();
    holdBegun_ = false;
    object_ = nullptr;
    ip_->RedrawViews(ip_->GetTime());
    start();
}

int LightCreateMode::firstClick(ViewExp* vpt, IPoint2 m) {
    // Kept for the second click, which is measured against it to tell a drag from a plain click.
    first_ = m;
    IPoint2 snapped;
    // A click that only activates the viewport, or a construction plane seen edge-on, makes
    // nothing.
    if (ip_->SetActiveViewport(nullptr) || vpt->IsCPEdgeOnInView())
        return FALSE;
    const Point3 at = vpt->SnapPoint(m, snapped, nullptr, SNAP_IN_PLANE);
    // A finished light stays in light_ so that its rollouts remain open for editing. Clearing
    // object_ here leaves that object to its node.
    if (light_) {
        // The light of the click before is done: a new one starts.
        closeRollouts(0);
        light_ = target_ = nullptr;
        object_ = nullptr;
        start();
    }
    if (!object_)
        return FALSE;
    // If a hold is already open, none is begun, and holdBegun_ stays false so that a cancel leaves
    // the other one alone.
    if (!theHold.Holding()) {
        theHold.Begin();
        holdBegun_ = true;
    }
    light_ = ip_->CreateObjectNode(object_);
    ip_->SelectNode(light_);
    light_->SetWireColor(GetUIColorWire(COLOR_LIGHT_OBJ));
    const Matrix3 place = Matrix3::Translation(at);
    ip_->SetNodeTMRelConstPlane(light_, place);
    // The target starts on the light itself; the mouse moves that follow pull it away.
    if (targeted_) {
        target_ = host::CreateTargetFor(ip_, light_, at);
        if (target_)
            ip_->SetNodeTMRelConstPlane(target_, place);
    }
    object_->Enable(1);
    if (target_)
        ip_->SelectNode(target_, 0);
    ip_->RedrawViews(ip_->GetTime());
    // TRUE keeps the click sequence going for the target. A free light is complete at this point
    // and ends it with FALSE.
    if (target_)
        return TRUE;
    // Runs before the hold is accepted, so that changes made by a derived mode belong to the same
    // undo step.
    placed(light_);
    theHold.Accept(holdName_);
    holdBegun_ = false;
    return FALSE;
}

int LightCreateMode::proc(HWND window, int msg, int point, int, IPoint2 m) {
    ViewExp* vpt = ip_ ? ip_->GetViewport(window) : nullptr;
    if (!vpt)
        return FALSE;
    int answer = TRUE;
    IPoint2 snapped;
    switch (msg) {
        case MOUSE_POINT:
            if (point == 0) {
                // Both axes must stay under the limit: a move of (1, 1) pixels cancels the light,
                // while (5, 0) is a drag.
                answer = firstClick(vpt, m);
            } else if (std::abs(m.x - first_.x) < kMinDragPixels &&
                       std::abs(m.y - first_.y) < kMinDragPixels) {
                abortAndRestart();
                answer = FALSE;
            } else {
                if (target_)
                    ip_->SetNodeTMRelConstPlane(
                        target_, Matrix3::Translation(vpt->SnapPoint(m, snapped, nullptr, 1)));
                ip_->RedrawViews(ip_->GetTime());
                placed(light_);
                theHold.Accept(holdName_);
                holdBegun_ = false;
                answer = FALSE;
            }
            break;
        case MOUSE_MOVE:
            if (target_) {
                ip_->SetNodeTMRelConstPlane(
                    target_, Matrix3::Translation(vpt->SnapPoint(m, snapped, nullptr, 1)));
                ip_->RedrawViews(ip_->GetTime());
            }
            break;
        case MOUSE_FREEMOVE:
            vpt->SnapPreview(m, snapped, nullptr, SNAP_IN_PLANE);
            break;
        case MOUSE_ABORT:
            abortAndRestart();
            answer = FALSE;
            break;
        default:
            break;
    }
    // Every case sets answer instead of returning, so that the viewport taken above is always
    // given back here.
    ip_->ReleaseViewport(vpt);
    return answer;
}

// The object must be set before the first click, or the creation aborts. The matrix is left as it
// came.
int LightCreateCallBack::proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3&) {
    if (!object)
        return CREATE_ABORT;
    if (vpt) {
        IPoint2 snapped;
        vpt->SnapPoint(m, snapped, nullptr, SNAP_IN_PLANE);
    }
    if (msg == MOUSE_POINT)
        return point == 0 ? CREATE_STOP : CREATE_CONTINUE;
    if (msg == MOUSE_ABORT)
        return CREATE_ABORT;
    return CREATE_CONTINUE;
}

}  // namespace LumoUtils
