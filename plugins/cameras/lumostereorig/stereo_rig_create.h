// The rig's create mode: two clicks in a viewport make the centre node and two cameras.
#pragma once

class Interface;

namespace LumoStereoRig {

int beginRigCreation(Interface* ip);
int endRigCreation(Interface* ip);

}  // namespace LumoStereoRig
