// The entry code of the Ptex map's library: the shared entry (string 1 is its description),
// one class.
#include <plugin_entry.h>

#include "lumo_ptex.h"

namespace {
ClassDesc* ptexDesc() {
    return GetLumoPtexDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(ptexDesc)
