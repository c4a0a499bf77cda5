// The deliverable's two classes, its parameter block and its entry: "HairFarm for Lumo".
#include <plugin_entry.h>

#include "hair_bridge_classdesc.h"
#include "lumohairfarmmod.h"

namespace LumoUtils {

ClassDesc2* GetLumoHairFarmModDesc() {
    // The static is built on the first call, so the initializer of params below can use the
    // descriptor whatever the order of static initialization.
    static HairBridgeClassDesc<LumoHairFarmMod> desc("LumoHairFarmMod", OSM_CLASS_ID,
                                                     LUMOHAIRFARMMOD_CLASS_ID, 1);
    return &desc;
}

ClassDesc2* GetLumoHairFarmGeomDesc() {
    static HairBridgeClassDesc<LumoHairFarmGeom> desc("LumoHairFarmGeom", GEOMOBJECT_CLASS_ID,
                                                      LUMOHAIRFARMGEOM_CLASS_ID, 0);
    return &desc;
}

namespace {
// Built when the module loads and not named again: constructing it with the modifier's descriptor
// is what ties the block to that class.
ParamBlockDesc2 params = hairBridgeParams("LumoHairFarm parameters", GetLumoHairFarmModDesc());
}

}  // namespace LumoUtils

namespace {
ClassDesc* modDesc() {
    return LumoUtils::GetLumoHairFarmModDesc();
}
ClassDesc* geomDesc() {
    return LumoUtils::GetLumoHairFarmGeomDesc();
}
}  // namespace

// The order sets the class indices: 0 is the modifier, 1 the geometry.
LUMO_PLUGIN_CLASSES(modDesc, geomDesc)

namespace {
const win::StringResource strings[] = {{1, "HairFarm for Lumo"},
                                       {LumoUtils::kHairBridgeTitleString, "Parameters"}};
// The 2 is the length of strings and must change with it.
const win::ResourceTable resources = {strings, 2, nullptr, 0};
}  // namespace

LUMO_RESOURCE_TABLE(resources)
