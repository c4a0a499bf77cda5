// The entry code of the dirt texture's library: the shared entry (string 1 is its
// description), one class.
#include <plugin_entry.h>

#include "dirt_tex.h"

namespace {
ClassDesc* dirtDesc() {
    return LumoUtils::GetLumoDirtDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(dirtDesc)
