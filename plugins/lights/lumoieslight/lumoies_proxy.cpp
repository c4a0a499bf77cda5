// The host photometric light the IES light keeps as its stand-in in the host's own viewport
// shading: it exists while `enable_viewport_shading` is on and follows the light's parameters.
#include <host/assetmanagement.h>
#include <host/interface.h>

#include "lumoies.h"

namespace LumoUtils {

void LumoIES::syncProxyLight(bool force) {
    const TimeValue t = GetCOREInterface()->GetTime();
    const bool wanted = pblock->GetInt(ies_enable_viewport_shading, t) != 0;
    if (proxyLight && !wanted) {
        DeleteReference(1);
        return;
    }
    if (!wanted)
        return;
    if (!proxyLight) {
        ReplaceReference(1, new PhotometricLight);
    } else if (force) {
        return;
    }
    fillProxyLight(t);
}

void LumoIES::fillProxyLight(TimeValue t) {
    PhotometricLight* p = proxyLight;
    if (!p)
        return;
    p->SetUseLight(pblock->GetInt(ies_enabled, t));
    p->distribution = PhotometricLight::kWebDistribution;
    const char* file = pblock->GetStr(ies_file, t);
    p->webFile = file ? file : "";
    p->webRotation[0] = pblock->GetFloat(ies_rotation_X, t);
    p->webRotation[1] = pblock->GetFloat(ies_rotation_Y, t);
    p->webRotation[2] = pblock->GetFloat(ies_rotation_Z, t);
    p->type = PhotometricLight::kTargetedType;
    p->intensity = pblock->GetFloat(ies_power, t);
    p->shadow = pblock->GetInt(ies_cast_shadows, t);
    p->SetAffectDiffuse(pblock->GetInt(ies_affect_diffuse, t));
    p->SetAffectSpecular(pblock->GetInt(ies_affect_specular, t));
    Interval valid = FOREVER;
    p->SetTDist(t, -GetTDist(t, valid));
    p->useKelvin = true;
    fillProxyColour(t);
}

namespace {

// The proxy animates as the light does through a copy of the light's own controller; the copy
// is the proxy's, so the light's keys stay the light's.
Control* copyOf(Control* c) {
    if (!c)
        return nullptr;
    RemapDir remap;
    return static_cast<Control*>(remap.CloneRef(c));
}

}  // namespace

// A temperature shows through the proxy's own temperature with a white filter; a colour as
// the filter of a neutral 6500 K. Whichever of the two the light uses takes the copy of its
// controller; the other proxy controller goes, so a former copy cannot override the value.
void LumoIES::fillProxyColour(TimeValue t) {
    PhotometricLight* p = proxyLight;
    if (!p)
        return;
    if (pblock->GetInt(ies_color_mode, t) == 1) {
        p->kelvin = pblock->GetFloat(ies_color_temperature, t);
        p->filterColor = Color(1, 1, 1);
        p->setKelvinControl(copyOf(pblock->GetControllerByID(ies_color_temperature)));
        p->setFilterControl(nullptr);
    } else {
        p->kelvin = 6500;
        p->filterColor = pblock->GetColor(ies_color, t);
        p->setFilterControl(copyOf(pblock->GetControllerByID(ies_color)));
        p->setKelvinControl(nullptr);
    }
}

BaseInterface* LumoIES::GetInterface(Interface_ID id) {
    if (proxyLight &&
        (id == PHOTOMETRIC_LIGHT_INTERFACE || id == PHOTOMETRIC_LIGHT_SHAPE_INTERFACE))
        if (BaseInterface* answer = proxyLight->GetInterface(id))
            return answer;
    return lightGetInterface(id);
}

}  // namespace LumoUtils
