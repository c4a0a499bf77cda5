/*
 * Draws shadow samples of the sun's disc for one shading point. The calls build on each other:
 * setup stores the biased origin, axes, normal and flags, sampleRay aims a ray from that origin
 * and remembers its direction, and getSample combines both with what the ray met. A sampler thus
 * carries the state of one point at a time, and a new setup overwrites it.
 */
#include "sun_light_sampler.h"

#include <algorithm>
#include <numbers>

#include "lumocore/bsdf.h"
#include "lumocore/core.h"
#include "sun_sampling.h"

namespace LumoUtils {

int SunLightSampler::getSubdivs() {
    return context ? context->params.shadowSubdivs : 0;
}

LumoContext* SunLightSampler::setup(const LumoContext& ctx, BRDFSampler& brdf) {
    if (!context || !sunConeAboveSurface(context, ctx.shadingNormal))
        return nullptr;
    // getSample records the same doubled colour, so the two factors must change together.
    Color mult = context->irradianceColor * 2.0f;
    mult = brdf.getLightMult(mult);
    // This compares a squared length, so light shorter than 1e-6 counts as none: a grey of 5e-7
    // sums to 7.5e-13 and is dropped.
    if (mult.r * mult.r + mult.g * mult.g + mult.b * mult.b < 1e-12f)
        return nullptr;
    LumoContext* child = ctx.newSamplingContext(mult, ctx.shadingNormal);
    if (!child)
        return nullptr;
    if (setupProc)
        setupProc->apply(*child);
    const SunFrame& f = context->frame;
    axisU = f.u;
    axisV = f.v;
    direction = f.w;
    origin = sunShadingOrigin(context, ctx);
    normal = ctx.shadingNormal;
    shadowColor = Color();
    flags = sunEvalFlags(context, ctx) | kSunSamplerEvalFlag;
    if (!(ctx.core && ctx.core->settings().lightSamplerFlag8))
        flags &= ~kSunSamplerEvalFlag;
    return child;
}

// u spreads samples evenly over the cosine: with a disc cosine of 0.8, u = 0.5 gives 0.9 and u = 1
// the centre. A direction under the surface returns 0 before any ray is set, leaving sampled as it
// was.
float SunLightSampler::sampleRay(const LumoContext& ctx, LumoContext& sampleCtx, float u) {
    const float phi = 2.0f * std::numbers::pi_v<float> * BRDFSampler::getDMCParam(sampleCtx, 1);
    const Point3 d = sunConeDirection(context, u, phi);
    if (DotProd(d, normal) < 1e-6f)
        return 0.0f;
    const double o[3] = {origin.x, origin.y, origin.z};
    const float dir[3] = {d.x, d.y, d.z};
    // The footprint first: the core's derivative set-up also points the ray, which then
    // starts at the biased origin and reaches from 0.
    setReflectDerivs(ctx, sampleCtx, d, 1, 1e18);
    sampleCtx.setRay(o, dir, 0.0, 1e18, ctx.hit.id);
    sampled = d;
    shadowColor = Color();
    return 1.0f;
}

float SunLightSampler::getSample(const LumoContext&, LightSample& record) {
    const Color light = context->irradianceColor * 2.0f;
    const Color o = record.transparency;  // what the shadow ray found in the way
    record.light = light;
    // Transparency counts here as the share held back: 0.25 lets 0.75 of the light through, and
    // values above 1 clamp to black.
    record.shadowedLight =
        Color(std::max(0.0f, 1 - o.r) * light.r, std::max(0.0f, 1 - o.g) * light.g,
              std::max(0.0f, 1 - o.b) * light.b);
    // Where the sample lies on the light: the point of the sun's plane (through its
    // position, across its direction) over the shading point.
    const Point3 local = context->frame.toFrame(origin);
    // Leaving out local z projects the origin along the sun's direction: local (3, 4, 50) becomes
    // 3 along axisU and 4 along axisV.
    record.point = context->frame.origin + axisU * local.x + axisV * local.y;
    record.normal = Point3(0, 0, 0);
    record.direction = sampled;
    record.toLight = sampled;
    record.far = 1e18f;
    record.flags = flags;
    return 1.0f;
}

bool SunLightSampler::castsShadows(const LumoContext& ctx) {
    return ctx.core && ctx.core->settings().shadows;
}

void SunLightSampler::getEmissionPdfs(const LumoContext& ray, float& a, float& b) {
    a = 1.0f;
    const float r = context->params.photonEmitRadius;
    const Point3 o(float(ray.ray.origin[0]), float(ray.ray.origin[1]), float(ray.ray.origin[2]));
    const Point3 local = context->frame.toFrame(o);
    const float area = std::numbers::pi_v<float> * r * r;
    // A radius of 2 gives 1 / 12.57, about 0.08. The area test comes first so that a zero radius
    // never divides.
    b = area > 0 && local.x * local.x + local.y * local.y <= r * r ? 1.0f / area : 1e18f;
}

}  // namespace LumoUtils
