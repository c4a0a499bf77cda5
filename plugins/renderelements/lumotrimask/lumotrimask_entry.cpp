// The library's classes in the host's order: the matte, then object select.
#include <host/classdesc.h>

#include "object_select.h"
#include "plugin_entry.h"
#include "trimask.h"

namespace {
ClassDesc* triMaskDesc() {
    return LumoUtils::GetTriMaskDesc();
}
ClassDesc* objectSelectDesc() {
    return LumoUtils::GetObjectSelectDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(triMaskDesc, objectSelectDesc)
