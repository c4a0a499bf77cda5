/*
 * Keeps the settings of a photometric light, evaluates them at a given time, and copies, saves and
 * loads them. Each of the kelvin and filter colour values has a stored constant that is used when
 * no controller is assigned; otherwise the controller is asked. SetReference decides which
 * controllers the two slots accept, and Clone fills the copy through ReplaceReference, so the same
 * check applies there. Save and Load share one unlabelled sequence of values, so a change to one
 * needs the same change in the other.
 */
#include "host/photometric_light.h"

#include <cmath>

#include "host/builtin_classes.h"
#include "host/ioapi.h"

namespace {

// Longer web file names than this are damage, not paths.
constexpr std::size_t kMaxPath = 4096;

}  // namespace

// The two interfaces are members of the light, so the returned pointers live only as long as it
// does and must not be deleted by the caller.
BaseInterface* PhotometricLight::GetInterface(Interface_ID id) {
    if (id == PHOTOMETRIC_LIGHT_INTERFACE)
        return &light_;
    if (id == PHOTOMETRIC_LIGHT_SHAPE_INTERFACE)
        return &shape_;
    return GenLight::GetInterface(id);
}

// Without a controller the stored value comes back and the caller's interval stays untouched,
// because a constant puts no limit on validity.
float PhotometricLight::kelvinAt(TimeValue t, Interval* valid) {
    Control* c = kelvinControl();
    if (!c)
        return kelvin;
    // GetValue needs an interval to update, so this one stands in when the caller passes null.
    Interval ignored = FOREVER;
    float k = kelvin;
    c->GetValue(t, &k, valid ? *valid : ignored);
    return k;
}

Color PhotometricLight::filterColorAt(TimeValue t, Interval* valid) {
    Control* c = filterControl();
    if (!c)
        return filterColor;
    Interval ignored = FOREVER;
    Point3 p(filterColor.r, filterColor.g, filterColor.b);
    c->GetValue(t, &p, valid ? *valid : ignored);
    return Color(p);
}

RefResult PhotometricLight::EvalLightState(TimeValue t, Interval& valid, LightState* ls) {
    if (!ls)
        return REF_FAIL;
    ls->type = OMNI_LGT;
    ls->on = useLight;
    // The filter controller is asked only while the light is on, so its animation does not shorten
    // the validity of a state that is off.
    ls->color = useLight ? filterColorAt(t, &valid) : Color();
    ls->intens = useLight ? intensity : 0.0f;
    ls->shadow = shadow;
    ls->affectDiffuse = affectDiffuse;
    ls->affectSpecular = affectSpecular;
    return REF_SUCCEED;
}

ReferenceTarget* PhotometricLight::GetReference(int i) {
    return i >= 0 && i < 2 ? refs_[i] : nullptr;
}

void PhotometricLight::SetReference(int i, ReferenceTarget* target) {
    if (i < 0 || i >= 2)
        return;
    // The values are read through a float and a point: a controller of another kind (a
    // damaged file, a wrong assignment) would overrun them, so it is not kept.
    auto* c = dynamic_cast<Control*>(target);
    // Slot 0 takes a float controller and slot 1 a point controller. A mismatch empties the slot
    // instead of keeping the old entry; ReplaceReference reads the slot back and so notices the
    // refusal.
    const SClass_ID kind = i == 0 ? CTRL_FLOAT_CLASS_ID : CTRL_POINT3_CLASS_ID;
    refs_[i] = c && c->SuperClassID() == kind ? c : nullptr;
}

ReferenceTarget* PhotometricLight::Clone(RemapDir& remap) {
    auto* copy = new PhotometricLight;
    copy->useLight = useLight;
    copy->distribution = distribution;
    copy->webFile = webFile;
    for (int i = 0; i < 3; ++i)
        copy->webRotation[i] = webRotation[i];
    copy->type = type;
    copy->intensity = intensity;
    copy->shadow = shadow;
    copy->affectDiffuse = affectDiffuse;
    copy->affectSpecular = affectSpecular;
    copy->targetDistance = targetDistance;
    copy->useKelvin = useKelvin;
    copy->kelvin = kelvin;
    copy->filterColor = filterColor;
    // CloneRef returns the existing copy of a controller already cloned through this remap, so
    // shared controllers stay shared. ReplaceReference also records the dependency links, which
    // SetReference alone would not.
    for (int i = 0; i < 2; ++i)
        copy->ReplaceReference(i, remap.CloneRef(refs_[i]));
    BaseClone(this, copy, remap);
    return copy;
}

IOResult PhotometricLight::Save(ISave* isave) {
    // One bit per switch, tested again in Load: a light that is on and affects specular only,
    // without kelvin, gives 1 + 4 = 5.
    const std::uint8_t flags = (useLight ? 1 : 0) | (affectDiffuse ? 2 : 0) |
                               (affectSpecular ? 4 : 0) | (useKelvin ? 8 : 0);
    WriteValue(isave, flags);
    WriteValue(isave, static_cast<std::int32_t>(distribution));
    WriteValue(isave, static_cast<std::int32_t>(type));
    WriteValue(isave, static_cast<std::int32_t>(shadow));
    const float values[9] = {webRotation[0], webRotation[1], webRotation[2],
                             intensity,      targetDistance, kelvin,
                             filterColor.r,  filterColor.g,  filterColor.b};
    for (float v : values)
        WriteValue(isave, v);
    WriteValue(isave, static_cast<std::uint32_t>(webFile.size()));
    ULONG n = 0;
    return isave->Write(webFile.data(), ULONG(webFile.size()), &n);
}

IOResult PhotometricLight::Load(ILoad* iload) {
    std::uint8_t flags = 0;
    std::int32_t ints[3] = {0, 0, 0};
    float values[9];
    std::uint32_t length = 0;
    if (ReadValue(iload, flags) != IO_OK)
        return IO_ERROR;
    for (std::int32_t& v : ints)
        if (ReadValue(iload, v) != IO_OK)
            return IO_ERROR;
    for (float& v : values)
        if (ReadValue(iload, v) != IO_OK || !std::isfinite(v))
            return IO_ERROR;
    // The length is checked before the string is allocated, so a damaged value cannot demand
    // gigabytes; 4096 passes and 4097 fails.
    if (ReadValue(iload, length) != IO_OK || length > kMaxPath)
        return IO_ERROR;
    std::string file(length, '\0');
    ULONG n = 0;
    if (length && iload->Read(file.data(), length, &n) != IO_OK)
        return IO_ERROR;
    // Members change only from here on, after the reads have succeeded, so a failed load leaves
    // the light as it was.
    useLight = flags & 1;
    affectDiffuse = flags & 2;
    affectSpecular = flags & 4;
    useKelvin = flags & 8;
    distribution = ints[0];
    type = ints[1];
    shadow = ints[2];
    for (int i = 0; i < 3; ++i)
        webRotation[i] = values[i];
    intensity = values[3];
    targetDistance = values[4];
    kelvin = values[5];
    filterColor = Color(values[6], values[7], values[8]);
    webFile = std::move(file);
    return IO_OK;
}

ClassDesc2* GetPhotometricLightDesc() {
    static host::BuiltinClassDesc desc("Photometric_Light", LIGHT_CLASS_ID,
                                       PHOTOMETRIC_LIGHT_CLASS_ID, "Photometric",
                                       []() -> Animatable* { return new PhotometricLight; });
    return &desc;
}
