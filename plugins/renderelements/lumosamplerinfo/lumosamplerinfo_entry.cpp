// The library's classes in the host's order: the texture, then the element.
#include <host/classdesc.h>

#include "plugin_entry.h"
#include "sampler_info_element.h"
#include "sampler_info_tex.h"

namespace {
ClassDesc* texDesc() {
    return LumoUtils::GetSamplerInfoTexDesc();
}
ClassDesc* elementDesc() {
    return LumoUtils::GetSamplerInfoElementDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(texDesc, elementDesc)
