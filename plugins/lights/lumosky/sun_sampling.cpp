#include "sun_sampling.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "lumocore/bsdf.h"
#include "lumocore/core.h"
#include "sun_sampler_pools.h"

namespace LumoUtils {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kNoLightSampling = 1e18f;  // probability that tells the BRDF not to weigh the light
constexpr int kEvalDiffuse = 1, kEvalSpecular = 2;
constexpr unsigned kRayShadowCall = 0x4000;       // a plain shadow ray, as the sun traces it
constexpr unsigned kRayAllLightSamples = 0x100;   // an indirect ray that samples lights fully
constexpr unsigned kRayEmissionPdfs = 0x4000000;  // an emitted ray that wants its densities

// One sample of the disc: a direction of the cone, its shadow and the BRDF's answer.
class SunSampler : public AdaptiveColorSampler {
  public:
    SunSampler(const SunSkyContext* sun, BRDFSampler& brdf) : sun_(sun), brdf_(brdf) {}

    void sampleColor(Color& result, LumoContext& rc, LumoContext& child, float u,
                     float& weight) override {
        weight = 1.0f;
        float phi = kTwoPi * (rc.core ? rc.core->getSampleValue(child, 1) : 0.5f);
        Point3 d = sunConeDirection(sun_, u, phi);
        if (DotProd(d, rc.shadingNormal) < 1e-6f) {
            result = Color();
            return;
        }
        Color lit = light;
        if (doShadows && rc.core) {
            unsigned saved = rc.rayFlags;
            if (!atmospheric)
                rc.rayFlags |= kRayShadowCall;
            // What gets through; the shaded object is skipped as the ray leaves it.
            Color through = rc.core->shadowTransmittance(rc, origin, d, 1e18);
            rc.rayFlags = saved;
            lit = Color(std::max(0.0f, through.r) * light.r, std::max(0.0f, through.g) * light.g,
                        std::max(0.0f, through.b) * light.b);
        }
        Color unshadowed = light;
        result = brdf_.eval(rc, d, lit, unshadowed, probability, flags);
    }
    void multiplyResult(float f) override { brdf_.multiplyLight(f); }

    double origin[3] = {0, 0, 0};
    Color light;
    bool doShadows = true, atmospheric = false;
    float probability = kNoLightSampling;
    int flags = 0;

  private:
    const SunSkyContext* sun_;
    BRDFSampler& brdf_;
};

}  // namespace

Point3 sunConeDirection(const SunSkyContext* sun, float u, float phi) {
    const float cosA = sun->cosSunRadius;
    float cosT = cosA + (1.0f - cosA) * u;
    float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    const SunFrame& f = sun->frame;
    return f.u * (std::cos(phi) * sinT) + f.v * (std::sin(phi) * sinT) + f.w * cosT;
}

bool sunConeAboveSurface(const SunSkyContext* sun, const Point3& n) {
    float c = sun->cosSunRadius;
    return DotProd(n, sun->params.sunDirection) >= -std::sqrt(std::max(0.0f, 1.0f - c * c));
}

Point3 sunShadingOrigin(const SunSkyContext* sun, const LumoContext& ctx) {
    const float bias = sun->params.shadowBias;
    // Points of surfaces that must not be left (surface mode 2) keep their place.
    const float along = bias != 0.0f && ctx.surfaceMode() != 2 ? bias : 0.0f;
    const Point3 n = ctx.shadingNormal;
    return {float(ctx.hit.point[0] + double(along) * n.x),
            float(ctx.hit.point[1] + double(along) * n.y),
            float(ctx.hit.point[2] + double(along) * n.z)};
}

int sunEvalFlags(const SunSkyContext* sun, const LumoContext& ctx) {
    const SunSkyParams& p = sun->params;
    int flags = (p.affectDiffuse ? kEvalDiffuse : 0) | (p.affectSpecular ? kEvalSpecular : 0);
    // Rays for indirect light see the sun's speculars only when the render asks for them.
    if (ctx.rayFlags & kRayGI) {
        const RenderSettings* s = ctx.core ? &ctx.core->settings() : nullptr;
        if (!(s && s->giLightSpecular && !s->giDiffuseOnly))
            flags &= ~kEvalSpecular;
    }
    return flags;
}

