/*
 * Keeps an IES light's loaded profile, its shape and its viewport proxy in step with the parameter
 * block. A parameter change arrives in NotifyRefChanged, which passes the value to the proxy,
 * reloads the file or resets the profile's shape. reloadProfile returns at once while
 * profileLoaded is set, so a caller that wants the file read again must clear that flag first, and
 * webBuilt too if the distribution web is to follow. proc does this after a scene load. For the
 * viewport, EvalLightState either hands over to the proxy or fills the state from intensityFactor.
 */
#include "lumoies.h"

#include <host/assetmanagement.h>
#include <host/interface.h>
#include <host/tone_operator.h>
#include <host/units.h>

#include "color_space.h"
#include "file_asset_accessor.h"
#include "ies_light_desc.h"

namespace LumoUtils {

std::string fileBaseNameOf(const char* path) {
    if (!path)
        return {};
    std::string p = path;
    const std::size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

LumoIES::LumoIES() : LumoBlockLight(*GetLumoIESDesc(), "LumoIES Parameters") {
    GetLumoIESDesc()->MakeAutoParamBlocks(this);
}

Interval LumoIES::ObjectValidity(TimeValue t) {
    return pblock ? pblock->GetValidity(t) : FOREVER;
}

ReferenceTarget* LumoIES::Clone(RemapDir& remap) {
    auto* copy = static_cast<LumoIES*>(finishClone(new LumoIES, remap));
    copy->ReplaceReference(1, remap.CloneRef(proxyLight));
    return copy;
}

void LumoIES::EnumAuxFiles(AssetEnumCallback& callback, DWORD flags) {
    FileAssetAccessor accessor(this, ies_file, MaxSDK::AssetManagement::kPhotometricAsset);
    enumFileAsset(accessor, callback, flags);
}

float LumoIES::intensityFactor(TimeValue t, float totalLumens) {
    const double m = GetMasterScale(UNITS_METERS);
    const float power = pblock->GetFloat(ies_power, t);
    // With a profile the power becomes a ratio to the profile's own flux: 2000 lumens over a file
    // of 1000 give 2. Without a flux the divisor is 4 pi squared, which the pi below turns into
    // power / (4 pi): 1000 lumens give about 79.6 candela.
    const float candela = totalLumens > 0 ? power / totalLumens : power / 39.47842f;
    // Candela work in metres while the scene measures distance in its own units: with centimetres
    // m is 0.01, and the factor grows by 10000.
    const float k = float(1.0 / (m * m)) * candela * 3.1415927f;
    return k / host::physicalScale(t, kDefaultPhysicalScale);
}

RefResult LumoIES::EvalLightState(TimeValue t, Interval& valid, LightState* ls) {
    if (!ls)
        return REF_FAIL;
    // While viewport shading is on, the proxy answers alone; the state below serves a light
    // without a proxy or with the shading off.
    if (proxyLight && pblock->GetInt(ies_enable_viewport_shading, t))
        return proxyLight->EvalLightState(t, valid, ls);
    const bool on = pblock->GetInt(ies_enabled, t) != 0;
    const Color c = pblock->GetColor(ies_color, t);
    // The viewport's state has no profile: the power spread evenly over the sphere.
    const float intensity = intensityFactor(t, 0);
    // Dividing by the mean leaves the strength to the intensity: (1, 0.5, 0) has a mean of 0.5 and
    // becomes (2, 1, 0).
    const float mean = (c.r + c.g + c.b) / 3.0f;
    ls->type = OMNI_LGT;
    ls->tm = Matrix3();
    ls->on = on;
    // A black colour has no mean to divide by: the light is black.
    ls->color = on && mean > 0 ? c / mean : Color();
    ls->intens = on ? intensity : 0.0f;
    ls->hotsize = ls->fallsize = 0;
    ls->useNearAtten = ls->useAtten = FALSE;
    ls->nearAttenStart = ls->attenStart = 1.0f;
    ls->nearAttenEnd = ls->attenEnd = 1e20f;
    ls->shape = 1;
    ls->aspect = 1.0f;
    ls->overshoot = FALSE;
    ls->shadow = pblock->GetInt(ies_cast_shadows, t);
    ls->affectDiffuse = pblock->GetInt(ies_affect_diffuse, t);
    ls->affectSpecular = pblock->GetInt(ies_affect_specular, t);
    ls->ambientOnly = FALSE;
    if (ls->extra == 0x100)
        ls->extra = 0x120;
    valid &= pblock->GetValidity(t);
    return REF_SUCCEED;
}

ObjLightDesc* LumoIES::CreateLightDesc(INode* node, BOOL) {
    return new LumoIESObjLightDesc(node, this);
}

void LumoIES::reloadProfile(bool setPowerFromFile) {
    // The flag means that the current file was read, even if it could not be parsed, so a broken
    // file is not read again until the flag is cleared. A file that was not found leaves it at 0,
    // and the next call looks for it again.
    if (profileLoaded)
        return;
    profileFailed = 0;
    loadError.clear();
    const char* file = pblock->GetStr(ies_file, 0);
    bool loadedOk = false;
    if (file && *file) {
        MSTR path = file;
        if (IFileResolutionManager::GetInstance()->GetFullFilePath(
                path, MaxSDK::AssetManagement::kPhotometricAsset)) {
            ErrorHandle err = profile.loadIESProfile(path.c_str());
            profileLoaded = 1;
            profileFailed = err ? 1 : 0;
            if (err)
                loadError = err->text;
            releaseErrorRecord(err);
            loadedOk = !profileFailed;
        } else {
            // No file of that name: nothing of an earlier file may stay.
            profile.clear();
            profileFailed = 1;
            loadError = std::string("Cannot open IES profile \"") + file + "\"";
        }
        if (profileFailed)
            profile.clear();
    }
    if (loadedOk && proxyLight && pblock->GetInt(ies_enable_viewport_shading, 0))
        proxyLight->webFile = file;
    if (loadedOk && setPowerFromFile)
        pblock->SetValue(ies_power, 0, profile.getTotalLumens());
    int shape = 0;
    // The file's own dimensions are kept before an override replaces them in the profile, so that
    // switching the override off can restore them without another read.
    fileShapeDims = loadedOk ? profile.getShapeDims(shape) : Point3();
    if (pblock->GetInt(ies_override_shape, 0))
        applyShapeOverride();
}

void LumoIES::applyShapeOverride() {
    const float m = float(GetMasterScale(UNITS_METERS));
    const float W = pblock->GetFloat(ies_width, 0) * m, L = pblock->GetFloat(ies_length, 0) * m;
    const float H = pblock->GetFloat(ies_height, 0) * m, D = pblock->GetFloat(ies_diameter, 0) * m;
    // The signs of each shape as the profile's dimensions carry them.
    Point3 dims;
    switch (pblock->GetInt(ies_shape, 0)) {
        case kIESRectangle:
            dims = {W, L, H};
            break;
        case kIESCircle:
            dims = {-D, 0, 0};
            break;
        case kIESSphere:
            // Equal negative width and height mark the sphere: a diameter of 0.2 m gives {-0.2, 0,
            // -0.2}, where the circle gives {-0.2, 0, 0}.
            dims = {-D, 0, -D};
            break;
        case kIESVerticalCylinder:
            dims = {-D, 0, H};
            break;
        case kIESHorizontalCylinderLength:
            dims = {0, L, -D};
            break;
        case kIESHorizontalCylinderWidth:
            dims = {W, 0, -D};
            break;
        case kIESEllipseLength:
            dims = {-W, L, H};
            break;
        case kIESEllipseWidth:
            dims = {W, -L, H};
            break;
        case kIESEllipsoidLength:
            dims = {-W, L, -H};
            break;
        case kIESEllipsoidWidth:
            dims = {W, -L, -H};
            break;
        default:
            dims = {0, 0, 0};
            break;
    }
    profile.setShapeDims(dims.x, dims.y, dims.z);
}

void LumoIES::proc(ILoad*) {
    profileLoaded = 0;
    webBuilt = false;
    reloadProfile(false);
    // Remembered so that a later notification for the same file name does not count as a new file
    // and replace the saved power with the file's flux.
    fileBaseName = fileBaseNameOf(pblock->GetStr(ies_file, 0));
    syncProxyLight(true);
}

RefResult LumoIES::NotifyRefChanged(Interval, ReferenceTarget* target, PartID& part,
                                    RefMessage message) {
    if (message == REFMSG_MERGED) {
        exclList.OnMerge(reinterpret_cast<IMergeManager*>(part));
        return REF_STOP;
    }
    // The proxy is a reference too, so its changes also arrive here; ignoring them keeps the flow
    // one way, from the block to the proxy.
    if (message != REFMSG_CHANGE || target != pblock || !pblock)
        return REF_SUCCEED;
    // Read once and kept, because the SetValue calls below send notifications of their own while
    // this one is still being handled.
    const ParamID changed = pblock->LastNotifyParamID();
    const TimeValue now = GetCOREInterface()->GetTime();
    switch (changed) {
        case ies_enabled:
            if (proxyLight)
                proxyLight->SetUseLight(pblock->GetInt(ies_enabled, now));
            break;
        case ies_cast_shadows:
            if (proxyLight)
                proxyLight->SetShadow(pblock->GetInt(ies_cast_shadows, now));
            break;
        case ies_color:
            if (proxyLight && pblock->GetInt(ies_color_mode, now) == 0)
                fillProxyColour(now);
            break;
        case ies_power:
            if (proxyLight)
                proxyLight->intensity = pblock->GetFloat(ies_power, now);
            break;
        case ies_affect_diffuse:
            if (proxyLight)
                proxyLight->SetAffectDiffuse(pblock->GetInt(ies_affect_diffuse, now));
            break;
        case ies_affect_specular:
            if (proxyLight)
                proxyLight->SetAffectSpecular(pblock->GetInt(ies_affect_specular, now));
            break;
        case ies_enable_viewport_shading:
            syncProxyLight(false);
            break;
        case ies_rotation_X:
        case ies_rotation_Y:
        case ies_rotation_Z:
            // The rotation ids are consecutive, so the difference is the axis index:
            // ies_rotation_Y gives 1. Reordering the enum would turn the wrong axis.
            if (proxyLight)
                proxyLight->webRotation[changed - ies_rotation_X] = pblock->GetFloat(changed, now);
            break;
        case ies_file: {
            const std::string base = fileBaseNameOf(pblock->GetStr(ies_file, 0));
            // Names are compared without their folders: the same file name in another folder is
            // reloaded but keeps the current power, while a different name takes the new file's
            // flux.
            const bool fileChanged = base != fileBaseName;
            fileBaseName = base;
            profileLoaded = 0;
            webBuilt = false;
            reloadProfile(fileChanged);
            break;
        }
        case ies_use_light_shape:
        case ies_override_shape:
        case ies_shape:
        case ies_height:
        case ies_width:
        case ies_length:
        case ies_diameter:
            applyIESEnableRules(paramMap, pblock, GetCOREInterface()->GetTime());
            if (pblock->GetInt(ies_override_shape, 0)) {
                applyShapeOverride();
            } else {
                profile.setShapeDims(fileShapeDims.x, fileShapeDims.y, fileShapeDims.z);
            }
            break;
        case ies_color_temperature:
        case ies_color_mode:
            applyIESEnableRules(paramMap, pblock, GetCOREInterface()->GetTime());
            if (pblock->GetInt(ies_color_mode, 0) == 1) {
                Color c = blackbodyColor(pblock->GetFloat(ies_color_temperature, 0));
                // The largest component is brought to 1, so the temperature sets the hue and not
                // the brightness: (2, 1, 0.5) becomes (1, 0.5, 0.25).
                const float top = c.maxComponent();
                if (top > 0)
                    c /= top;
                pblock->SetValue(ies_color, GetCOREInterface()->GetTime(), c);
            }
            fillProxyColour(now);
            break;
        case ies_targeted:
            switchTarget();
            break;
        default:
            break;
    }
    return REF_SUCCEED;
}

}  // namespace LumoUtils
