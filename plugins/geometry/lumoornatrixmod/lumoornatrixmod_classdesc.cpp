// The deliverable's two classes, its parameter block and its entry: "Ornatrix for Lumo".
#include <plugin_entry.h>

#include "hair_bridge_classdesc.h"
#include "lumoornatrixmod.h"

namespace LumoUtils {

ClassDesc2* GetLumoOrnatrixModDesc() {
    // Created on first use, which lets the static params below call this function while the module
    // is still initializing.
    static HairBridgeClassDesc<LumoOrnatrixMod> desc("LumoOrnatrixMod", OSM_CLASS_ID,
                                                     LUMOORNATRIXMOD_CLASS_ID, 1);
    return &desc;
}

ClassDesc2* GetLumoOrnatrixGeomDesc() {
    // The final 0 keeps the class from being public; the modifier creates the geometry for its
    // helper node.
    static HairBridgeClassDesc<LumoOrnatrixGeom> desc("LumoOrnatrixGeom", GEOMOBJECT_CLASS_ID,
                                                      LUMOORNATRIXGEOM_CLASS_ID, 0);
    return &desc;
}

namespace {
// Never read by name: its construction, given the modifier's descriptor, attaches the parameter
// block to the class.
ParamBlockDesc2 params = hairBridgeParams("LumoOrnatrix parameters", GetLumoOrnatrixModDesc());
}

}  // namespace LumoUtils

namespace {
ClassDesc* modDesc() {
    return LumoUtils::GetLumoOrnatrixModDesc();
}
ClassDesc* geomDesc() {
    return LumoUtils::GetLumoOrnatrixGeomDesc();
}
}  // namespace

// Index 0 becomes the modifier and index 1 the geometry, in the order written here.
LUMO_PLUGIN_CLASSES(modDesc, geomDesc)

namespace {
const win::StringResource strings[] = {{1, "Ornatrix for Lumo"},
                                       {LumoUtils::kHairBridgeTitleString, "Parameters"}};
// The count must match the entries of strings.
const win::ResourceTable resources = {strings, 2, nullptr, 0};
}  // namespace

LUMO_RESOURCE_TABLE(resources)
