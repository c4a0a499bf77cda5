// The rig's rollout procedure and the validator of its pick buttons, and the pieces of a
// targeted rig that the host's look-at controller provides.
#pragma once

#include <host/iparamm2.h>

#include "stereo_rig.h"

namespace LumoStereoRig {

// One instance, never deleted: it knows the open rollout and the controller being edited.
class RigDlgProc : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override {}
    // "replace" is enabled exactly when the picked pair could replace the cameras.
    void updateReplaceButton();

    HWND window = nullptr;
    SlaveControl* editing = nullptr;
};
RigDlgProc& rigDlgProc();

// A picked camera must be a camera node other than the rig's own centre.
class CameraValidator : public PBValidator {
  public:
    BOOL Validate(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex) override;
};

// Keeps a target alive while an operation may drop its last other user.
struct KeepAlive : ReferenceMaker {
    ReferenceTarget* target = nullptr;
    explicit KeepAlive(ReferenceTarget* t) { ReplaceReference(0, t); }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? target : nullptr; }
    void SetReference(int i, ReferenceTarget* t) override {
        if (i == 0)
            target = t;
    }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
};

// Constraints on both nodes, weight 50 each.
Control* positionConstraintOn(INode* a, INode* b);
Control* orientationConstraintOn(INode* a, INode* b);
// The camera's target node, or null for a free camera.
INode* cameraTarget(INode* camera);
// Aims the centre at a target node that follows both cameras' targets, with the mean of the
// cameras' rolls; answers the centre's new look-at controller (null when the host can't aim
// nodes) and, in prsOut, the target node's controller.
Control* bindTargetedCentre(INode* centre, INode* left, INode* right, INode* leftTarget,
                            INode* rightTarget, Control** prsOut);

}  // namespace LumoStereoRig