Color& computeSunDirectLight(const SunSkyContext* sun, Color& out, LumoContext& ctx,
                             BRDFSampler& brdf, int doShadows, int atmospheric,
                             SunSkySetupContextProc* procedure) {
    out = Color();
    const SunSkyParams& p = sun->params;
    const Point3 n = ctx.shadingNormal;
    if (!sunConeAboveSurface(sun, n))
        return out;

    SunSampler sampler(sun, brdf);
    const Point3 o = sunShadingOrigin(sun, ctx);
    sampler.origin[0] = o.x;
    sampler.origin[1] = o.y;
    sampler.origin[2] = o.z;
    sampler.light = sun->irradianceColor * 2.0f;
    sampler.doShadows = doShadows != 0;
    sampler.atmospheric = atmospheric != 0;
    sampler.flags = sunEvalFlags(sun, ctx);
    const bool indirect = (ctx.rayFlags & kRayGI) != 0;
    const bool pointSun = sun->cosSunRadius > 0.999999f;
    sampler.probability =
        pointSun || p.invisible || indirect ? kNoLightSampling : 1.0f / (1.0f - sun->cosSunRadius);

    // The BRDF is told of the light before its samples, as every light does.
    Color mult = sun->irradianceColor;
    brdf.getLightMult(mult);
    // An indirect-light ray takes one sample of the disc unless it asks for them all.
    const bool oneForGI = ctx.kind == RayKind::GI && !(ctx.rayFlags & kRayAllLightSamples);
    int samples = pointSun || oneForGI ? 0 : p.shadowSubdivs * p.shadowSubdivs;
    if (!ctx.core)
        return out;
    ctx.core->sampleAdaptive(ctx, sampler, out, samples, kSunSamplerId, procedure);
    return out;
}

void emitSunPhoton(const SunSkyContext* sun, LumoContext& ctx, float scale) {
    const float u1 = ctx.samples.next(), u2 = ctx.samples.next();
    const bool timed = ctx.core && ctx.core->settings().emissionFifthSample;
    const float time = timed ? ctx.samples.next() : 0.0f;
    const Point3 d = sunConeDirection(sun, u1, kTwoPi * u2);
    const float u4 = ctx.samples.next(), u5 = ctx.samples.next();
    const SunSkyParams& p = sun->params;
    const SunFrame& f = sun->frame;
    const float r = p.photonEmitRadius;
    const Point3 offset =
        (f.u * std::cos(kTwoPi * u5) + f.v * std::sin(kTwoPi * u5)) * (std::sqrt(u4) * r);
    // From the disc round the target, as far out along the drawn direction as the sun stands.
    const float H = p.targetDistance;
    const Point3 origin = p.sunPosition - p.sunDirection * H + d * H + offset;
    const double o[3] = {origin.x, origin.y, origin.z};
    const float dir[3] = {-d.x, -d.y, -d.z};
    ctx.setEmissionRay(o, dir, Color(1, 1, 1), time, double(1e18f));
    ctx.emittedColor = sun->discColor * (r * r * scale * (1.0f - sun->cosSunRadius));
    if (ctx.rayFlags & kRayEmissionPdfs) {
        float area = 0;
        getSunEmissionPdfs(sun, ctx.emissionPdfs[0], area);
        ctx.emissionPdfs[1] = area;
        ctx.shadingNormal = Point3(0, 0, 0);
    }
}

float getSunEmissionPdfs(const SunSkyContext* sun, float& direction, float& area) {
    float r = sun->params.photonEmitRadius;
    float a = std::numbers::pi_v<float> * r * r;
    direction = 1.0f;
    // A disc of no size emits nothing: its point density is unbounded, not infinite.
    area = a > 0.0f ? 1.0f / a : 0.0f;
    return a;
}

float sunEmissionPdfAt(const SunSkyContext* sun, const Point3& p) {
    float r = sun->params.photonEmitRadius;
    Point3 local = sun->frame.toFrame(p);
    float a = std::numbers::pi_v<float> * r * r;
    return a > 0.0f && local.x * local.x + local.y * local.y <= r * r ? 1.0f / a : 0.0f;
}

SunLightSampler* newSunLightSampler(SunSkyContext* sun, const LumoContext& ctx,
                                    SunSkySetupContextProc* procedure) {
    if (!sun->pools || ctx.threadIndex < 0 || ctx.threadIndex >= sun->poolCount)
        return nullptr;
    SunLightSampler* s;
    try {
        s = takeSunSampler(sun->pools, ctx.threadIndex);
    } catch (const std::bad_alloc&) {
        return nullptr;  // the light goes without shadow samples here; its caller tells the log
    }
    s->context = sun;
    s->setupProc = procedure;
    return s;
}

void deleteSunLightSampler(SunSkyContext* sun, const LumoContext& ctx, SunLightSampler* sampler) {
    if (!sampler || !sun->pools || ctx.threadIndex < 0 || ctx.threadIndex >= sun->poolCount)
        return;
    giveBackSunSampler(sun->pools, ctx.threadIndex, sampler);
}

}  // namespace LumoUtils
