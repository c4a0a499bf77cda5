/*
 * Lights and samples the layers of the BSDF. The diffuse and Phong layers return their own share
 * of the light and can dim what goes on to the next layer, so the order of the calls matters.
 * getBRDF comes first: it picks the diffuse layer's normal and the BRDF that the bump wrapper
 * forwards to. For sub-rays, getNewContext opens a child context and stores a frame, and
 * setupContext then turns a random number into a direction in that frame. The bump wrapper puts
 * the bent normal into the context only for the duration of the forward trace.
 */
#include "sss_layers.h"

#include <algorithm>
#include <cmath>

#include "lumocore/channels.h"
#include "lumocore/context.h"
#include "lumocore/core.h"

namespace LumoUtils {

namespace {

// Summed in double so that nearly cancelling products of floats keep their sign, which many
// callers test.
double dot(const Point3& a, const Point3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

Point3 crossWide(const Point3& a, const Point3& b) {
    double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    return {float(ay * bz - az * by), float(az * bx - ax * bz), float(ax * by - ay * bx)};
}

Point3 mirror(const Point3& d, const Point3& n) {
    return d - n * float(2 * dot(d, n));
}

Color clamp01(const Color& c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f)};
}

// A frame around v from the two fixed helper vectors.
void frameAround(const Point3& v, Point3& u, Point3& w) {
    Point3 a = crossWide(v, Point3(0.643782f, 0.98432f, 0.324632f));
    // If v is nearly parallel to the first helper, the cross product is too short to normalize, so
    // the second helper takes over.
    if (a.LengthSquared() < 1e-12f)
        a = crossWide(v, Point3(0.432902f, 0.43223f, 0.908953f));
    u = a.Normalize();
    w = crossWide(v, u).Normalize();
}

float mean(const Color& c) {
    return (c.r + c.g + c.b) / 3;
}

constexpr float kTwoPi = 6.28318531f;

}  // namespace

// --- diffuse layer ---

Color MyDiffuseBRDF::getDiffuseColor(Color& m) {
    // m is read before it is dimmed: this layer gets the light as it arrived, the next one gets
    // what is left.
    Color r = color * m;
    m = m * transparency;
    return r;
}

Color MyDiffuseBRDF::eval(const LumoContext&, const Vector& L, Color& light, Color& lightOrig,
                          float p, int flags) {
    Color r;
    if (flags & kBrdfEvalDiffuse) {
        float c = std::clamp(float(dot(L, currentNormal)), -1.0f, 1.0f);
        float t = 2 * std::max(0.0f, c);
        float w = 0.5f * t;
        // With weights on, the cosine is cut by p * p / (t * t + p * p): a cosine of 0.5 and p = 1
        // give t = 1 and w = 0.5 * 0.5 = 0.25.
        if (useLightWeights)
            w *= p * p / (t * t + p * p);
        r = light * color * w;
    }
    // Dimmed even when the diffuse flag is not set, because the layers beneath still lie under
    // this one.
    light = light * transparency;
    lightOrig = lightOrig * transparency;
    return r;
}

void MyDiffuseBRDF::traceForward(LumoContext& ctx, int doDiffuse) {
    ctx.resultColor = doDiffuse ? color * ctx.getDiffuseLight() : Color();
    ctx.resultTransparency = transparency;
    ctx.resultAlpha = Color(std::max(0.0f, 1 - transparency.r), std::max(0.0f, 1 - transparency.g),
                            std::max(0.0f, 1 - transparency.b));
    ctx.resultAlphaTransparency = transparency;
}

LumoContext* MyDiffuseBRDF::getNewContext(const LumoContext& ctx, int& samplerId, int kind) {
    if (kind != 1 || hitInside)
        return nullptr;
    LumoContext* child = ctx.newChild(2, color, 0x8010, ctx.shadingNormal);
    if (!child)
        return nullptr;
    basisN = ctx.shadingNormal;
    frameAround(basisN, basisU, basisV);
    child->diffs.dDdx = child->diffs.dDdy = Point3();
    samplerId = kDiffuseSamplerId;
    return child;
}

float MyDiffuseBRDF::setupContext(const LumoContext& parent, LumoContext& child, float u, int) {
    float phi = kTwoPi * getDMCParam(child, 1);
    // Cosine-weighted sampling: u = 0.25 gives cosT = 0.5 and a density of 1, which is the same
    // twice-the-cosine value that eval uses as t.
    float cosT = std::sqrt(u), sinT = std::sqrt(1 - u);
    child.sampleDensity = 2 * std::sqrt(u);
    Point3 dir = basisU * (std::cos(phi) * sinT) + basisV * (std::sin(phi) * sinT) + basisN * cosT;
    // Around a bent normal a direction can end up below the real surface; such a sample returns 0
    // and gets no ray.
    if (dot(dir, parent.geomNormal) < 0)
        return 0.0f;
    float d[3] = {dir.x, dir.y, dir.z};
    child.setRay(parent.hit.point, d, 0, 1e18, parent.hit.id);
    return 1.0f;
}

