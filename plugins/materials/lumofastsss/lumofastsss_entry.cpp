// The library's one class: the material.
#include <host/classdesc.h>

#include "lumofastsss_mtl.h"
#include "plugin_entry.h"

namespace {
ClassDesc* materialDesc() {
    return LumoUtils::GetFastSSSDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(materialDesc)
