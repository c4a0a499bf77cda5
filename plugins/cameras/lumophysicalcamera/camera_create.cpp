// The first click makes the camera node (and a targeted camera's target node, bound to it)
// at the snapped point; the drag moves the target; the second click ends the creation, unless
// it is less than 2 pixels from the first, which gives up the whole creation. All of it is
// one undo step.
#include "camera_create.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <host/hold.h>
#include <host/interface.h>
#include <host/macro_recorder.h>
#include <host/mouse_create.h>
#include <host/target.h>

#include "lumo_camera.h"

namespace {

constexpr const char* kUndoLabel = "Create LumoPhysicalCamera";

std::string scriptPoint(const Point3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "[%g,%g,%g]", p.x, p.y, p.z);
    return text;
}

// The mode holds the camera it is creating and the nodes made so far as references: a node
// deleted by an undo clears its slot, and a camera that never got a node goes with the mode.
class LumoCameraCreateMode : public CommandMode, public MouseCallBack, public ReferenceMaker {
  public:
    void begin(Interface* ip) { ip_ = ip; }
    void end() { ip_ = nullptr; }
    LumoCamera* camera() const { return camera_; }

    int Class() override { return CREATE_COMMAND; }
    int ID() override { return 116608; }
    MouseCallBack* MouseProc(int* numPoints) override {
        *numPoints = 1000;
        return this;
    }
    ChangeForegroundCallback* ChangeFGProc() override { return CHANGE_FG_SELECTED; }
    BOOL ChangeFG(CommandMode* old) override {
        return old && old->ChangeFGProc() == CHANGE_FG_SELECTED ? FALSE : TRUE;
    }
    void EnterMode() override { createNewObject(); }
    void ExitMode() override {
        closeRollouts();
        // Left between the clicks: the half-made camera goes, and with it the open hold.
        if (placing_) {
            theHold.Cancel();
            placing_ = false;
        }
        // A finished camera's line goes to the listener; one still without a node is nobody's.
        if (cameraNode_)
            macroRecorder->EmitScript();
        else
            macroRecorder->Cancel();
        DeleteAllRefsFromMe();
        targeted_ = false;
    }

    int proc(HWND window, int msg, int point, int flags, IPoint2 m) override {
        return createProc(window, msg, point, flags, m);
    }
    int createProc(HWND window, int msg, int point, int flags, IPoint2 m);

    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    int NumRefs() override { return 3; }
    ReferenceTarget* GetReference(int i) override {
        switch (i) {
            case 0:
                return camera_;
            case 1:
                return cameraNode_;
            case 2:
                return targetNode_;
            default:
                return nullptr;
        }
    }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i == 0)
            camera_ = dynamic_cast<LumoCamera*>(target);
        else if (i == 1)
            cameraNode_ = dynamic_cast<INode*>(target);
        else if (i == 2)
            targetNode_ = dynamic_cast<INode*>(target);
    }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

  private:
    void createNewObject();
    void closeRollouts() {
        if (camera_ && ip_ && rolloutsOpen_)
            camera_->EndEditParams(ip_, END_EDIT_REMOVEUI, nullptr);
        rolloutsOpen_ = false;
    }
    void abortCreation();
    int firstClick(HWND window, ViewExp* vpt, IPoint2 m);
    int secondClick(ViewExp* vpt, IPoint2 m);
    Point3 snapped(ViewExp* vpt, IPoint2 m) {
        IPoint2 out;
        return vpt->SnapPoint(m, out, nullptr, SNAP_IN_3D);
    }
    void placeTarget(const Point3& at) {
        if (targetNode_)
            ip_->SetNodeTMRelConstPlane(targetNode_, Matrix3::Translation(at));
    }

    Interface* ip_ = nullptr;
    LumoCamera* camera_ = nullptr;
    bool targeted_ = false;
    bool rolloutsOpen_ = false;
    bool placing_ = false;  // between the clicks of a targeted camera, its hold open
    INode* cameraNode_ = nullptr;
    INode* targetNode_ = nullptr;
    IPoint2 firstMouse_;
    Matrix3 mat_;
};

LumoCameraCreateMode& createMode() {
    static LumoCameraCreateMode mode;
    return mode;
}

void LumoCameraCreateMode::createNewObject() {
    // The previous camera, finished or not, stays with its node (if any) and leaves the mode.
    DeleteAllRefsFromMe();
    ReplaceReference(
        0, dynamic_cast<LumoCamera*>(CreateInstance(CAMERA_CLASS_ID, LUMO_CAMERA_CLASS_ID)));
    if (!camera_)
        return;
    targeted_ = camera_->Type() == 1;
    macroRecorder->BeginCreate(GetLumoCameraDesc());
    if (ip_) {
        camera_->BeginEditParams(ip_, BEGIN_EDIT_CREATE, nullptr);
        rolloutsOpen_ = true;
    }
}

void LumoCameraCreateMode::abortCreation() {
    closeRollouts();
    macroRecorder->Cancel();
    // The hold made the nodes: cancelling it deletes them, and their slots here clear.
    theHold.Cancel();
    placing_ = false;
    ReplaceReference(1, nullptr);
    ReplaceReference(2, nullptr);
    if (ip_)
        ip_->RedrawViews(ip_->GetTime());
    createNewObject();
}