BRDFSampler* MyDiffuseBRDF::getBRDF(BSDFSide side) {
    // With sideByInside set, the front answers for hits from outside and the back for hits from
    // inside; otherwise only the front answers.
    bool answers = sideByInside ? (side == BSDF_FRONT) != (hitInside != 0) : side == BSDF_FRONT;
    if (!answers)
        return nullptr;
    currentNormal = side == BSDF_FRONT ? normal : -normal;
    return this;
}

// --- Phong layer ---

float PhongBSDF::exponentOf(float glossiness) {
    // Glossiness 0 gives exponent 0, and 0.6 gives 1 / 0.4^3.5 - 1, about 23.7. Close to 1 the
    // quotient grows without bound, so -1 marks a mirror instead.
    if (glossiness > 0.9999f)
        return -1;
    return 1.0f / std::pow(1 - glossiness, 3.5f) - 1;
}

void PhongBSDF::init(const LumoContext& ctx, const Color& reflection, const Color& transp,
                     const Color& exit, float highlightGlossiness, float reflectionGlossiness,
                     int subdivisions, float cut, int sideInside, int mode, int id, int depth,
                     int) {
    transparency = clamp01(transp);
    color = clamp01(reflection * Color(std::max(0.0f, 1 - transparency.r),
                                       std::max(0.0f, 1 - transparency.g),
                                       std::max(0.0f, 1 - transparency.b)));
    // Has to follow the colour, which is scaled by the opacity passed in; in these modes the layer
    // then lets all light through.
    if (mode == 0 || mode == 2)
        transparency = Color(1, 1, 1);
    hitInside = ctx.hitInside;
    sideByInside = sideInside;
    traceMode = mode;
    samplerId = id;
    cutoff = cut;
    sampleCount = subdivisions * subdivisions;
    const RenderSettings* settings = ctx.core ? &ctx.core->settings() : nullptr;
    maxDepth = depth == -1 && settings ? settings->maxRayDepth : depth;
    off = ctx.rayDepth >= maxDepth;
    subContext = nullptr;
    // When the layer is off, the exponents and directions keep their old values, so eval and
    // getNewContext test off before using them.
    if (!off) {
        highlightExponent = exponentOf(highlightGlossiness);
        reflectionExponent = exponentOf(reflectionGlossiness);
        normal = hitInside ? -ctx.shadingNormal : ctx.shadingNormal;
        geometricNormal = hitInside ? -ctx.geomNormal : ctx.geomNormal;
        Point3 d(ctx.ray.dir[0], ctx.ray.dir[1], ctx.ray.dir[2]);
        reflectDir = mirror(d, normal);
        // A negative product means that the bent normal mirrored the ray through the surface; the
        // geometric normal brings it back to the side it came from.
        if (-dot(d, geometricNormal) * dot(reflectDir, geometricNormal) < 0)
            reflectDir = mirror(d, geometricNormal);
    }
    exitColor = exit;
}

Color PhongBSDF::getDiffuseColor(Color& m) {
    if (sampleCount > 0)
        m = m * transparency;
    return {};
}

Color PhongBSDF::getLightMult(Color& m) {
    Color r = off ? Color() : m * color;
    if (sampleCount > 0)
        m = m * transparency;
    return r;
}

Color PhongBSDF::eval(const LumoContext& ctx, const Vector& L, Color& light, Color& lightOrig,
                      float p, int flags) {
    Color r;
    // A negative exponent is a mirror, which gets no highlight from lights.
    if (!off && highlightExponent >= 0 && (flags & 2) && !(ctx.rayFlags & 0x200)) {
        float n = highlightExponent;
        float l = std::pow(std::max(0.0f, float(dot(L, reflectDir))), n) * (n + 1);
        // On the axis of the lobe, n = 9 gives l = 10, and p = 1 then gives v = 10 / 101 * 0.5,
        // about 0.05.
        float v = l * p * p / (l * l + p * p) * 0.5f;
        r = color * light * v;
    }
    if (sampleCount > 0) {
        light = light * transparency;
        lightOrig = lightOrig * transparency;
    }
    return r;
}

int PhongBSDF::getTraceSampleCount(const LumoContext& ctx) {
    // A mirror has a single direction whatever u is, so further samples would only repeat the same
    // ray.
    if (ctx.isPrepass() || (ctx.rayFlags & 0x20) || reflectionExponent < 0)
        return 0;
    return sampleCount;
}

LumoContext* PhongBSDF::getNewContext(const LumoContext& ctx, int& id, int kind) {
    // Reflections too weak to matter are skipped: a grey colour of 0.04 at a ray weight of 0.2
    // averages 0.008, which is under a cutoff of 0.01.
    if (kind == 2 || traceMode != 1 || off || sampleCount == 0 ||
        cutoff >= mean(color * ctx.rayWeight))
        return nullptr;
    unsigned flags = ctx.diffuseLevel > 0 ? 0x9012u : 0x9002u;
    LumoContext* child = ctx.newChild(3, color, flags, reflectDir);
    if (!child)
        return nullptr;
    subContext = child;
    basisR = reflectDir;
    frameAround(reflectDir, basisU, basisV);
    id = samplerId;
    return child;
}

