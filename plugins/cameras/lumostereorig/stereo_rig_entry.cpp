// The entry code of the stereo rig's library: the shared entry (string 1 is its description),
// three classes.
#include <plugin_entry.h>

#include "stereo_rig.h"

namespace {
ClassDesc* masterDesc() {
    return LumoStereoRig::GetRigMasterDesc();
}
ClassDesc* slaveDesc() {
    return LumoStereoRig::GetSlaveControlDesc();
}
ClassDesc* floatDesc() {
    return LumoStereoRig::GetFloatConstraintDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(masterDesc, slaveDesc, floatDesc)
