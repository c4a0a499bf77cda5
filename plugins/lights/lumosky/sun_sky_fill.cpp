/*
 * Copies one sun node's parameters, world transform and target distance at a given time into the
 * record the sun and sky model is set up from. Filling starts from a default record and stops
 * there for a node of another kind; otherwise the parameters are followed by the renderer's unit
 * switches and, last, the target. The search for the sun to follow applies the same node test, so
 * what it returns can be passed straight to the filling.
 */
#include "sun_sky_fill.h"

#include <host/inode.h>
#include <host/interface.h>
#include <host/tone_operator.h>
#include <lumorender/render_settings.h>

#include "sun_params.h"

namespace LumoUtils {
namespace {

constexpr float kDefaultPhysicalUnit = 1500.0f;

bool isSun(INode* node) {
    Object* obj = node ? node->GetObjectRef() : nullptr;
    return obj && obj->ClassID() == LUMOSUN_CLASS_ID && obj->GetParamBlock(0);
}

// Pre-order from the root, children from the last to the first.
void findSun(INode* node, INode*& firstOn, INode*& first) {
    // Once a sun that is on has been found, this test and the loop condition below unwind the
    // whole walk.
    if (firstOn)
        return;
    if (isSun(node)) {
        if (!first)
            first = node;
        // The switch is read at time 0, so an animated one counts by its value there.
        if (node->GetObjectRef()->GetParamBlock(0)->GetInt(sun_enabled, 0)) {
            firstOn = node;
            return;
        }
    }
    for (int i = node->NumberOfChildren() - 1; i >= 0 && !firstOn; --i)
        findSun(node->GetChildNode(i), firstOn, first);
}

}  // namespace

void rendererUnitFlags(std::uint8_t& legacy, std::int32_t& physical) {
    legacy = 0;
    physical = 1;
    Renderer* r = GetCOREInterface()->GetCurrentRenderer();
    auto* settings = r ? dynamic_cast<LumoRenderSettingsInterface*>(
                             r->GetInterface(LUMO_RENDER_SETTINGS_INTERFACE))
                       : nullptr;
    if (settings) {
        // Asked in this order, as the renderer expects.
        legacy = settings->getLegacyUnits() ? 1 : 0;
        physical = settings->getPhysicalUnits() ? 1 : 0;
    }
}

float exposurePhysicalUnit(TimeValue t) {
    return host::physicalScale(t, kDefaultPhysicalUnit);
}

void fillSunSkyParams(INode* node, TimeValue t, SunSkyParams& p, Interval& valid) {
    p = SunSkyParams();
    if (!isSun(node))
        return;
    IParamBlock2* pb = node->GetObjectRef()->GetParamBlock(0);
    Interval tmValid = FOREVER;
    Matrix3 tm = node->GetObjectTM(t, &tmValid);
    valid &= tmValid;
    // The third row is the node's local z axis in world space; normalizing takes out the node's
    // scale.
    p.sunDirection = tm.GetRow(2).Normalize();
    p.sunPosition = tm.GetTrans();
    p.shadowSubdivs = pb->GetInt(sun_shadow_subdivs, t);
    p.shadowBias = pb->GetFloat(sun_shadow_bias, t);
    p.photonEmitRadius = pb->GetFloat(sun_photon_emit_radius, t);
    p.turbidity = pb->GetFloat(sun_turbidity, t);
    p.ozone = pb->GetFloat(sun_ozone, t);
    p.waterVapour = pb->GetFloat(sun_water_vapour, t);
    p.intensityMultiplier = pb->GetFloat(sun_intensity_multiplier, t);
    p.sizeMultiplier = pb->GetFloat(sun_size_multiplier, t);
    p.filterColor = pb->GetColor(sun_filter_color, t);
    p.invisible = pb->GetInt(sun_invisible, t);
    p.skyModel = pb->GetInt(sun_sky_model, t);
    p.horizontalIlluminance = pb->GetFloat(sun_indirect_horiz_illum, t);
    p.affectDiffuse = pb->GetInt(sun_affect_diffuse, t);
    p.affectSpecular = pb->GetInt(sun_affect_specular, t);
    rendererUnitFlags(p.legacyUnits, p.physicalScale);
    p.targetDistance = 0;
    if (INode* target = node->GetTarget()) {
        Interval targetValid = FOREVER;
        Point3 at = target->GetNodeTM(t, &targetValid).GetTrans();
        valid &= targetValid;
        // Measured between the two nodes' own transforms: a sun at (0, 0, 300) aimed at the origin
        // gives 300. Without a target the distance stays 0.
        p.targetDistance = Length(node->GetNodeTM(t).GetTrans() - at);
    }
}

INode* findFirstEnabledSun(Interface* ip) {
    INode *firstOn = nullptr, *first = nullptr;
    if (ip)
        findSun(ip->GetRootNode(), firstOn, first);
    return firstOn ? firstOn : first;
}

}  // namespace LumoUtils
