// The core's shading services: the light loop hand-off, shadow rays that ask the surfaces they
// pass how much light gets through, indirect light, volumes along rays, fixed-count adaptive
// runs and the core's plug-in facets.
#include <algorithm>
#include <cmath>

#include "lumocore/bsdf.h"
#include "lumocore/core.h"
#include "lumocore/shade_interfaces.h"
#include "lumocore/volume.h"

namespace LumoUtils {

Color LumoCore::computeDirectLight(LumoContext& ctx, BRDFSampler& brdf) {
    return lights_ ? lights_->directLight(ctx, brdf) : Color();
}

Color LumoCore::shadowTransmittance(const LumoContext& from, const double origin[3],
                                    const Point3& dir, double distance) {
    return shadowTransmittance(from, origin, dir, distance, from.hit.id);
}

Color LumoCore::shadowTransmittance(const LumoContext& from, const double origin[3],
                                    const Point3& dir, double distance, std::int64_t skipId) {
    LumoContext* shadow = const_cast<LumoContext&>(from).spawnSecondary(RayKind::Shadow);
    if (!shadow)
        return {};
    shadow->rayFlags = (from.rayFlags & ~(kRayCamera | kRayTransparency)) | kRayTransparency;
    float d[3] = {dir.x, dir.y, dir.z};
    shadow->setRay(origin, d, 0.0, distance, skipId);
    Color through(1, 1, 1);
    for (int pass = 0; pass < std::max(1, settings_.surfacePassLimit); ++pass) {
        HitRecord hit;
        if (!intersectScene(*shadow, hit))
            break;
        // A surface the light's exclusion list keeps from casting its shadow lets it through.
        if (from.currentLight && lights_ && !lights_->castsShadow(from.currentLight, hit)) {
            shadow->ray.tmin = hit.distance;
            shadow->ray.skipId = hit.id;
            continue;
        }
        shadow->takeHit(1, hit);
        Color t = shader_->transparency(*shadow);
        through = through * Color(std::clamp(t.r, 0.0f, 1.0f), std::clamp(t.g, 0.0f, 1.0f),
                                  std::clamp(t.b, 0.0f, 1.0f));
        if (through.r <= 0 && through.g <= 0 && through.b <= 0)
            break;
        // On past the surface, to where the light is.
        shadow->ray.tmin = hit.distance;
        shadow->ray.skipId = hit.id;
        if (pass + 1 == std::max(1, settings_.surfacePassLimit))
            through = Color();
    }
    from.releaseSecondaryConst(shadow);
    return through;
}

Color LumoCore::traceShadow(const LumoContext& shadowRay) {
    const RayRecord& r = shadowRay.ray;
    return shadowTransmittance(shadowRay, r.origin, Point3(r.dir[0], r.dir[1], r.dir[2]), r.tmax,
                               r.skipId);
}

Point3 cosineHemisphereDirection(const Point3& n, float u, float v) {
    Point3 a = std::fabs(n.x) > 0.9f ? Point3(0, 1, 0) : Point3(1, 0, 0);
    Point3 t = CrossProd(n, a).Normalize();
    Point3 b = CrossProd(n, t);
    float phi = 6.2831853f * u;
    float r = std::sqrt(v);
    return (t * (r * std::cos(phi)) + b * (r * std::sin(phi)) + n * std::sqrt(1 - v)).Normalize();
}

Color LumoCore::indirectLight(LumoContext& ctx) {
    if (settings_.giSamples <= 0 || ctx.diffuseLevel >= settings_.giBounces || !ctx.hasHit())
        return settings_.background;
    // Russian roulette past the first bounces: a path goes on with the chance its weight says
    // (the albedos met so far, over the chances taken) and what goes on counts that much more,
    // so the mean stays what every bounce would give while dim paths end early.
    constexpr int kBouncesBeforeRoulette = 3;
    Color weight = ctx.diffuseAlbedo;
    float goOn = 1;
    if (ctx.diffuseLevel >= kBouncesBeforeRoulette) {
        const Color path = ctx.rayWeight * weight;
        goOn = std::clamp(std::max({path.r, path.g, path.b}), 0.0f, 1.0f);
        if (goOn < 1) {
            if (!(ctx.samples.next() < goOn))
                return {};
            weight = weight * (1 / goOn);
        }
    }
    Point3 n = ctx.diffuseNormal.LengthSquared() > 0 ? ctx.diffuseNormal : ctx.shadingNormal;
    Color sum;
    int taken = 0;
    for (int i = 0; i < settings_.giSamples; ++i) {
        float u = ctx.samples.next(), v = ctx.samples.next();
        Point3 dir = cosineHemisphereDirection(n, u, v);
        LumoContext* ray = ctx.newChild(2, weight, kRayGI, dir);
        if (!ray)
            break;
        sum += ray->traceAndShade();
        ray->release();
        ++taken;
    }
    return taken > 0 ? sum * (1.0f / (float(taken) * goOn)) : settings_.background;
}

void LumoCore::throughVolume(LumoContext& ctx, LumoVolume& volume) {
    if (!ctx.hasHit())
        return;
    LumoContext* segment = ctx.spawnSecondary(ctx.kind);
    if (!segment)
        return;
    segment->ray = ctx.ray;
    segment->rayFlags = ctx.rayFlags;
    segment->rayFlags2 = ctx.rayFlags2;
    segment->rayWeight = ctx.rayWeight;
    segment->rayDepth = ctx.rayDepth;
    segment->volumeCount = ctx.volumeCount;
    std::copy(ctx.volumes, ctx.volumes + ctx.volumeCount, segment->volumes);
    segment->takeHit(1, ctx.hit, kSetHitOutward);
    segment->resultColor = Color();
    segment->resultTransparency = Color(1, 1, 1);
    volume.shadeSegment(*segment);
    ctx.resultColor = segment->resultColor + segment->resultTransparency * ctx.resultColor;
    ctx.releaseSecondary(segment);
}

int LumoCore::sampleAdaptive(LumoContext& rc, AdaptiveColorSampler& sampler, Color& result,
                             int count, int samplerId, ChildContextSetup* setup) {
    result = Color();
    LumoContext* s = rc.spawnSecondary(RayKind::Other);
    if (!s)
        return 0;
    if (setup)
        setup->apply(*s);
    int taken = sampleAdaptive(result, sampler, rc, *s, count, samplerId);
    rc.releaseSecondary(s);
    return taken;
}

int LumoCore::sampleAdaptive(Color& result, AdaptiveColorSampler& sampler, LumoContext& rc,
                             LumoContext& secondary, int count, int samplerId) {
    result = Color();
    count = std::max(1, count);
    // The values depend on where the sample stands, never on the thread that takes it.
    const std::uint64_t site = (std::uint64_t(std::uint32_t(samplerId)) << 16) ^
                               std::uint64_t(rc.rayDepth) ^
                               (std::uint64_t(std::uint32_t(frame_.frameNumber)) << 48);
    SampleStream stream = SampleStream::forPixel(rc.pixelX, rc.pixelY, rc.sampleIndex, site);
    Color sum;
    double weightSum = 0;
    secondary.runCount = count;
    secondary.runSeed =
        mixBits(site ^ (std::uint64_t(std::uint32_t(rc.pixelX)) << 40) ^
                (std::uint64_t(std::uint32_t(rc.pixelY)) << 20) ^ std::uint32_t(rc.sampleIndex));
    for (int i = 0; i < count; ++i) {
        Color c;
        float weight = 1.0f;
        float u = (float(i) + stream.next()) / float(count);
        u = std::clamp(u, 1e-7f, 0.99999994f);
        secondary.runSample = i;
        sampler.sampleColor(c, rc, secondary, u, weight);
        if (weight > 0 && std::isfinite(weight)) {
            sum += c * weight;
            weightSum += weight;
        }
    }
    // The caller's secondary lives on: outside the run its values are its own stream again.
    secondary.runCount = 0;
    secondary.runSample = 0;
    if (weightSum > 0)
        result = sum * float(1.0 / weightSum);
    sampler.multiplyResult(weightSum > 0 ? float(1.0 / weightSum) : 0.0f);
    return count;
}

// The facets' classes have their key functions in the plug-ins that define them, so the core
// has no type information of them to check calls against; it only asks their ids.
#define LUMO_FACET_CALL __attribute__((no_sanitize("vptr")))

LUMO_FACET_CALL PluginInterface* LumoCore::getInterface(int id) {
    for (auto it = facets_.rbegin(); it != facets_.rend(); ++it)
        if (it->facet->getInterfaceID() == id)
            return it->facet;
    return nullptr;
}

int LumoCore::addInterface(PluginInterface* facet, int owned) {
    if (!facet)
        return 0;
    facets_.push_back({facet, owned});
    return 1;
}

int LumoCore::removeInterface(PluginInterface* facet) {
    auto it = std::find_if(facets_.begin(), facets_.end(),
                           [&](const Facet& f) { return f.facet == facet; });
    if (it == facets_.end())
        return 0;
    facets_.erase(it);
    return 1;
}

LUMO_FACET_CALL PluginInterface* LumoCore::getServicesInterface(int id) {
    for (PluginInterface* f : services_)
        if (f->getInterfaceID() == id)
            return f;
    return nullptr;
}

}  // namespace LumoUtils
