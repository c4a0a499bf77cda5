// Targeted cameras: the rig's centre looks at a target node of its own that stands between
// the cameras' targets, and rolls by the mean of the cameras' rolls.
#include <string>

#include <host/interface.h>

#include "stereo_rig_ui.h"

namespace LumoStereoRig {

INode* cameraTarget(INode* camera) {
    return camera ? camera->GetTarget() : nullptr;
}

Control* bindTargetedCentre(INode* centre, INode* left, INode* right, INode* leftTarget,
                            INode* rightTarget, Control** prsOut) {
    *prsOut = nullptr;
    Interface* ip = GetCOREInterface();
    Control* follow = positionConstraintOn(leftTarget, rightTarget);
    Control* prs = CreatePRSControl();
    prs->SetPositionController(follow);
    Object* object = leftTarget->GetObjectRef();
    object = object ? object->FindBaseObject() : nullptr;
    INode* target = cameraTarget(centre);
    if (target)
        target->SetObjectRef(object);
    else
        target = ip->CreateObjectNode(object);
    target->SetName((std::string(centre->GetName()) + ".Target").c_str());
    target->SetIsTarget(TRUE);
    target->SetTMController(prs);
    if (!ip->BindToTarget(centre, target))
        return nullptr;
    Control* lookAt = centre->GetTMController();
    auto* roll = new FloatConstraint;
    Control* leftTM = left->GetTMController();
    Control* rightTM = right->GetTMController();
    roll->ReplaceReference(0, leftTM ? leftTM->GetRollController() : nullptr);
    roll->ReplaceReference(1, rightTM ? rightTM->GetRollController() : nullptr);
    lookAt->SetRollController(roll);
    *prsOut = prs;
    return lookAt;
}

}  // namespace LumoStereoRig
