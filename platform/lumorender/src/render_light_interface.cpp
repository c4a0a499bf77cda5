/*
 * Keeps a light's node list and lets callers read or replace it as plain node tables. One flag on
 * the list, NT_INCLUDE, decides whether it names the lit or the unlit nodes.
 */
#include "lumorender/render_light_interface.h"

namespace LumoUtils {

LumoRenderLightInterface::LumoRenderLightInterface(ClassDesc& cd) : classDesc_(cd) {}

LumoRenderLightInterface::~LumoRenderLightInterface() = default;

FPInterfaceDesc* LumoRenderLightInterface::GetDesc() {
    // One description serves all instances and is built at the first call.
    static FPInterfaceDesc desc(LUMO_LIGHT_LIST_INTERFACE, "LumoLightInterface", 0, nullptr,
                                FP_MIXIN, {});
    return &desc;
}

INodeTab* LumoRenderLightInterface::msGetExcludeList(int which) {
    const bool include = exclList.TestFlag(NT_INCLUDE) != 0;
    // Asking for the kind the list isn't gives null, whereas an empty list of the right kind gives
    // an empty table, newly allocated.
    if ((which != 0) != include)
        return nullptr;
    auto* tab = new INodeTab;
    for (int i = 0; i < exclList.Count(); ++i)
        tab->Append(exclList[i]);
    return tab;
}

void LumoRenderLightInterface::msSetExcludeList(const INodeTab& nodes, int which) {
    // Replaces the old nodes, and the flag below may switch the list's kind too.
    exclList.SetSize(0);
    for (int i = 0; i < nodes.Count(); ++i)
        exclList.Append(nodes[i]);
    exclList.SetFlag(NT_INCLUDE, which != 0);
}

int LumoRenderLightInterface::msGetIncludeExcludeType() {
    return exclList.TestFlag(NT_INCLUDE) ? 1 : 0;
}

void LumoRenderLightInterface::msSetIncludeExcludeType(int include) {
    exclList.SetFlag(NT_INCLUDE, include != 0);
}

}  // namespace LumoUtils