float PhongBSDF::setupContext(const LumoContext& parent, LumoContext& child, float u, int) {
    Point3 dir;
    if (reflectionExponent < 0) {
        Point3 d(parent.ray.dir[0], parent.ray.dir[1], parent.ray.dir[2]);
        dir = mirror(d, parent.shadingNormal);
        if (dot(dir, parent.geomNormal) < 0)
            dir = mirror(d, parent.geomNormal);
        // All rays share one direction, so the density is set to a huge value in place of
        // infinity.
        child.sampleDensity = 1e18f;
    } else {
        float n = reflectionExponent;
        float phi = kTwoPi * getDMCParam(child, 1);
        // Samples the lobe that eval computes: for n = 1, u = 0.25 gives cosT = 0.5 and a density
        // of 2 * 0.5 = 1, equal to (n + 1) * cosT^n.
        float cosT = std::pow(u, 1 / (n + 1)), sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
        child.sampleDensity = (n + 1) * std::pow(u, n / (n + 1));
        dir = (basisU * (std::cos(phi) * sinT) + basisV * (std::sin(phi) * sinT) + basisR * cosT)
                  .Normalize();
        // Half a turn around reflectDir keeps the angle to it, so the density computed above still
        // holds.
        if (dot(dir, normal) < 0)
            dir = -dir + reflectDir * float(2 * dot(reflectDir, dir));
        if (dot(dir, geometricNormal) < 0)
            dir = -dir + reflectDir * float(2 * dot(reflectDir, dir));
    }
    setReflectDerivs(parent, child, dir, 0, 1e18);
    return 1.0f;
}

void PhongBSDF::traceForward(LumoContext& ctx, int doDiffuse) {
    // Ends the recursion at the depth limit with a fixed colour instead of a traced one.
    if (ctx.rayDepth >= maxDepth) {
        ctx.resultTransparency = getTransparency(ctx);
        ctx.resultColor = exitColor * color;
        ctx.resultAlpha = getOpacity(ctx);
        ctx.resultAlphaTransparency = ctx.resultTransparency;
        return;
    }
    BRDFSampler::traceForward(ctx, doDiffuse);
}

BRDFSampler* PhongBSDF::getBRDF(BSDFSide side) {
    // No normal is turned over here as in the diffuse layer, because init has already oriented the
    // normals by hitInside.
    bool answers = sideByInside ? (side == BSDF_FRONT) != (hitInside != 0) : side == BSDF_FRONT;
    return answers ? this : nullptr;
}

// --- bump wrapper ---

Vector BumpBRDFSampler::bend(const LumoContext& ctx, const Vector& n) const {
    float s = ctx.backSide ? -1.0f : 1.0f;
    Point3 b = n + crossWide(n, bumpVector * s);
    float lb = b.Length();
    return lb > 1e-6f ? b * (n.Length() / lb) : n;
}

Vector BumpBRDFSampler::getDiffuseNormal(const LumoContext& ctx) {
    return bend(ctx, current ? current->getDiffuseNormal(ctx) : ctx.shadingNormal);
}

BRDFSampler* BumpBRDFSampler::getBRDF(BSDFSide side) {
    current = wrapped ? wrapped->getBRDF(side) : nullptr;
    return current ? this : nullptr;
}

void BumpBRDFSampler::traceForward(LumoContext& ctx, int doDiffuse) {
    Point3 savedNormal = ctx.shadingNormal;
    double savedPoint[3] = {ctx.hit.point[0], ctx.hit.point[1], ctx.hit.point[2]};
    Point3 bent = bend(ctx, ctx.shadingNormal);
    ctx.shadingNormal = bent;
    current->traceForward(ctx, doDiffuse);
    if (ctx.channelWriter && ctx.channelWriter->hasAlias(kBumpChannelAlias)) {
        Point3 X = (ctx.diffs.dOdx + ctx.diffs.dDdx).Normalize();
        Point3 Y = (ctx.diffs.dOdy + ctx.diffs.dDdy).Normalize();
        Point3 D(ctx.ray.dir[0], ctx.ray.dir[1], ctx.ray.dir[2]);
        // K is minus the determinant of X, Y and D. Cramer's rule then gives the coordinates of
        // the bent normal in that frame with their signs reversed, so a normal that faces the ray
        // gets a positive z.
        double K = -dot(crossWide(Y, D), X);
        // Kept when X, Y and D span no volume, for example with zero ray differentials, where
        // dividing by K would fail.
        Point3 v(0, 0, 1);
        if (std::fabs(K) >= 1e-12) {
            v = Point3(float(dot(crossWide(Y, D), bent) / K), float(dot(crossWide(bent, D), X) / K),
                       float(dot(crossWide(Y, bent), X) / K));
            if (v.Length() > 1e-12f)
                v = v.Normalize();
        }
        ctx.channelWriter->addAlias(kBumpChannelAlias, Color(v.x, v.y, v.z));
    }
    ctx.shadingNormal = savedNormal;
    for (int a = 0; a < 3; ++a)
        ctx.hit.point[a] = savedPoint[a];
}

}  // namespace LumoUtils
