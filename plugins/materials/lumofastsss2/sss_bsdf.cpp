/*
 * Turns a target reflectance and mean free path into scattering coefficients and shades with them.
 * A hit is shaded as a plain diffuse surface, as a prepass result, or as the final sum of light
 * map, single scattering and diffuse light. init must run first for a hit, because the shading
 * methods read params, k, plainMode and blurRatio from it. Direct light passes through eval into
 * lightSum and then directTotal, while traceForward computes the remaining light. Raytraced single
 * scattering uses one depth sampler, driven by singleScatter for solid objects and by the volume's
 * segments in the refractive mode.
 */
#include "sss_bsdf.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumocore/channels.h"
#include "lumocore/context.h"
#include "lumocore/core.h"
#include "sss_light_map.h"
#include "sss_optics.h"

namespace LumoUtils {

namespace {

double dot(const Point3& a, const Point3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

Point3 rayDir(const LumoContext& ctx) {
    return {ctx.ray.dir[0], ctx.ray.dir[1], ctx.ray.dir[2]};
}

float mean(const Color& c) {
    return (c.r + c.g + c.b) / 3;
}

float channel(const Color& c, int i) {
    return i == 0 ? c.r : i == 1 ? c.g : c.b;
}
float& channel(Color& c, int i) {
    return i == 0 ? c.r : i == 1 ? c.g : c.b;
}

// 1 - g, kept off 0 so that sigma_s stays finite at g = 1.
float forwardness(float g) {
    return std::max(1 - g, 1e-6f);
}

// Scaled so that g = 0 gives 1 in every direction, without the usual 1 / (4 pi). With g = 0.5, a
// cosine of 1 gives q = 0.25 and the value 6, and a cosine of -1 gives q = 2.25 and about 0.22. At
// g = 1 and cosine 1, q is 0 and the guard returns 0 instead of dividing by it.
float henyeyGreenstein(float g, double cosine) {
    float q = float(1 + g * (g - 2 * cosine));
    return q >= 1e-6f ? (1 - g * g) / std::sqrt(q * q * q) : 0;
}

bool lightWeights(const LumoContext& ctx) {
    return ctx.core && ctx.core->useLightWeights(ctx);
}

}  // namespace

// Inverts the diffusion model per channel: the reflectance gives the reduced albedo a, and a with
// the mean free path gives the sigmas. For a = 2/3, a length of 2 and g = 0: root = 1, sigmaTr =
// sigmaTp = 0.5, sigmaSp = 1/3, sigmaA = 1/6, D = 2/3, the real source lies at depth 2, and alpha
// = 2/3.
void computeCoefficients(const FastSSS2Params& p, const Color& rd, const Color& mfp,
                         SSSCoefficients& k) {
    const float g = p.phaseFunction;
    for (int c = 0; c < 3; ++c) {
        float l = channel(mfp, c);
        // A length of 0.001 or less switches the channel's transport off: the sigmas and source
        // depths become 0 and alpha falls back to 1. multipleScatterColor does not depend on the
        // length and keeps its value.
        float sigmaTr = l > 0.001f ? 1 / l : 0;
        float a = p.reducedAlbedo(channel(rd, c), c);
        float root = std::sqrt(3 * (1 - a));
        float sigmaTp = sigmaTr / root;
        float sigmaSp = a * sigmaTp;
        // Absorption is what scattering leaves of sigmaTp. At a = 0 the quotient would divide by
        // zero, and there all of the extinction is absorption.
        float sigmaA = a > 0 ? (1 - a) / a * sigmaSp : sigmaTp;
        float rdA = a * 0.5f * (1 + std::exp(-(4.0f / 3.0f) * p.A * root)) * std::exp(-root);
        float D = sigmaTp > 0.001f ? 1 / (3 * sigmaTp) : 0;
        // Undoes sigma_s' = sigma_s * (1 - g): at g = 0.9 the real scattering is ten times the
        // reduced one.
        float sigmaS = sigmaSp / forwardness(g);
        float sigmaT = sigmaA + sigmaS;
        float alpha = sigmaT > 0.001f ? sigmaS / sigmaT : (sigmaS < 0.001f ? 1.0f : 0.0f);
        channel(k.dipole.reducedAlbedo, c) = a;
        channel(k.dipole.effectiveTransport, c) = sigmaTr;
        channel(k.dipole.realSourceDepth, c) = 3 * D;
        channel(k.dipole.virtualSourceDepth, c) = D * (3 + 4 * p.A);
        channel(k.absorption, c) = sigmaA;
        channel(k.reducedScattering, c) = sigmaSp;
        channel(k.reducedExtinction, c) = sigmaTp;
        channel(k.diffusionConstant, c) = D;
        channel(k.halfScattering, c) = sigmaS / 2;
        channel(k.multipleScatterColor, c) = rdA;
        channel(k.extinction, c) = sigmaT;
        channel(k.singleScatterAlbedo, c) = alpha;
    }
}

Color pathTransmittance(const Color& extinction, float h, float s, float ior) {
    // q is the squared cosine of the refracted angle by Snell's law. At h = 1 it is 1 and so is r,
    // which leaves exp(-sigma_t * s); at h = 0.6 and an index of 1.6 it is 0.75 and r is about
    // 0.69.
    float q = 1 - (1 - h * h) / (ior * ior);
    // The negated test also catches NaN, which h = 1 with an index of 0 produces as 0 / 0.
    if (!(q > 0) || !(ior > 0))
        return {};
    float r = h / std::sqrt(q);
    return {h * std::exp(-extinction.r * s * r), h * std::exp(-extinction.g * s * r),
            h * std::exp(-extinction.b * s * r)};
}

// --- phase function ---

int singleScatterSamples(int subdivs) {
    // Squared in 64 bits so that the clamp sees the true product: 50000 gives 2.5e9, held to the
    // int maximum, and 0 still gives one sample.
    long long n = subdivs;
    return int(std::clamp<long long>(n * n, 1, std::numeric_limits<int>::max()));
}

// Consumes the whole multiplier: m is black afterwards, so nothing is left for a further layer.
Color PhaseFunctionBRDF::getDiffuseColor(Color& m) {
    Color r = color * m;
    m = Color();
    return r;
}

Color PhaseFunctionBRDF::eval(const LumoContext& ctx, const Vector& L, Color& light,
                              Color& lightOrig, float p, int flags) {
    Color r;
    // Accepts only the normal's half-space. The depth sampler covers the full sphere by lighting
    // the point twice with the normal flipped in between.
    if (dot(L, ctx.shadingNormal) >= 0 && (flags & kBrdfEvalDiffuse)) {
        float hg = henyeyGreenstein(params ? params->phaseFunction : 0, dot(L, rayDir(ctx)));
        // Power heuristic weight against a fixed density of 0.5, whose square is the 0.25: p = 0.5
        // gives a weight of one half.
        if (lightWeights(ctx))
            hg *= p * p / (0.25f + p * p);
        r = color * light * hg;
    }
    // The light is used up even when the direction was rejected above.
    light = Color();
    lightOrig = Color();
    return r;
}

void PhaseFunctionBRDF::traceForward(LumoContext& ctx, int doDiffuse) {
    writeForwardResult(ctx, doDiffuse ? ctx.getDiffuseLight() : Color());
}

void SSSSingleScatterSampler::sampleColor(Color& result, LumoContext& rc, LumoContext&, float u,
                                          float& weight) {
    result = Color();
    weight = 1;
    LumoContext& c = ray ? *ray : rc;
    const Color& st = coefficients->extinction;
    // Depths are drawn for the channel with the least extinction, which reaches deepest. The other
    // channels fall off at least as fast, so no component of T can exceed 1 / sigmaMin.
    float sigmaMin = std::min({st.r, st.g, st.b});
    float t = -std::log(u) / sigmaMin;
    // A depth past the far wall counts as a black sample with weight 1, which keeps the average
    // right. The negated test also ends the sample when t is infinite or NaN, as with u = 0 or no
    // extinction.
    if (!(t <= maxDistance))
        return;
    // exp(-sigmaMin * t) equals u, so this is the density of the drawn depth. With sigmaMin = 2
    // and u = 0.5, t is about 0.35, the density 1 and that channel's T 0.5.
    float pdf = sigmaMin * u;
    Color T(std::exp(-st.r * t) / pdf, std::exp(-st.g * t) / pdf, std::exp(-st.b * t) / pdf);
    // Saves the light loop where almost nothing would get back out.
    if (mean(T) < 0.001f)
        return;
    // Moves the shared context itself, so its hit distance no longer marks the far wall after the
    // first sample; callers put that into maxDistance beforehand.
    c.hit.distance = t;
    for (int a = 0; a < 3; ++a)
        c.hit.point[a] = c.ray.origin[a] + double(c.ray.dir[a]) * t;
    Color L;
    if (c.core) {
        // One pass per half-space around the normal. The second flip restores the normal for the
        // next sample, which reuses this context.
        L = c.core->computeDirectLight(c, phase);
        c.flipNormal();
        L += c.core->computeDirectLight(c, phase);
        c.flipNormal();
    }
    result = T * L * 0.5f;
}

// --- the subsurface layer ---

void FastSSS2BSDF::init(LumoContext& ctx, const FastSSS2Params* snapshot, const Color& subSurface,
                        const Color& scatter, float lengthFactor, int prepassRate,
                        LumoVolume* vol) {
    params = snapshot;
    volume = vol;
    diffuseReflectance = subSurface;
    Color l = scatter * (1.0f / lengthFactor);
    // The footprint clamp: a mean free path below the pixel's footprint in the light map
    // cannot be resolved, so the dipole is widened to it and direct light makes up the rest.
    float t = float(ctx.hit.distance);
    // Offsets of the hit point for one pixel step in x and y; the longer one sets the footprint e.
    // Each prepass rate step below 0 doubles it, so a rate of -2 gives four times the footprint of
    // rate 0.
    Point3 dx = ctx.diffs.dDdx * t + ctx.diffs.dOdx, dy = ctx.diffs.dDdy * t + ctx.diffs.dOdy;
    double rateScale = std::ldexp(1.0, -std::clamp(prepassRate, -60, 60));
    float e = float(2 * params->prepassBlur * rateScale *
                    std::sqrt(std::max(dx.LengthSquared(), dy.LengthSquared())));
    float m = 1e18f;
    // Zero channels are left out, as they would otherwise force the ratio to 0. If all are zero, m
    // stays at 1e18 and no widening takes place.
    for (int c = 0; c < 3; ++c)
        if (channel(l, c) != 0)
            m = std::min(m, channel(l, c));
    float ratio = 1;
    // All channels are scaled together, which keeps their proportions. With m = 0.5 and e = 2 the
    // ratio is 0.25 and the lengths grow fourfold; the light map then counts for 0.25 and eval
    // adds 0.75 as direct diffuse light.
    if (m < e) {
        ratio = m / e;
        l = l * (1 / ratio);
    }
    computeCoefficients(*params, diffuseReflectance, l, k);
    hitInside = ctx.hitInside;
    lightSum = directTotal = Color();
    // Subsurface shading needs flag bit 0 set, none of the bits in 0x40030, and a diffuse level of
    // 0. Everything else gets the plain diffuse surface.
    plainMode = !((ctx.rayFlags & 0x40030u) == 0 && (ctx.rayFlags & 1u) && ctx.diffuseLevel < 1);
    reportAsSelfIllumination = 0;
    if (ctx.core)
        if (auto* o = static_cast<ServicesOptions*>(
                ctx.core->getServicesInterface(kServicesKeepFileNameInterface)))
            reportAsSelfIllumination = o->reportSubsurfaceAsSelfIllumination() ? 1 : 0;
    blurRatio = Color(1, 1, 1);
    if (plainMode || ctx.isPrepass()) {
        color = diffuseReflectance;
    } else {
        blurRatio = Color(ratio, ratio, ratio);
        // Must match the diffuse light terms that singleScatter and traceForward add to E: the
        // single scattering share in every mode but 0, and the multiple scattering share only
        // without scatterGI.
        color = (params->singleScatter >= 1 ? k.singleScatterAlbedo * params->K : Color()) +
                (params->scatterGI ? Color() : k.multipleScatterColor);
    }
    roughness = 0;
    useLightWeights = lightWeights(ctx) ? 1 : 0;
    doubleSided = 1;
    normal = ctx.shadingNormal;
}

const SSSLightMap* FastSSS2BSDF::activeMap() const {
    return params->activeLightMap ? params->activeLightMap : &params->lightMap;
}

// Sums the dipole over the point tree from its root and divides by the summed weights, so the
// result is a weighted mean irradiance times the reflectance. A sum of 0.3 with weight 0.6 gives
// 0.5, and a reflectance of 0.4 makes that 0.2. Channels with almost no weight skip the division.
Color FastSSS2BSDF::lookupLightMap(LumoContext& ctx) {
    Point3 p;
    // The position is summed in doubles, frame origin offset included, and only then narrowed to
    // float.
    for (int a = 0; a < 3; ++a)
        p[a] = float(ctx.ray.origin[a] + double(ctx.ray.dir[a]) * ctx.hit.distance +
                     (ctx.core ? ctx.core->frameData().originOffset[a] : 0));
    Color s, w;
    const IlluminationMap& tree = activeMap()->tree;
    tree.accumulateDipole(tree.root(), p, s, w, k.dipole);
    Color r(w.r > 1e-6f ? s.r / w.r : s.r, w.g > 1e-6f ? s.g / w.g : s.g,
            w.b > 1e-6f ? s.b / w.b : s.b);
    return r * k.multipleScatterColor;
}

Color FastSSS2BSDF::eval(const LumoContext& ctx, const Vector& L, Color& light, Color& lightOrig,
                         float p, int flags) {
    if (plainMode)
        return DiffuseBRDF_roughness::eval(ctx, L, light, lightOrig, p, flags);
    double c = dot(L, ctx.shadingNormal);
    if (!(flags & kBrdfEvalDiffuse) || c < 0)
        return {};
    float cf = float(c);
    Color result;
    // Simple mode: single scattering is evaluated per light here, with both directions refracted
    // into the object, so singleScatter traces nothing for it.
    if (params->singleScatter == 1) {
        Point3 d = rayDir(ctx);
        float co = float(-dot(d, ctx.shadingNormal));
        if (co < 1e-6f || cf < 1e-6f || cf + co < 1e-6f)
            return {};
        bool tir = false;
        Point3 to = refractDirection(d, ctx.shadingNormal, params->IOR, tir);
        Point3 ti = refractDirection(-L, ctx.shadingNormal, params->IOR, tir);
        float hg = henyeyGreenstein(params->phaseFunction, dot(-ti, to));
        float ior2 = params->IOR * params->IOR;
        // ki and ko are the index times the cosines of the refracted light and view directions.
        // Seen and lit head-on the index cancels: at 1.5 both are 1.5 and the factor is 1.5 / 4 /
        // 3 = 0.125 before hg.
        float ki = std::sqrt(std::max(0.0f, cf * cf + ior2 - 1));
        float ko = std::sqrt(std::max(0.0f, co * co + ior2 - 1));
        if (ko + ki > 0)
            result = k.singleScatterAlbedo * light * (cf * (ki / 4) / (ko + ki) * hg);
    }
    // Makes up the part the widened dipole gave away in init; the light map's share is scaled by
    // blurRatio itself.
    if (mean(blurRatio) < 0.999999f)
        result += k.multipleScatterColor * light * (Color(1, 1, 1) - blurRatio) * cf;
    // Power heuristic against cosine sampling, whose density is 2 * cf in these units: p = 2 * cf
    // gives one half.
    result = result * (p * p / ((2 * cf) * (2 * cf) + p * p));
    lightSum += result;
    light = Color();
    lightOrig = Color();
    return result;
}

Color FastSSS2BSDF::singleScatter(LumoContext& ctx, int doDiffuse, Color& E) {
    const int mode = params->singleScatter;
    if (mode == 0)
        return {};
    // In the prepass diffusePart stays untouched, which lets traceForward discard it there.
    if (!ctx.isPrepass())
        E += k.singleScatterAlbedo * params->K * ctx.getDiffuseLight();
    if (mode == 1)
        return {};
    if (!volume && (ctx.isPrepass() || hitInside))
        return {};
    // Relative index for the refraction: the object's own, divided by that of the medium around it
    // where there is one. An index of 1.5 inside a medium of 1.33 gives about 1.13.
    float eta = params->IOR;
    Point3 d = rayDir(ctx);
    if (LumoVolume* current = ctx.currentVolume()) {
        bool entering = dot(d, ctx.geomNormal) < 0;
        if (ctx.backSide)
            entering = !entering;
        LumoVolume* outer = ctx.getVolume(nullptr);
        if (entering) {
            if (outer)
                eta = params->IOR / outer->getIOR(ctx);
        } else if (outer != current) {
            // getVolume(nullptr) names a volume other than the current one on the way out, so the
            // ray goes on unbent.
            eta = 1;
        } else if (LumoVolume* around = ctx.getVolume(current)) {
            eta = params->IOR / around->getIOR(ctx);
        }
    }
    bool tir = false;
    Point3 t = refractDirection(d, ctx.shadingNormal, eta, tir).Normalize();
    // The child must be released on every path from here on, so the branches below fall through to
    // the release instead of returning.
    LumoContext* child = ctx.newChild(1, Color(1, 1, 1), 0x8004u, t);
    if (!child)
        return {};
    Color result;
    if (volume) {
        // Two limits: from refractionDepth on the ray continues straight instead of bending, and
        // from kMaxRefractiveDepth on nothing is traced and the result stays black.
        if (ctx.rayDepth < kMaxRefractiveDepth) {
            if (ctx.rayDepth >= params->refractionDepth)
                t = d;
            float dir[3] = {t.x, t.y, t.z};
            child->setRay(ctx.hit.point, dir, 0, 1e18, ctx.hit.id);
            result = child->traceAndShade();
        }
    } else {
        float dir[3] = {t.x, t.y, t.z};
        child->setRay(ctx.hit.point, dir, 0, 1e18, ctx.hit.id);
        // Finds the far wall, which bounds the depths to sample. A ray that hits nothing
        // contributes no light.
        if (child->trace()) {
            child->setRayType(2);
            child->shadingNormal = ctx.shadingNormal;
            child->geomNormal = ctx.shadingNormal;
            // The sampled points lie inside the object, not on the wall just hit, so no surface id
            // may be carried over.
            child->hit.id = kNoSkipId;
            if (child->hitInside)
                child->flipNormal();
            int n = ctx.isPrepass() || ctx.diffuseLevel > 0 ? 1 : params->singleScatterSubdivs;
            SSSSingleScatterSampler sampler;
            sampler.coefficients = &k;
            sampler.phase.color = k.halfScattering;
            sampler.phase.params = params;
            // Read before sampling starts, because sampleColor overwrites the child's hit
            // distance.
            sampler.maxDistance = float(child->hit.distance);
            sampler.ray = child;
            if (ctx.core)
                ctx.core->sampleAdaptive(ctx, sampler, result, singleScatterSamples(n),
                                         kSingleScatterSamplerId);
        }
    }
    child->release();
    (void)doDiffuse;
    return result;
}

void FastSSS2BSDF::traceForward(LumoContext& ctx, int doDiffuse) {
    Color result;
    // Rays with negligible weight and transparency rays end here; the latter are answered by
    // getTransparency.
    if (mean(ctx.rayWeight) < 1e-6f || (ctx.rayFlags & kRayTransparency)) {
        writeForwardResult(ctx, result);
        return;
    }
    if (plainMode) {
        result = doDiffuse ? diffuseReflectance * ctx.getDiffuseLight() : Color();
        // Even a plain surface follows the refracted ray in the refractive mode, since the
        // volume's light arrives only that way.
        if (params->singleScatter == 2 && volume) {
            Color e;
            result += singleScatter(ctx, doDiffuse, e);
            result += e;
        }
    } else if (ctx.isPrepass()) {
        const int type = ctx.rayType();
        // The irradiance lookups run as ray type 2; the type is restored before singleScatter and
        // the diffuse light are evaluated.
        ctx.setRayType(2);
        Color M;
        const SSSLightMap* active = activeMap();
        IrradianceMap* map = active->ownerIndex != -1 && ctx.core
                                 ? ctx.core->getIrradianceMap(ctx, active->ownerIndex)
                                 : nullptr;
        if (map && !hitInside) {
            if (params->frontLighting) {
                SSSLightMapSampler sampler(doDiffuse, ctx, diffuseReflectance, params->scatterGI);
                M = map->irradiance(ctx, sampler);
            }
            if (params->backLighting) {
                if (LumoContext* child = ctx.continueRay(0)) {
                    if (child->trace()) {
                        child->setHit(kSetHitOutward);
                        // Only a hit from inside is the far side of the object; any other surface
                        // behind the point must not light it.
                        if (child->hitInside) {
                            SSSLightMapSampler sampler(doDiffuse, *child, diffuseReflectance,
                                                       params->scatterGI);
                            M += map->irradiance(*child, sampler);
                        }
                    }
                    child->release();
                }
            }
        }
        ctx.setRayType(type);
        Color dropped;
        result = singleScatter(ctx, doDiffuse, dropped) +
                 (M + ctx.getDiffuseLight()) * k.multipleScatterColor;
    } else {
        Color E;
        Color SS = singleScatter(ctx, doDiffuse, E);
        Color MS;
        float maxBlur = std::max({blurRatio.r, blurRatio.g, blurRatio.b});
        float maxMs = std::max(
            {k.multipleScatterColor.r, k.multipleScatterColor.g, k.multipleScatterColor.b});
        // Skips the tree walk where its result would be scaled to almost nothing.
        if (maxBlur > 1e-6f && maxMs > 0.001f && !hitInside &&
            (params->frontLighting || params->backLighting))
            MS = lookupLightMap(ctx) * blurRatio;
        if (!params->scatterGI)
            E += k.multipleScatterColor * ctx.getDiffuseLight();
        // The channel gets the scattered light without the diffuse part E, which goes only into
        // result.
        if (ctx.channelWriter)
            ctx.channelWriter->addAlias(kSSSChannelAlias, MS + SS);
        result = MS + SS + E;
    }
    // Direct light goes to the channel but not into result, as eval has already returned it light
    // by light. In plain mode eval leaves lightSum alone, so the total is black.
    if (ctx.channelWriter)
        ctx.channelWriter->addAlias(kSSSChannelAlias, directTotal);
    writeForwardResult(ctx, result);
}

Color FastSSS2BSDF::getTransparency(const LumoContext& ctx) {
    if (!(ctx.rayFlags & kRayTransparency))
        return {};
    // A hit from outside blocks the ray unless a volume does the attenuating in the refractive
    // mode, and it blocks in the prepass even then.
    if (!hitInside)
        return params->singleScatter == 2 && !ctx.isPrepass() && volume ? Color(1, 1, 1) : Color();
    // The volume attenuates the segment itself; doing it here too would count the extinction
    // twice.
    if (volume)
        return Color(1, 1, 1);
    Point3 d = rayDir(ctx);
    float h = float(std::fabs(dot(d, ctx.shadingNormal)));
    return pathTransmittance(k.extinction, h, float(ctx.hit.distance - ctx.ray.tmin), params->IOR);
}

// Repeats the sum of traceForward's final branch, tracing single scattering again rather than
// reusing its result. The cast is needed because that tracing takes a mutable context.
Color FastSSS2BSDF::getSelfIllumination(const LumoContext& cctx) {
    if (!reportAsSelfIllumination)
        return {};
    auto& ctx = const_cast<LumoContext&>(cctx);
    Color E;
    Color r = singleScatter(ctx, 1, E);
    if (!hitInside && (params->frontLighting || params->backLighting))
        r += lookupLightMap(ctx) * blurRatio;
    r += E;
    if (!params->scatterGI)
        r += k.multipleScatterColor * ctx.getDiffuseLight();
    return r;
}

// --- volume ---

void FastSSS2Volume::shadeSegment(LumoContext& segment) {
    Color rd(1, 1, 1), mfp(1, 1, 1);
    if (material)
        material->coefficientsAt(segment, rd, mfp);
    SSSCoefficients k;
    computeCoefficients(*params, rd, mfp, k);
    float s = float(segment.hit.distance - segment.ray.tmin);
    const bool query = (segment.rayFlags & kRayTransparency) != 0;
    Color T;
    // Transparency rays are not refracted, so their straight length is corrected by the same
    // formula getTransparency uses; other rays already follow the bent path and take plain
    // exponential falloff.
    if (query) {
        float h = float(std::fabs(dot(rayDir(segment), segment.shadingNormal)));
        T = pathTransmittance(k.extinction, h, s, params->IOR);
    } else {
        T = Color(std::exp(-k.extinction.r * s), std::exp(-k.extinction.g * s),
                  std::exp(-k.extinction.b * s));
    }
    segment.resultColor = Color();
    segment.resultTransparency = T;
    segment.resultAlpha =
        Color(std::max(0.0f, 1 - T.r), std::max(0.0f, 1 - T.g), std::max(0.0f, 1 - T.b));
    segment.resultAlphaTransparency = T;
    if (params->singleScatter != 2 || query)
        return;
    LumoContext* child = segment.continueRay(1);
    if (!child)
        return;
    child->rayFlags |= 0x1004u;
    child->ray.tmin = segment.ray.tmin;
    // The normal faces back along the ray, so the sampler's two half-space passes split the sphere
    // into the parts before and behind the point.
    Point3 back = -rayDir(segment);
    child->shadingNormal = back;
    child->geomNormal = back;
    int n = segment.isPrepass() || segment.diffuseLevel > 0 ? 1 : params->singleScatterSubdivs;
    SSSSingleScatterSampler sampler;
    sampler.coefficients = &k;
    sampler.phase.color = k.halfScattering;
    sampler.phase.params = params;
    // Measured from the ray origin, not from tmin, because sampleColor places its points from the
    // origin.
    sampler.maxDistance = float(segment.hit.distance);
    sampler.ray = child;
    Color c;
    if (segment.core)
        segment.core->sampleAdaptive(segment, sampler, c, singleScatterSamples(n),
                                     kSingleScatterSamplerId);
    segment.resultColor = c;
    child->release();
}

float FastSSS2Volume::transmittanceBound(const LumoContext& ctx) {
    Color rd(1, 1, 1), mfp(1, 1, 1);
    if (material)
        material->coefficientsAt(const_cast<LumoContext&>(ctx), rd, mfp);
    SSSCoefficients k;
    computeCoefficients(*params, rd, mfp, k);
    // The channel with the least extinction lets the most light through, so this bounds all three
    // over one unit of length: a minimum of 0.5 gives about 0.61.
    return std::exp(-std::min({k.extinction.r, k.extinction.g, k.extinction.b}));
}

}  // namespace LumoUtils
