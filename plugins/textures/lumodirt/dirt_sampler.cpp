#include "dirt_sampler.h"

#include <cmath>

#include <lumocore/core.h>
#include <lumocore/shade_facets.h>

namespace LumoUtils {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// a x b with the products in double.
Point3 crossD(const Point3& a, const Point3& b) {
    return Point3(float(double(a.y) * b.z - double(a.z) * b.y),
                  float(double(a.z) * b.x - double(a.x) * b.z),
                  float(double(a.x) * b.y - double(a.y) * b.x));
}

float dotD(const Point3& a, const Point3& b) {
    return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

Point3 normalized(const Point3& v) {
    double l = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    return l > 0 ? Point3(float(v.x / l), float(v.y / l), float(v.z / l)) : v;
}

// d mirrored about the unit vector n, the dot product in double.
Point3 mirror(const Point3& d, const Point3& n) {
    float k = float(2.0 * (double(d.x) * n.x + double(d.y) * n.y + double(d.z) * n.z));
    return d - n * k;
}

Point3 rayDirection(const LumoContext& rc) {
    return {rc.ray.dir[0], rc.ray.dir[1], rc.ray.dir[2]};
}

}  // namespace

bool instanceValue(RenderShadeData* data, LumoContext& ctx, int& id) {
    auto* facet =
        data ? static_cast<DefaultLumoShadeData*>(data->getInterface(kDefaultLumoShadeDataID))
             : nullptr;
    if (!facet)
        return false;
    id = facet->getPrimaryInstanceValue(ctx);
    return true;
}

DirtSampler::DirtSampler(LumoContext& rc, const DirtSamplerSetup& setup) : s_(setup) {
    const Point3 N = s_.normal;
    frameZ = s_.mode == kDirtPhong ? mirror(rayDirection(rc), N) : N;
    Point3 x = crossD(frameZ, Point3(0.643782f, 0.98432f, 0.324632f));
    if (x.LengthSquared() < 1e-12f)
        x = crossD(frameZ, Point3(0.432902f, 0.43223f, 0.908953f));
    frameX = normalized(x);
    frameY = normalized(crossD(frameZ, frameX));
    cosPower_ = 1 / (s_.exponent + 1);
    passes_ = rc.core ? std::max(1, rc.core->getSurfacePassLimit()) : 0;
    const float offset = rc.core ? rc.core->getSecondaryRayOffset() : 0.0f;
    origin[0] = double(s_.point.x + frameZ.x * offset);
    origin[1] = double(s_.point.y + frameZ.y * offset);
    origin[2] = double(s_.point.z + frameZ.z * offset);
}

DirtSampler::LobeAngle DirtSampler::lobeAngle(float u) const {
    // The common distributions (cosine-weighted, uniform) without a power; the cosine-weighted
    // one's sine needs no cosine first, which keeps the ray's set-up short.
    if (s_.exponent == 1)
        return {std::sqrt(u), std::sqrt(std::max(0.0f, 1 - u))};
    return withSine(s_.exponent == 0 ? u : std::pow(u, cosPower_));
}

DirtSampler::LobeAngle DirtSampler::withSine(float cosTheta) {
    return {cosTheta, std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta))};
}

Point3 DirtSampler::direction(const LumoContext& rc, float u, float v) const {
    const float phi = kTwoPi * v;
    const float e = s_.exponent;
    // The frame is orthonormal and sin^2 + cos^2 = 1: the direction is of unit length to the
    // last bit without dividing by its length, a division every ray would wait for.
    auto lobe = [&](LobeAngle a) {
        return frameX * (a.sinTheta * std::cos(phi)) + frameY * (a.sinTheta * std::sin(phi)) +
               frameZ * a.cosTheta;
    };
    const Point3 D = rayDirection(rc);
    if (s_.mode != kDirtAmbient && e < 0)
        return mirror(D, rc.shadingNormal);
    switch (s_.mode) {
        case kDirtBlinn:
            return mirror(D, lobe(lobeAngle(u)));
        case kDirtWard: {
            float tan2 = std::max(0.0f, -std::log(1 - u)) * cosPower_;
            return mirror(D, lobe(withSine(std::sqrt(1 / (1 + tan2)))));
        }
        default:  // ambient, or Phong around the mirror direction
            return lobe(lobeAngle(u));
    }
}

