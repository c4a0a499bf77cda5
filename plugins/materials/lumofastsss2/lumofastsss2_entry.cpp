// The library's classes in the host's order: the material, then its render element.
#include <host/classdesc.h>

#include "lumofastsss2_element.h"
#include "lumofastsss2_mtl.h"
#include "plugin_entry.h"

namespace {
ClassDesc* materialDesc() {
    return LumoUtils::GetFastSSS2Desc();
}
ClassDesc* elementDesc() {
    return LumoUtils::GetFastSSS2ElementDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(materialDesc, elementDesc)
