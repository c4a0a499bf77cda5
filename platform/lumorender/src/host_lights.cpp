/*
 * Turns the host's light nodes into lights the renderer can shade with. makeHostLight reads a node
 * once, at a given time, into a parameter struct; computeDirectLight and emitPhoton then work from
 * those parameters without going back to the node. Each direct result is also added to the light's
 * render channels.
 */
#include "host_lights.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/lights.h"
#include "lumocore/bsdf.h"
#include "lumocore/channels.h"
#include "lumocore/core.h"

namespace LumoUtils {

void LumoRenderLightWithChannels::writeRenderChannels(const LumoContext& ctx,
                                                      const Color& value) const {
    if (!ctx.channelWriter)
        return;
    // Added, not written: a sample whose camera ray meets several surfaces (through
    // transparency) sums the light they get, as the lighting channel does.
    for (int c : renderChannels)
        ctx.channelWriter->addToChannel(c, value);
}

Color HostLight::computeDirectLight(const LumoContext& ctx, BRDFSampler& brdf) {
    Point3 n = ctx.shadingNormal;
    double origin[3];
    float offset = ctx.core ? ctx.core->getSecondaryRayOffset() : 1e-4f;
    // Lifts the shadow ray's start off the surface along the shading normal, so that it does not
    // meet the surface it leaves.
    for (int a = 0; a < 3; ++a)
        origin[a] = ctx.hit.point[a] + double(n[a]) * offset;
    Point3 toLight;
    double distance;
    Color light = p_.color;
    if (p_.kind == HostLightParams::Directional) {
        toLight = (-p_.direction).Normalize();
        distance = std::numeric_limits<double>::infinity();
    } else {
        Point3 d(float(p_.position.x - origin[0]), float(p_.position.y - origin[1]),
                 float(p_.position.z - origin[2]));
        distance = d.Length();
        // A light exactly at the shaded point has no direction, and dividing by the distance would
        // fail; the negated test stops NaN as well.
        if (!(distance > 0))
            return {};
        toLight = d / float(distance);
        // At distance 4, decay 1 leaves a quarter of the light and decay 2 a sixteenth; other
        // values leave it undimmed.
        if (p_.decay == 1)
            light = light * float(1.0 / distance);
        else if (p_.decay == 2)
            light = light * float(1.0 / (distance * distance));
    }
    // Tested before the shadow ray, so a light behind the shading normal costs no tracing.
    if (DotProd(toLight, n) <= 0)
        return {};
    if (p_.shadows && ctx.core) {
        // Transmittance is per channel, so a coloured occluder tints the light; only when all
        // three channels are blocked is the evaluation skipped.
        Color through = ctx.core->shadowTransmittance(ctx, origin, toLight, distance);
        if (through.r <= 0 && through.g <= 0 && through.b <= 0)
            return {};
        light = light * through;
    }
    Color lightOrig = light;
    Color result = brdf.eval(ctx, toLight, light, lightOrig, 1e18f, kBrdfEvalDiffuse);
    writeRenderChannels(ctx, result);
    return result;
}

// For a light that is not directional, the caller must have put the photon's direction into
// ctx.ray first; it is copied out before setRay replaces the ray.
void HostLight::emitPhoton(LumoContext& ctx, float scale) {
    double origin[3] = {p_.position.x, p_.position.y, p_.position.z};
    Point3 d = p_.kind == HostLightParams::Directional
                   ? p_.direction.Normalize()
                   : Point3(ctx.ray.dir[0], ctx.ray.dir[1], ctx.ray.dir[2]);
    float dir[3] = {d.x, d.y, d.z};
    ctx.setRay(origin, dir, 0.0, std::numeric_limits<double>::infinity());
    ctx.resultColor = p_.color * scale;
}

std::unique_ptr<LumoRenderLight> makeHostLight(INode* node, TimeValue t) {
    if (!node)
        return nullptr;
    ObjectState os = node->EvalWorldState(t);
    // The cast gives null for a missing object as well as for one that is no light.
    auto* light = dynamic_cast<GenLight*>(os.obj);
    if (!light)
        return nullptr;
    HostLightParams p;
    // A light that is switched off lights nothing.
    if (!light->GetUseLight())
        return nullptr;
    Matrix3 tm = node->GetNodeTM(t);
    int type = light->Type();
    if (type == DIR_LIGHT) {
        p.kind = HostLightParams::Directional;
        // The light shines down its node's negative z axis: an unrotated node gives (0, 0, -1),
        // which computeDirectLight negates to point towards the light.
        p.direction = (-tm.GetRow(2)).Normalize();
    } else if (type == OMNI_LIGHT) {
        p.kind = HostLightParams::Omni;
        p.position = tm.GetTrans();
        p.decay = light->GetDecayType();
    } else {
        return nullptr;
    }
    p.color = light->GetRGBColor(t) * light->GetIntensity(t);
    p.shadows = light->GetShadow() != 0;
    return std::make_unique<HostLight>(p);
}

}  // namespace LumoUtils
