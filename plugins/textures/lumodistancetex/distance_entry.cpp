// The entry code of the distance texture's library: the shared entry (string 1 is its
// description), one class.
#include <plugin_entry.h>

#include "distance_tex.h"

namespace {
ClassDesc* distanceDesc() {
    return GetLumoDistanceTexDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(distanceDesc)
