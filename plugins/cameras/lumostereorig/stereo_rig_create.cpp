// The rig's create mode: the first click makes the centre and two cameras on one free camera
// object, the drag spreads the cameras to either side by the dragged length, the second
// click finishes the rig.
#include "stereo_rig_create.h"

#include <cmath>

#include <host/camera.h>
#include <host/graphics_window.h>
#include <host/hold.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/mouse_create.h>

#include "stereo_rig_ui.h"

namespace LumoStereoRig {

namespace {

// Turns mouse events in a viewport into a stereo rig by way of a command mode. beginRigCreation
// hands the host interface to the one shared manager and then pushes the mode, whose mouse
// callback is that manager. proc passes clicks to click, spreads the cameras on moves and removes
// the unfinished rig on an abort. The manager's single reference is to the centre node. As long as
// there is no centre, the master is the manager's to delete; afterwards the rig's controller holds
// it.
class RigCreationManager : public MouseCallBack, public ReferenceMaker {
  public:
    void begin(Interface* ip) {
        ip_ = ip;
        ReplaceReference(0, nullptr);
        slave_ = nullptr;
        freshMaster();
    }
    // The ownership test has to come before DeleteAllRefsFromMe, which clears centre_. Made
    // afterwards, it would take a finished rig's master for an unused one and delete it.
    void end() {
        // A master that got no centre belongs to nobody: it goes here.
        if (master_ && !centre_)
            delete master_;
        master_ = nullptr;
        DeleteAllRefsFromMe();
        slave_ = nullptr;
        left_ = right_ = nullptr;
        ip_ = nullptr;
    }

    int proc(HWND window, int msg, int point, int flags, IPoint2 m) override;

    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? centre_ : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i == 0)
            centre_ = dynamic_cast<INode*>(target);
    }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

  private:
    void freshMaster() {
        if (master_ && !centre_)
            delete master_;
        master_ = new RigMaster;
    }
    // Both cameras at `at`, moved by ±d along the construction plane's x axis.
    void placeCameras(const Point3& at, float d) {
        ip_->SetNodeTMRelConstPlane(left_, Matrix3::Translation(at - Point3(d, 0, 0)));
        ip_->SetNodeTMRelConstPlane(right_, Matrix3::Translation(at + Point3(d, 0, 0)));
    }
    int click(ViewExp* vpt, int point, IPoint2 m);

    Interface* ip_ = nullptr;
    RigMaster* master_ = nullptr;
    SlaveControl* slave_ = nullptr;
    INode* centre_ = nullptr;
    INode* left_ = nullptr;
    INode* right_ = nullptr;
    IPoint2 firstMouse_;
    Point3 firstPoint_;
};

RigCreationManager& manager() {
    static RigCreationManager m;
    return m;
}

class RigCreateMode : public CommandMode {
  public:
    int Class() override { return CREATE_COMMAND; }
    int ID() override { return 0x10000; }
    // The point limit lies far above the two clicks needed, so it does not end the creation; click
    // does that by returning FALSE on the second one.
    MouseCallBack* MouseProc(int* numPoints) override {
        *numPoints = 100000;
        return &manager();
    }
    ChangeForegroundCallback* ChangeFGProc() override { return nullptr; }
    BOOL ChangeFG(CommandMode* old) override { return old && old->ChangeFGProc() ? FALSE : TRUE; }
    void EnterMode() override {}
    void ExitMode() override {}
};

RigCreateMode& createMode() {
    static RigCreateMode mode;
    return mode;
}

