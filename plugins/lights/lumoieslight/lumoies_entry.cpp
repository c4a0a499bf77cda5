// The IES light's library: one class. Its description is string 1 of its table.
#include <host/classdesc.h>

#include "lumoies.h"
#include "plugin_entry.h"

namespace {
ClassDesc* iesDesc() {
    return LumoUtils::GetLumoIESDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(iesDesc)
