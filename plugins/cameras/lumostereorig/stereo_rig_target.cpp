// Targeted cameras: the host's scene here aims nodes by their keys and has no target nodes
// yet, so every camera is free and a targeted pair never reaches the rig.
#include "stereo_rig_ui.h"

namespace LumoStereoRig {

INode* cameraTarget(INode*) {
    return nullptr;
}

Control* bindTargetedCentre(INode*, INode*, INode*, INode*, INode*, Control** prsOut) {
    *prsOut = nullptr;
    return nullptr;
}

}  // namespace LumoStereoRig