int RigCreationManager::click(ViewExp* vpt, int point, IPoint2 m) {
    if (point == 0) {
        firstMouse_ = m;
        if (ip_->SetActiveViewport(nullptr) || vpt->IsCPEdgeOnInView())
            return FALSE;
        // A rig is still held from an earlier round. Its master belongs to its controller, so
        // master_ is set to null before freshMaster runs; with centre_ already cleared,
        // freshMaster would otherwise delete it.
        if (centre_) {
            DeleteAllRefsFromMe();
            slave_ = nullptr;
            master_ = nullptr;
            freshMaster();
        }
        // The hold stays open across mouse messages: the second click accepts it as one undo step,
        // an abort cancels it.
        theHold.Begin();
        auto* camera =
            dynamic_cast<GenCamera*>(CreateInstance(CAMERA_CLASS_ID, kFreeCameraClassID));
        if (!camera)
            return FALSE;
        // The three nodes share one camera object, so a change to that object shows in the centre
        // and in both cameras.
        INode* centre = ip_->CreateObjectNode(camera);
        left_ = ip_->CreateObjectNode(camera);
        right_ = ip_->CreateObjectNode(camera);
        // The centre's place and direction come from constraints on both cameras. That is why the
        // code below moves just the cameras and never places the centre itself.
        Control* prs = CreatePRSControl();
        prs->SetPositionController(positionConstraintOn(left_, right_));
        prs->SetRotationController(orientationConstraintOn(left_, right_));
        slave_ = new SlaveControl;
        slave_->ReplaceReference(1, master_);
        slave_->holder->SetNode(centre);
        slave_->pblock->SetValue(kLeftInUse, 0, left_);
        slave_->pblock->SetValue(kRightInUse, 0, right_);
        slave_->ReplaceReference(2, prs);
        centre->SetTMController(slave_);
        ReplaceReference(0, centre);
        IPoint2 snapped;
        firstPoint_ = vpt->SnapPoint(m, snapped, nullptr, 1);
        placeCameras(firstPoint_, 0);
    } else if (point == 1) {
        if (centre_)
            ip_->SelectNode(centre_, 1);
        theHold.Accept("Create Rig");
        ip_->RedrawViews(ip_->GetTime(), 8);
        return FALSE;
    }
    ip_->RedrawViews(ip_->GetTime(), 8);
    return TRUE;
}

int RigCreationManager::proc(HWND window, int msg, int point, int, IPoint2 m) {
    ViewExp* vpt = ip_ ? ip_->GetViewport(window) : nullptr;
    if (!vpt)
        return FALSE;
    int answer = TRUE;
    switch (msg) {
        case MOUSE_POINT:
            answer = click(vpt, point, m);
            break;
        case MOUSE_MOVE:
            // The drag is measured along the construction plane's y axis and its sign is dropped,
            // so dragging up or down spreads the cameras alike. From a first click at the origin,
            // a drag to y = 3 gives d = 3 and cameras at x = -3 and x = 3.
            if (centre_ && left_ && right_) {
                const float d = std::fabs(vpt->SnapLength(
                    vpt->GetCPDisp(firstPoint_, Point3(0, 1, 0), firstMouse_, m, FALSE)));
                IPoint2 snapped;
                placeCameras(vpt->SnapPoint(firstMouse_, snapped, nullptr, 1), d);
                ip_->RedrawViews(ip_->GetTime(), 8);
            }
            break;
        case MOUSE_ABORT: {
            // Before the first click the master belongs to nobody; after it, to the rig's
            // controller, which goes with the centre.
            const bool owned = slave_ != nullptr;
            if (left_)
                ip_->DeleteNode(left_, FALSE, TRUE);
            if (right_)
                ip_->DeleteNode(right_, FALSE, TRUE);
            left_ = right_ = nullptr;
            // The centre was made in the hold: cancelling it deletes the centre.
            theHold.Cancel();
            DeleteAllRefsFromMe();
            slave_ = nullptr;
            if (!owned)
                delete master_;
            master_ = new RigMaster;
            ip_->RedrawViews(ip_->GetTime(), 4);
            answer = FALSE;
            break;
        }
        case MOUSE_FREEMOVE:
            break;
        default:
            break;
    }
    // The cases break to this point instead of returning, so that the viewport taken at the top is
    // given back once for each message.
    ip_->ReleaseViewport(vpt);
    return answer;
}

}  // namespace

int beginRigCreation(Interface* ip) {
    ip->SuspendSetKeyMode();
    // The manager needs its interface before the mode is pushed, since proc refuses messages while
    // ip_ is null.
    manager().begin(ip);
    ip->PushCommandMode(&createMode());
    return TRUE;
}

int endRigCreation(Interface* ip) {
    ip->ResumeSetKeyMode();
    manager().end();
    ip->DeleteMode(&createMode());
    return TRUE;
}

}  // namespace LumoStereoRig
