/*
 * Routes scripting access to the two node lists through one table. A property read or write
 * arrives in _dispatch_fn as a function id, which indexes kAccessors to pick the list, the mode
 * and the direction; msGetList or msSetList then does the work on that list. The constructor
 * attaches the shared descriptor to the class descriptor, and GetInterface hands out the object's
 * own side of it by interface id.
 */
#include "texmap_interface.h"

#include <iterator>
#include <memory>

#include <host/classdesc.h>

namespace LumoUtils {

namespace {

struct Accessor {
    ExclList LumoRenderTexmapInterface::*list;
    int include;
    bool setter;
};

// By function id: which list, in which mode, read or written.
constexpr Accessor kAccessors[] = {
    {&LumoRenderTexmapInterface::exclusionList, 0, false},
    {&LumoRenderTexmapInterface::exclusionList, 0, true},
    {&LumoRenderTexmapInterface::exclusionList, 1, false},
    {&LumoRenderTexmapInterface::exclusionList, 1, true},
    {&LumoRenderTexmapInterface::resultAffectList, 0, false},
    {&LumoRenderTexmapInterface::resultAffectList, 0, true},
    {&LumoRenderTexmapInterface::resultAffectList, 1, false},
    {&LumoRenderTexmapInterface::resultAffectList, 1, true},
};

bool isIncludeList(const ExclList& list) {
    return list.TestFlag(NT_INCLUDE) != FALSE;
}

}  // namespace

FPInterfaceDesc* lumoDirtInterfaceDesc(ClassDesc* cd) {
    // One descriptor serves the whole process, and only the first call's `cd` reaches it. An
    // object's constructor passes the real class descriptor before its GetDesc can pass nullptr.
    static FPInterfaceDesc desc(
        kLumoDirtInterfaceID, "LumoDirt", 0, cd, FP_MIXIN,
        {{"excludeList", dirt_get_exclude, dirt_set_exclude, TYPE_INODE_TAB},
         {"includeList", dirt_get_include, dirt_set_include, TYPE_INODE_TAB},
         {"resultAffectExcludeList", dirt_get_affect_exclude, dirt_set_affect_exclude,
          TYPE_INODE_TAB},
         {"resultAffectIncludeList", dirt_get_affect_include, dirt_set_affect_include,
          TYPE_INODE_TAB}});
    return &desc;
}

LumoRenderTexmapInterface::LumoRenderTexmapInterface(ClassDesc& cd) {
    FPInterfaceDesc* desc = lumoDirtInterfaceDesc(&cd);
    // The constructor runs for each object, so a descriptor already present by id is not added
    // twice.
    for (int i = 0; i < cd.NumInterfaces(); ++i)
        if (cd.GetInterfaceAt(i)->ID == desc->ID)
            return;
    cd.AddInterface(desc);
}

BaseInterface* LumoRenderTexmapInterface::GetInterface(Interface_ID id) {
    if (id == kLumoDirtInterfaceID)
        return static_cast<FPMixinInterface*>(this);
    return Texmap::GetInterface(id);
}

float LumoRenderTexmapInterface::EvalMono(ShadeContext& sc) {
    AColor c = EvalColor(sc);
    return (c.r + c.g + c.b) / 3.0f;
}

FPInterfaceDesc* LumoRenderTexmapInterface::GetDesc() {
    return lumoDirtInterfaceDesc(nullptr);
}

INodeTab* LumoRenderTexmapInterface::msGetList(ExclList& list, int include) {
    if ((include != 0) != isIncludeList(list))
        return nullptr;
    // An empty list in the asked mode still yields a table, which keeps it apart from the null of
    // a mode mismatch.
    auto* nodes = new INodeTab;
    for (int i = 0; i < list.Count(); ++i)
        nodes->Append(list[i]);
    return nodes;
}

int LumoRenderTexmapInterface::msSetList(ExclList& list, INodeTab* nodes, int include) {
    // A null table leaves nodes and mode as they were; an empty one clears the list and still
    // switches the mode.
    if (!nodes)
        return 0;
    list.SetSize(nodes->Count());
    list.SetFlag(NT_INCLUDE, include != 0);
    for (int i = 0; i < nodes->Count(); ++i)
        list.Set(i, (*nodes)[i]);
    return 1;
}

FPStatus LumoRenderTexmapInterface::_dispatch_fn(FunctionID fid, TimeValue, FPValue& result,
                                                 FPParams* p) {
    if (fid < 0 || fid >= FunctionID(std::size(kAccessors)))
        return FPS_NO_SUCH_FUNCTION;
    // Id 5, for example, is resultAffectList in mode 0, as a setter.
    const Accessor& a = kAccessors[fid];
    ExclList& list = this->*a.list;
    if (a.setter) {
        if (p && p->Count() >= 1 && p->params[0].type == TYPE_INODE_TAB)
            msSetList(list, p->params[0].n_tab.get(), a.include);
        return FPS_OK;
    }
    // The shared pointer takes over the new table; a null one becomes an undefined value.
    std::shared_ptr<INodeTab> nodes(msGetList(list, a.include));
    result = nodes ? FPValue::NodeTab(std::move(nodes)) : FPValue();
    return FPS_OK;
}

}  // namespace LumoUtils
