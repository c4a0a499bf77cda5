#include "lumo_sun.h"

#include <lumorender/pb2_template.h>

#include "color_space.h"
#include "sun_light_desc.h"
#include "sun_sky_fill.h"

namespace LumoUtils {

LumoSun::LumoSun() : LumoBlockLight(*GetLumoSunDesc(), "LumoSun Parameters") {
    // The renderer plug-in sees the block descriptor once, before the first block is built.
    static const bool described = initPBlockDesc(lumoSunBlock());
    (void)described;
    paramVersion = 1;
    GetLumoSunDesc()->MakeAutoParamBlocks(this);
    // Scripts of earlier releases name the switch with this spelling.
    if (pblock)
        pblock->DefineParamAlias("affect_specualr", sun_affect_specular);
}

LumoSun::~LumoSun() {
    releaseSunSkyContext(context);
}

ReferenceTarget* LumoSun::Clone(RemapDir& remap) {
    return finishClone(new LumoSun, remap);
}

RefResult LumoSun::NotifyRefChanged(Interval, ReferenceTarget* target, PartID& part,
                                    RefMessage message) {
    if (message == REFMSG_MERGED) {
        exclList.OnMerge(reinterpret_cast<IMergeManager*>(part));
        return REF_STOP;
    }
    if (message != REFMSG_CHANGE || !pblock || target != pblock)
        return REF_SUCCEED;
    const ParamID changed = pblock->LastNotifyParamID();
    GetLumoSunDesc()->InvalidateUI(&lumoSunBlock(), changed);
    if (changed == sun_sky_model)
        applySunEnableRules(paramMap, pblock);
    return REF_SUCCEED;
}

RefResult LumoSun::EvalLightState(TimeValue t, Interval& valid, LightState* ls) {
    if (!ls)
        return REF_FAIL;
    const bool on = pblock->GetInt(sun_enabled, t) != 0;
    fillSunSkyParams(findNodeAmongDependents(this), t, params, valid);
    updateSunSkyContext(context, params, 1);
    Color disc;
    getSunColor(context, disc, 0);
    const float mean = (disc.r + disc.g + disc.b) / 3.0f;
    ls->type = DIRECT_LGT;
    ls->tm = Matrix3();
    ls->on = on;
    // A disc that gives no light (below the horizon, no intensity, a black filter) has no mean
    // to divide by: the viewport's light is black.
    ls->color = on && mean > 0 ? disc / mean : Color();
    ls->intens = 1.0f;
    ls->hotsize = ls->fallsize = 1000000.0f;
    ls->useNearAtten = ls->useAtten = FALSE;
    ls->nearAttenStart = 0;
    ls->nearAttenEnd = 0;
    ls->attenStart = 1.0f;
    ls->attenEnd = 1e20f;
    ls->shape = 1;
    ls->overshoot = TRUE;
    ls->shadow = TRUE;
    ls->affectDiffuse = pblock->GetInt(sun_affect_diffuse, 0);
    ls->affectSpecular = pblock->GetInt(sun_affect_specular, 0);
    ls->ambientOnly = FALSE;
    return REF_SUCCEED;
}

ObjLightDesc* LumoSun::CreateLightDesc(INode* node, BOOL) {
    return new LumoSunObjLightDesc(node, this);
}

void LumoSun::proc(ILoad*) {
    if (paramVersion != 0 || !pblock)
        return;
    paramVersion = 1;
    pblock->SetValue(sun_converted, 0, 1);
    pblock->SetValue(sun_lighting_units, 0, 0);
}

}  // namespace LumoUtils
