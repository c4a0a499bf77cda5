// The entry code of the light meter's library: the shared entry (string 1 is its
// description), the meter and its bake plane.
#include <plugin_entry.h>

#include "light_meter.h"

namespace {
ClassDesc* meterDesc() {
    return LumoLightMeter::GetLightMeterDesc();
}
ClassDesc* planeDesc() {
    return LumoLightMeter::GetRendPlaneDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(meterDesc, planeDesc)
