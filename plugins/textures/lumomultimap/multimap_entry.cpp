// The entry code of the multi-sub texture's library: the shared entry, one class.
#include <plugin_entry.h>

#include "multimap.h"

namespace {
ClassDesc* multiMapDesc() {
    return LumoMultiSub::GetLumoMultiMapDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(multiMapDesc)
