/*
 * Defines the omni and directional lights as one class whose values live in a parameter block. The
 * constructor picks the class descriptor by type, and the getters read the block that belongs to
 * it. Colour and intensity can be animated and narrow the caller's validity interval; the other
 * settings are read at time 0. Each getter has a fallback for a light that has no block.
 */
#include "host/lights.h"

namespace {

constexpr int kBlockFlags = P_AUTO_CONSTRUCT;

ParamBlockDesc2 omniParams(
    0, "OmniParams", 0, GetOmniLightDesc(), kBlockFlags, 0,
    {
        Param(light_color, "color", TYPE_RGBA, P_ANIMATABLE, 0).defPoint({1, 1, 1}),
        Param(light_multiplier, "multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
            .def(1.0)
            .range(-1e6, 1e6),
        Param(light_castShadows, "castShadows", TYPE_BOOL, 0, 0).def(0),
        Param(light_decay, "decay", TYPE_INT, 0, 0).def(DECAY_NONE).range(DECAY_NONE, DECAY_INVSQ),
        Param(light_on, "on", TYPE_BOOL, 0, 0).def(1),
    });

// There is no decay parameter here, which is why GetDecayType checks the type before it asks the
// block.
ParamBlockDesc2 dirParams(
    0, "DirectionalParams", 0, GetDirLightDesc(), kBlockFlags, 0,
    {
        Param(light_color, "color", TYPE_RGBA, P_ANIMATABLE, 0).defPoint({1, 1, 1}),
        Param(light_multiplier, "multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
            .def(1.0)
            .range(-1e6, 1e6),
        Param(light_castShadows, "castShadows", TYPE_BOOL, 0, 0).def(0),
        Param(light_on, "on", TYPE_BOOL, 0, 0).def(1),
    });

}  // namespace

ClassDesc2* GetOmniLightDesc() {
    // A local static is built on first use, so the parameter blocks above can call this during
    // static initialization whatever the order.
    static host::BuiltinClassDesc desc(
        "Omni", LIGHT_CLASS_ID, omniLightClassID, "Lights",
        []() -> Animatable* { return new StandardLight(OMNI_LIGHT); });
    return &desc;
}

ClassDesc2* GetDirLightDesc() {
    static host::BuiltinClassDesc desc(
        "Directional", LIGHT_CLASS_ID, dirLightClassID, "Lights",
        []() -> Animatable* { return new StandardLight(DIR_LIGHT); });
    return &desc;
}

// Any type other than DIR_LIGHT becomes an omni, in the descriptor and in type_ alike, so the two
// can't disagree.
StandardLight::StandardLight(int type)
    : BlockOwner(type == DIR_LIGHT ? GetDirLightDesc() : GetOmniLightDesc()),
      type_(type == DIR_LIGHT ? DIR_LIGHT : OMNI_LIGHT) {}

Color StandardLight::GetRGBColor(TimeValue t, Interval* valid) {
    Color c(1, 1, 1);
    Interval v = FOREVER;
    if (pblock_)
        pblock_->GetValue(light_color, t, c, v);
    // The interval is intersected, not overwritten, so the caller must start with a meaningful
    // one, such as FOREVER; null means the caller doesn't need it.
    if (valid)
        *valid &= v;
    return c;
}

float StandardLight::GetIntensity(TimeValue t, Interval* valid) {
    float m = 1;
    Interval v = FOREVER;
    if (pblock_)
        pblock_->GetValue(light_multiplier, t, m, v);
    if (valid)
        *valid &= v;
    return m;
}

int StandardLight::GetShadow() {
    return pblock_ ? pblock_->GetInt(light_castShadows, 0) : 0;
}

int StandardLight::GetDecayType() {
    return pblock_ && type_ == OMNI_LIGHT ? pblock_->GetInt(light_decay, 0) : DECAY_NONE;
}

BOOL StandardLight::GetUseLight() {
    // A light without a block counts as off, although its colour and intensity fall back to white
    // and 1.
    return pblock_ && pblock_->GetInt(light_on, 0) ? TRUE : FALSE;
}

void StandardLight::SetUseLight(int on) {
    if (pblock_)
        pblock_->SetValue(light_on, 0, on ? 1 : 0);
}
