// Making suns by clicks. The class's own create mode makes a sun with its target: the first
// click places both, dragging moves the target, the second click (more than a pixel away)
// keeps them and offers a sky that follows the sun. The plain create callback serves the
// host's default creation, where one click makes a sun.
#include <cstdint>
#include <cstdlib>

#include <host/graphics_window.h>
#include <host/hold.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/mouse_create.h>
#include <host/target.h>

#include "lumo_sun.h"
#include "sky_offer.h"

namespace LumoUtils {

namespace {

constexpr int kSunCreateModeId = 116608;
// What a host mode that changes the selection answers from its ChangeFGProc.
ChangeForegroundCallback* selectionChangingFG() {
    return reinterpret_cast<ChangeForegroundCallback*>(std::uintptr_t(1));
}

class SunCreateCallBack : public CreateMouseCallBack {
  public:
    int proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3&) override {
        if (!sun)
            return CREATE_ABORT;
        if (vpt) {
            IPoint2 snapped;
            vpt->SnapPoint(m, snapped, nullptr, SNAP_IN_PLANE);
        }
        switch (msg) {
            case MOUSE_POINT:
                return point == 0 ? CREATE_STOP : CREATE_CONTINUE;
            case MOUSE_ABORT:
                return CREATE_ABORT;
            default:
                return CREATE_CONTINUE;
        }
    }
    LumoSun* sun = nullptr;
};

SunCreateCallBack createCallBack;

class SunCreationManager : public MouseCallBack {
  public:
    void begin(Interface* ip) {
        ip_ = ip;
        startObject();
    }
    // Leaving the mode: a sun still being made goes with it.
    void end() {
        if (sun_)
            sun_->EndEditParams(ip_, END_EDIT_REMOVEUI, nullptr);
        discard();
        ip_ = nullptr;
    }
    int proc(HWND window, int msg, int point, int flags, IPoint2 m) override;

  private:
    void startObject() {
        sun_ = new LumoSun;
        light_ = target_ = nullptr;
        placed_ = false;
        sun_->BeginEditParams(ip_, BEGIN_EDIT_CREATE, nullptr);
    }
    // The user gave up on this sun: what its hold made goes, and a fresh sun waits. A sun
    // already placed stays.
    void abortAndRestart() {
        if (sun_)
            sun_->EndEditParams(ip_, 0, nullptr);
        discard();
        ip_->RedrawViews(ip_->GetTime());
        startObject();
    }
    // Forgets the current sun; one not placed goes: cancelling its hold deletes the nodes
    // made in it, the sun with its node.
    void discard() {
        if (!placed_) {
            if (holding_)
                theHold.Cancel();
            else if (sun_)
                sun_->DeleteMe();
        }
        holding_ = false;
        sun_ = nullptr;
        light_ = target_ = nullptr;
        placed_ = false;
    }
    int click(ViewExp* vpt, int point, IPoint2 m);

    Interface* ip_ = nullptr;
    LumoSun* sun_ = nullptr;
    INode* light_ = nullptr;
    INode* target_ = nullptr;
    bool placed_ = false;   // the current sun has its node and target, kept
    bool holding_ = false;  // an undo hold is open for it
    IPoint2 first_;
};

SunCreationManager& manager() {
    static SunCreationManager m;
    return m;
}

class SunCreateMode : public CommandMode {
  public:
    int Class() override { return CREATE_COMMAND; }
    int ID() override { return kSunCreateModeId; }
    MouseCallBack* MouseProc(int* numPoints) override {
        *numPoints = 1000;
        return &manager();
    }
    ChangeForegroundCallback* ChangeFGProc() override { return nullptr; }
    BOOL ChangeFG(CommandMode* old) override {
        return old && old->ChangeFGProc() == selectionChangingFG() ? FALSE : TRUE;
    }
    void EnterMode() override {}
    void ExitMode() override {}
};

SunCreateMode& createMode() {
    static SunCreateMode mode;
    return mode;
}

int SunCreationManager::click(ViewExp* vpt, int point, IPoint2 m) {
    IPoint2 snapped;
    if (point == 0) {
        first_ = m;
        vpt->SnapPreview(m, snapped, nullptr, SNAP_IN_PLANE);
        if (ip_->SetActiveViewport(nullptr) || vpt->IsCPEdgeOnInView())
            return FALSE;
        if (placed_) {
            sun_->EndEditParams(ip_, 0, nullptr);
            startObject();
        }
        theHold.Begin();
        holding_ = true;
        light_ = ip_->CreateObjectNode(sun_);
        ip_->SelectNode(light_, 1);
        const Point3 at = vpt->SnapPoint(m, snapped, nullptr, SNAP_IN_PLANE);
        target_ = host::CreateTargetFor(ip_, light_, at, ip_->GetTime());
        ip_->SetNodeTMRelConstPlane(light_, Matrix3::Translation(at));
        if (target_)
            ip_->SetNodeTMRelConstPlane(target_, Matrix3::Translation(at));
        sun_->Enable(TRUE);
        if (target_)
            ip_->SelectNode(target_, 0);
        light_->SetWireColor(GetUIColorWire(COLOR_LIGHT_OBJ));
        return TRUE;
    }
    // The second click: a sun needs its target away from it.
    if (std::abs(m.x - first_.x) <= 1 && std::abs(m.y - first_.y) <= 1) {
        abortAndRestart();
        return FALSE;
    }
    if (target_)
        ip_->SetNodeTMRelConstPlane(
            target_, Matrix3::Translation(vpt->SnapPoint(m, snapped, nullptr, SNAP_IN_PLANE)));
    ip_->SelectNode(light_, 1);
    ip_->RedrawViews(ip_->GetTime());
    offerSkyForSun(ip_);
    theHold.Accept("Create LumoSun");
    holding_ = false;
    placed_ = true;
    return FALSE;
}

int SunCreationManager::proc(HWND window, int msg, int point, int, IPoint2 m) {
    ViewExp* vpt = ip_ ? ip_->GetViewport(window) : nullptr;
    if (!vpt)
        return FALSE;
    int answer = TRUE;
    IPoint2 snapped;
    switch (msg) {
        case MOUSE_POINT:
            answer = click(vpt, point, m);
            break;
        case MOUSE_MOVE:
            if (target_ && !placed_) {
                ip_->SetNodeTMRelConstPlane(target_, Matrix3::Translation(vpt->SnapPoint(
                                                         m, snapped, nullptr, SNAP_IN_PLANE)));
                ip_->RedrawViews(ip_->GetTime());
            }
            break;
        case MOUSE_ABORT:
            abortAndRestart();
            answer = FALSE;
            break;
        case MOUSE_FREEMOVE:
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            vpt->SnapPreview(m, snapped, nullptr, SNAP_IN_PLANE);
            break;
        default:
            break;
    }
    ip_->ReleaseViewport(vpt);
    return answer;
}

}  // namespace

int beginSunCreation(Interface* ip) {
    manager().begin(ip);
    ip->PushCommandMode(&createMode());
    return TRUE;
}

int endSunCreation(Interface* ip) {
    manager().end();
    ip->DeleteMode(&createMode());
    return TRUE;
}

CreateMouseCallBack* LumoSun::GetCreateMouseCallBack() {
    createCallBack.sun = this;
    return &createCallBack;
}

}  // namespace LumoUtils
