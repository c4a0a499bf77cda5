/*
 * Picks one of two maps for each ray; begin must store and update them before lookup runs, and
 * without a map the answer is black.
 */
#include "environment_map.h"

#include "lumocore/context.h"

namespace LumoUtils {

Texmap* EnvironmentMapShader::sceneMap(Interface* ip) {
    return ip && ip->GetUseEnvironmentMap() ? ip->GetEnvironmentMap() : nullptr;
}

void EnvironmentMapShader::begin(Texmap* map, Texmap* giMap, TimeValue t) {
    map_ = map;
    giMap_ = giMap;
    for (Texmap* m : {map_, giMap_})
        if (m) {
            // Update's validity is not kept, so every begin updates anew.
            Interval valid = FOREVER;
            m->Update(t, valid);
        }
}

Color EnvironmentMapShader::lookup(LumoContext& ctx) {
    Texmap* m = giMap_ && (ctx.rayFlags & kRayGI) ? giMap_ : map_;
    return m ? Color(m->EvalColor(ctx)) : Color();
}

}  // namespace LumoUtils
