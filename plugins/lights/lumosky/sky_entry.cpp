// The entry code of the sky-and-sun library: the shared entry, with its description in string
// 1000 (string 1 is the sky rollout's title).
#include <plugin_entry.h>

#include "lumo_sky.h"
#include "lumo_sun.h"

namespace {
ClassDesc* sunDesc() {
    return LumoUtils::GetLumoSunDesc();
}
ClassDesc* skyDesc() {
    return GetLumoSkyDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(sunDesc, skyDesc)