int LumoCameraCreateMode::firstClick(HWND window, ViewExp* vpt, IPoint2 m) {
    firstMouse_ = m;
    IPoint2 preview;
    vpt->SnapPreview(m, preview, nullptr, SNAP_IN_3D);
    if (ip_->SetActiveViewport(window) || vpt->IsCPEdgeOnInView())
        return FALSE;
    ip_->SetHideByCategoryFlags(ip_->GetHideByCategoryFlags() & ~HIDE_CAMERAS);
    if (cameraNode_) {
        closeRollouts();
        macroRecorder->EmitScript();
        createNewObject();
    }
    if (!camera_)
        return FALSE;
    // The kind is the camera's as it is placed (its check box is off during the creation).
    targeted_ = camera_->Type() == 1;
    theHold.Begin();
    ReplaceReference(1, ip_->CreateObjectNode(camera_));
    Point3 at = snapped(vpt, m);
    if (targeted_)
        ReplaceReference(2, host::CreateTargetFor(ip_, cameraNode_, at, ip_->GetTime()));
    mat_ = Matrix3::Translation(at);
    ip_->SetNodeTMRelConstPlane(cameraNode_, mat_);
    placeTarget(at);
    camera_->Enable(1);
    ip_->SelectNode(cameraNode_);
    cameraNode_->SetWireColor(GetUIColorWire(COLOR_CAMERA_OBJ));
    macroRecorder->SetProperty("pos", scriptPoint(at));
    if (targetNode_) {
        placing_ = true;
        return TRUE;
    }
    macroRecorder->SetProperty("isSelected", "on");
    theHold.Accept(kUndoLabel);
    return FALSE;
}

int LumoCameraCreateMode::secondClick(ViewExp* vpt, IPoint2 m) {
    double dx = m.x - firstMouse_.x, dy = m.y - firstMouse_.y;
    if (std::sqrt(dx * dx + dy * dy) < 2) {
        abortCreation();
        return FALSE;
    }
    Point3 at = snapped(vpt, m);
    placeTarget(at);
    ip_->SelectNode(cameraNode_);
    macroRecorder->SetProperty("isSelected", "on");
    macroRecorder->SetProperty(
        "target",
        "(Targetobject transform:(matrix3 [1,0,0] [0,1,0] [0,0,1] " + scriptPoint(at) + "))");
    placing_ = false;
    theHold.Accept(kUndoLabel);
    return FALSE;
}

int LumoCameraCreateMode::createProc(HWND window, int msg, int point, int, IPoint2 m) {
    ViewExp* vpt = ip_ ? ip_->GetViewport(window) : nullptr;
    if (!vpt)
        return FALSE;
    int result = TRUE;
    switch (msg) {
        case MOUSE_ABORT:
            abortCreation();
            result = FALSE;
            break;
        case MOUSE_POINT:
            if (point == 0)
                result = firstClick(window, vpt, m);
            else if (cameraNode_)
                result = secondClick(vpt, m);
            else
                result = FALSE;
            break;
        case MOUSE_MOVE:
            if (point > 0 && targetNode_) {
                placeTarget(snapped(vpt, m));
                ip_->RedrawViews(ip_->GetTime());
            }
            break;
        case MOUSE_FREEMOVE: {
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            IPoint2 preview;
            vpt->SnapPreview(m, preview, nullptr, SNAP_IN_3D);
            break;
        }
        case MOUSE_PROPCLICK:
            // A right click leaves the mode as the host's own removal does.
            ip_->RemoveMode(nullptr);
            result = FALSE;
            break;
        default:
            break;
    }
    ip_->ReleaseViewport(vpt);
    return result;
}

// The host places the object itself: the first point is the camera's position.
class CreateCallback : public CreateMouseCallBack {
  public:
    int proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) override {
        IPoint2 out;
        switch (msg) {
            case MOUSE_ABORT:
                return CREATE_ABORT;
            case MOUSE_POINT:
            case MOUSE_MOVE:
                if (point != 0)
                    return CREATE_CONTINUE;
                screen = m;
                mat.SetTrans(vpt->SnapPoint(m, out, nullptr, SNAP_IN_3D));
                return msg == MOUSE_POINT ? CREATE_STOP : CREATE_CONTINUE;
            case MOUSE_FREEMOVE:
                vpt->SnapPreview(m, out, nullptr, SNAP_IN_3D);
                return CREATE_CONTINUE;
            default:
                return CREATE_CONTINUE;
        }
    }
    LumoCamera* camera = nullptr;
    IPoint2 screen;
};

}  // namespace

int beginCameraCreation(Interface* ip) {
    createMode().begin(ip);
    ip->PushCommandMode(&createMode());
    return 1;
}

int endCameraCreation(Interface* ip) {
    ip->DeleteMode(&createMode());
    createMode().end();
    return 1;
}

LumoCamera* cameraBeingCreated() {
    return createMode().camera();
}

CreateMouseCallBack* cameraCreateCallback(LumoCamera* camera) {
    static CreateCallback callback;
    callback.camera = camera;
    return &callback;
}
