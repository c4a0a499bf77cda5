#include "stereo_rig_create.h"

#include <host/interface.h>

namespace LumoStereoRig {

int beginRigCreation(Interface* ip) {
    ip->SuspendSetKeyMode();
    return 0;
}

int endRigCreation(Interface* ip) {
    ip->ResumeSetKeyMode();
    return 0;
}

}  // namespace LumoStereoRig