bool DirtSampler::counts(LumoContext& rc, LumoContext& S, const HitRecord& hit) const {
    int id = 0;
    if (s_.sameObjectOnly) {
        if (hit.shadeable != rc.shadeable)
            return false;
    } else if (!instanceValue(hit.shadeData, S, id) ||
               (s_.affectIDs && isExcluded(*s_.affectIDs, id))) {
        return false;
    }
    return instanceValue(rc.shadeData, S, id) && !(s_.excludeIDs && isExcluded(*s_.excludeIDs, id));
}

float DirtSampler::trace(LumoContext& rc, LumoContext& S, const Point3& d) const {
    const float R = s_.radius;
    const float dir[3] = {d.x, d.y, d.z};
    S.setRay(origin, dir, 0.0, double(R), rc.hitValid ? rc.hit.id : kNoSkipId);
    LumoCore* core = S.core;
    float T = 1, o = 0;
    double step = 0;
    HitRecord& hit = hit_;
    for (int pass = 0; pass < passes_; ++pass) {
        if (!core->intersectScene(S, hit))
            break;
        // A hit where the ray starts is the surface it just left: step past it, further each
        // time it happens again.
        if (std::fabs(hit.distance - S.ray.tmin) < 1e-6) {
            step = 2 * step + 1e-6;
            S.ray.tmin += step;
            continue;
        }
        step = 0;
        float tau = 0, w = 0;
        if (s_.workWithTransparency) {
            if (hit.distance >= double(R))
                break;
            S.takeHit(1, hit, 0);
            if (S.shadeable) {
                S.resultColor = Color();
                S.resultTransparency = Color(1, 1, 1);
                S.resultAlpha = Color();
                S.resultAlphaTransparency = Color(1, 1, 1);
                // The occluder's own channel values are not the pixel's; the writer is the
                // sample's, so it goes back to what it was for the shading that follows.
                ChannelWriter* writer = S.channelWriter;
                const int mode = writer ? writer->writeMode() : CHANNEL_WRITE;
                if (writer)
                    writer->setWriteMode(CHANNEL_IGNORE);
                S.shadeable->shade(S);
                if (writer)
                    writer->setWriteMode(mode);
                const Color& t = S.resultTransparency;
                tau = (t.r + t.g + t.b) / 3.0f;
            }
        }
        if (counts(rc, S, hit))
            w = s_.falloff > 1e-6f ? std::pow(float(1.0 - hit.distance / double(R)), s_.falloff)
                                   : 1.0f;
        o += (1 - tau) * T * w;
        T *= tau;
        if (T < 1e-6f)
            break;
        // On past the surface.
        std::copy(S.lastHitPoint, S.lastHitPoint + 3, S.ray.origin);
        S.ray.skipId = S.lastHitSurface;
        S.ray.tmin = S.continuationDistance;
        S.ray.tmax = double(R);
    }
    return o;
}

void DirtSampler::sampleColor(Color& result, LumoContext& rc, LumoContext& S, float u,
                              float& weight) {
    const float v = S.core ? S.core->getSampleValue(S, 1) : 0.0f;
    const Point3 d = direction(rc, u, v);
    if (dotD(rc.geomNormal, d) * s_.normalSign < 0) {
        result = Color();
        weight = 0;
        return;
    }
    const float o = S.core ? trace(rc, S, d) : 0.0f;
    occlusionSum += o;
    Color E(1, 1, 1);
    if (s_.environmentOcclusion && o <= 0.999999f && S.core) {
        S.core->computeEnvironment(S);
        E = S.resultColor;
    }
    result = s_.occluded * o + s_.unoccluded * E * (1 - o);
}

}  // namespace LumoUtils
