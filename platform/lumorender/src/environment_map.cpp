#include "environment_map.h"

#include "lumocore/context.h"

namespace LumoUtils {

Texmap* EnvironmentMapShader::sceneMap(Interface* ip) {
    return ip && ip->GetUseEnvironmentMap() ? ip->GetEnvironmentMap() : nullptr;
}

void EnvironmentMapShader::begin(Texmap* map, TimeValue t) {
    map_ = map;
    if (map_) {
        Interval valid = FOREVER;
        map_->Update(t, valid);
    }
}

Color EnvironmentMapShader::lookup(LumoContext& ctx) {
    return map_ ? Color(map_->EvalColor(ctx)) : Color();
}

}  // namespace LumoUtils
