/*
 * Places one helper node per hair object under the Hair Farm node for a render and deletes them
 * afterwards. Each helper's geometry holds the index of its hair object, which readHair hands to
 * the reader to fetch that object alone.
 */
#include "lumohairfarmmod.h"

#include <outside/hairfarm.h>

#include "hairfarm_reader.h"

namespace LumoUtils {

namespace {

HairFarmInterface* hairFarmOf(Object* object) {
    return object ? static_cast<HairFarmInterface*>(object->GetInterface(HAIRFARM_INTERFACE_ID))
                  : nullptr;
}

}  // namespace

void LumoHairFarmMod::insertHelpers(INode* carrier, Interface* ip) {
    ObjectState os = carrier->EvalWorldState(ip->GetTime(), TRUE);
    HairFarmInterface* hf = hairFarmOf(os.obj);
    if (!hf)
        return;
    const int n = std::max(0, hf->getHairObjectCount());
    helperCount = n;
    // Slots are filled by hair object index; one whose geometry can't be made stays null, and the
    // loops that attach and delete skip it.
    helperNodes.assign(std::size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        Object* geom = newGeometry(LUMOHAIRFARMGEOM_CLASS_ID, carrier, i);
        if (!geom)
            continue;
        INode* helper = ip->CreateObjectNode(geom);
        helper->CopyProperties(carrier);
        Mtl* own = hf->getHairObjectMaterial(i);
        // Overrides the material for hair objects that have their own; the others use the hair
        // node's.
        helper->SetMtl(own ? own : carrier->GetMtl());
        helperNodes[std::size_t(i)] = helper;
    }
    for (INode* helper : helperNodes)
        if (helper)
            carrier->AttachChild(helper, 1);
}

void LumoHairFarmMod::removeHelpers(Interface* ip) {
    for (INode* helper : helperNodes)
        if (helper)
            ip->DeleteNode(helper, TRUE, FALSE);
    helperNodes.clear();
}

bool LumoHairFarmGeom::readHair(LumoRenderInstance&, Object* evaluated, HairBuffer& out, TimeValue,
                                const Matrix3& tm) {
    return readHairFarmHair(hairFarmOf(evaluated), hairObjectIndex, wFlag, out, tm);
}

}  // namespace LumoUtils
