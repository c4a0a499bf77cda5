/*
 * Shades a translucent material made of a shallow, a deep and a back layer, in one of two ways.
 * When a render begins, per-thread BSDF pools are made and, for "Fast", two irradiance maps are
 * registered; each shading point then borrows a BSDF, which holds the layer colours already
 * filtered by the layers above, and gives it back afterwards. "Fast" looks the light up in the
 * maps, whose samplers compute it at the points the maps ask for. "Naive" shoots rays from a point
 * under the surface and lights the places where they come out. Ending the render frees the pools
 * and forgets the map indices.
 */
#include "fastsss_shading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lumocore/channels.h"
#include "lumocore/context.h"
#include "lumocore/core.h"

namespace LumoUtils {

namespace {

// Past this many the "Naive" samples of one point are not taken: subdivisions reach a million,
// whose square no integer count holds, and a render of that many rays per point never ends.
constexpr long long kMaxNaiveSamples = 1 << 24;

float mean(const Color& c) {
    return (c.r + c.g + c.b) / 3.0f;
}

Color clampPositive(const Color& c) {
    return {std::max(0.0f, c.r), std::max(0.0f, c.g), std::max(0.0f, c.b)};
}

// What a layer lets through to the one below. Clamping keeps a colour above 1 from passing
// negative light on.
Color oneMinus(const Color& c) {
    return {std::max(0.0f, 1 - c.r), std::max(0.0f, 1 - c.g), std::max(0.0f, 1 - c.b)};
}

// x / y per channel, 0 where y is not above 0.
Color share(const Color& x, const Color& y) {
    return {y.r > 0 ? x.r / y.r : 0, y.g > 0 ? x.g / y.g : 0, y.b > 0 ? x.b / y.b : 0};
}

int lightWeights(const LumoContext& ctx) {
    return ctx.core && ctx.core->useLightWeights(ctx) ? 1 : 0;
}

Color directLight(LumoContext& ctx, BRDFSampler& brdf) {
    return ctx.core ? ctx.core->computeDirectLight(ctx, brdf) : Color();
}

// The result block of a context whose shading this material takes over: its channel values are
// its own, so the writer is told (the flag) before the diffuse term is written.
void takeOverResult(LumoContext& ctx) {
    ctx.resultColor = Color();
    ctx.resultTransparency = Color(1, 1, 1);
    ctx.resultAlpha = Color();
    ctx.resultAlphaTransparency = Color(1, 1, 1);
    if (ctx.channelWriter)
        ctx.channelWriter->setFlag(1);
}

// Worked out in double, since for nearly parallel vectors the products almost cancel and float
// would lose the direction.
Vector crossD(const Vector& a, const Vector& b) {
    double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    return {float(ay * bz - az * by), float(az * bx - ax * bz), float(ax * by - ay * bx)};
}

}  // namespace

// ---- the BSDF --------------------------------------------------------------------------------

Color FastSSSBSDF::eval(const LumoContext& ctx, const Vector& direction, Color& light,
                        Color& lightOrig, float probLight, int flags) {
    // Outside plain mode the samplers gather direct light themselves, so answering lights here too
    // would count it twice.
    if (!plainMode)
        return {};
    return SurfaceDiffuseBRDF::eval(ctx, direction, light, lightOrig, probLight, flags);
}

void FastSSSBSDF::traceForward(LumoContext& ctx, int doDiffuse) {
    // Black is written rather than nothing, so the result block is defined for rays that are
    // skipped.
    if (mean(ctx.rayWeight) < 1e-6f || (ctx.rayFlags & kRayTransparency)) {
        writeForwardResult(ctx, Color());
        return;
    }
    Color colour;
    if (material && material->params) {
        colour = material->params->algorithm == kFastSSSFast ? fastShade(ctx, doDiffuse)
                                                             : material->naiveShade(ctx);
    }
    writeForwardResult(ctx, colour);
    if (ctx.channelWriter && material)
        for (int index : material->renderChannels())
            ctx.channelWriter->setValue(index, &colour);
}

Color FastSSSBSDF::fastShade(LumoContext& ctx, int doDiffuse) {
    const FastSSSParams& p = *material->params;
    IrradianceMap* frontMap = nullptr;
    IrradianceMap* backMap = nullptr;
    if (ctx.core) {
        // An index of -1 means that no map was registered for this render; the pointer then stays
        // null and the code below does without the map.
        if (material->front.ownerIndex >= 0)
            frontMap = ctx.core->getIrradianceMap(ctx, material->front.ownerIndex);
        if (material->back.ownerIndex >= 0)
            backMap = ctx.core->getIrradianceMap(ctx, material->back.ownerIndex);
    }
    // Only the two front layers are tested: when both are black the answer is black, even with a
    // coloured back layer.
    const float mS = mean(shallowLayerColor), mD = mean(deepLayerColor);
    if ((mS + mD) * 0.5f < 1e-6f)
        return {};

    Color A;
    const bool firstLevel = ctx.diffuseLevel <= 0 && !(ctx.rayFlags & kRayGI);
    if (firstLevel) {
        // The result is cleared, the diffuse light written into it and then read back as the
        // starting value of A. Deeper levels skip this and start from black.
        takeOverResult(ctx);
        writeForwardResult(ctx, doDiffuse ? ctx.getDiffuseLight() * color : Color());
        A = ctx.resultColor;
    }
    const Color SD = shallowLayerColor + deepLayerColor;
    const float mB = mean(backLayerColor);
    auto frontLookup = [&](float radius, const Color& filter) {
        FastSSSLightMapSampler sampler(doDiffuse, ctx, radius, SD, p.diffuseRoughness);
        Color out;
        frontMap->irradiance(out, ctx, sampler, 0, filter, nullptr);
        return out;
    };
    auto backLookup = [&]() {
        FastSSSBackScatterSampler sampler(doDiffuse, ctx, p.backRadius, p.backscatterDepth,
                                          backLayerColor, p.diffuseRoughness);
        Color out;
        backMap->irradiance(out, ctx, sampler, 0, backLayerColor, nullptr);
        return out;
    };

    if (!plainMode && frontMap) {
        // In the prepass, lookups from camera rays use the full colour SD and the shallow radius,
        // so both layers share the points of one map.
        const bool prepass =
            ctx.isPrepass() && (ctx.rayFlags & kRayCamera) && !(ctx.rayFlags & kRayGI);
        if (prepass) {
            if (!ctx.hitInside)
                A += frontLookup(p.shallowRadius, SD);
            // The back map is looked up in the prepass for directly seen points only, not for ones
            // behind other surfaces.
            if (mB > 0.001f && ctx.rayDepth == 0 && firstLevel && backMap)
                A += backLookup();
            return A;
        }
        // The map's light was computed with the colour SD, so each layer takes its part of it:
        // with SD = 0.8 and a shallow layer of 0.6, a stored 0.8 * E becomes 0.6 * E. A point hit
        // from inside gets no shallow light, while the deep layer is still added.
        if (mS > 0.001f && !ctx.hitInside)
            A += share(frontLookup(p.shallowRadius, shallowLayerColor) * shallowLayerColor, SD);
        if (mD > 0.001f)
            A += share(frontLookup(p.deepRadius, deepLayerColor) * deepLayerColor, SD);
        if (mB > 0.001f && backMap)
            A += backLookup();
        return A;
    }
    // Reached in plain mode or without a front map. One ray then estimates the back scatter
    // directly, at the first level only, which keeps bounced rays from starting further ones.
    if (firstLevel)
        A += backScatterEstimate(ctx, p.backscatterDepth, backLayerColor, p.diffuseRoughness,
                                 doDiffuse);
    return A;
}

// ---- the map samplers ------------------------------------------------------------------------

Color backScatterEstimate(LumoContext& ctx, float depth, const Color& colour, float roughness,
                          int doDiffuse) {
    Color result;
    // The ray goes on through the surface to find the far side of the object; when no child
    // context is to be had the estimate is black.
    LumoContext* child = ctx.continueRay(0);
    if (!child)
        return result;
    child->rayFlags |= kFastSSSLightMapRayFlags;
    HitRecord hit;
    const int hits = ctx.core ? ctx.core->trace(*child, hit) : 0;
    const Point3 dir(ctx.ray.dir[0], ctx.ray.dir[1], ctx.ray.dir[2]);
    // Distances along the ray count in lengths of its direction, so the difference is scaled by
    // that length to give the real thickness.
    const double delta = (hit.distance - ctx.hit.distance) * double(dir.Length());
    if (hits && double(depth) > delta) {
        // The far side is lit by what lies beyond it: its normals stay outward.
        child->setHit(kSetHitOutward);
        // Only a surface met from inside is the far side of the object; the front of another
        // object adds nothing.
        if (child->hitInside) {
            SurfaceDiffuseBRDF brdf(colour, roughness, lightWeights(*child));
            Color E = directLight(*child, brdf);
            // The child's result is cleared after the direct light was returned, so resultColor
            // afterwards holds the traced diffuse part alone.
            takeOverResult(*child);
            BSDFSampler::traceBSDFForward(brdf, *child, doDiffuse);
            // The light fades linearly with thickness: 3 units of material at a depth of 12 leave
            // 1 - 3 / 12 = 0.75, and nothing is left at 12 or more.
            result = (E + child->resultColor) * float(1 - delta / double(depth));
        }
    }
    child->release();
    return result;
}

void FastSSSLightMapSampler::sample(Color& result, int, int, IrradianceSample* record) {
    SurfaceDiffuseBRDF brdf(color, roughness, lightWeights(ctx));
    // The context belongs to the caller, so its flags and depth are changed for this one sample
    // and put back below.
    const unsigned flags = ctx.rayFlags;
    ctx.rayFlags |= kFastSSSLightMapRayFlags;
    ++ctx.rayDepth;
    Color E = directLight(ctx, brdf);
    writeForwardResult(ctx, doDiffuse ? brdf.color * ctx.getDiffuseLight() : Color());
    E += ctx.resultColor;
    // The record is what the map stores, so it is encoded only after both the direct and the
    // diffuse light are in.
    if (record)
        encodeIrradiance(E, *record);
    ctx.rayFlags = flags;
    --ctx.rayDepth;
    result = E;
}

void FastSSSBackScatterSampler::sample(Color& result, int, int, IrradianceSample* record) {
    result = backScatterEstimate(ctx, depth, color, roughness, doDiffuse);
    if (record)
        encodeIrradiance(result, *record);
}

void fastSSSMapSettings(unsigned char (&out)[kIrradianceSettingsSize], int interpolationSamples,
                        int prepassRate) {
    // Offsets not written below must read as zero, so the block is cleared first.
    std::memset(out, 0, sizeof out);
    auto putF = [&](int at, float v) { std::memcpy(out + at, &v, 4); };
    auto putI = [&](int at, int v) { std::memcpy(out + at, &v, 4); };
    putF(0, 1.0f);
    putF(4, 1.0f);
    putF(12, 0.8f);
    putI(kIrradianceSettingsInterpolation, interpolationSamples);
    putI(24, 1);
    putI(28, 1);
    putI(36, 4);
    putI(48, 1);
    // The lowest and the highest rate are the same, so the prepass runs at that one rate.
    putI(kIrradianceSettingsMinRate, prepassRate);
    putI(kIrradianceSettingsMaxRate, prepassRate);
    putI(kIrradianceSettingsPrepassOnly, 1);
    putF(88, 1.0f);
    putF(92, 1.0f);
    putF(96, 1.0f);
    // The offsets are 104, 120 and 136, which are floats 0, 4 and 8 of nine packed ones: the
    // diagonal of a 3 x 3 matrix.
    for (int i = 0; i < 3; ++i)
        putF(104 + 4 * (4 * i), 1.0f);  // the identity, row by row
}

IrradianceMap* FastSSSLightMap::newIrradianceMap() {
    // These values hold when the material supplies none; its callback receives both by reference
    // and may change either.
    int rate = -1, interpolation = 128;
    if (material && material->mapSettings)
        material->mapSettings(rate, interpolation);
    unsigned char settings[kIrradianceSettingsSize];
    fastSSSMapSettings(settings, interpolation, rate);
    IrradianceMap* map = newDefaultIrradianceMap();
    map->init(threadCount, settings, 1);
    return map;
}

// ---- "Naive" ---------------------------------------------------------------------------------

Color FastSSSShading::naiveShade(LumoContext& c) {
    FastSSSSampler sampler;
    const long long count = setUpNaiveSampler(c, sampler);
    Color colour;
    // A count of 0 means that the sampler could not be set up, and the point stays black.
    if (count > 0)
        c.core->sampleAdaptive(c, sampler, colour, int(count), kFastSSSSamplerId);
    return colour;
}

long long FastSSSShading::setUpNaiveSampler(LumoContext& c, FastSSSSampler& sampler) {
    const FastSSSParams& p = *params;
    if (!c.core)
        return 0;
    const Vector n = c.shadingNormal;
    const float d0 = p.deepRadius * p.traceDepth;

    LumoContext* child =
        c.newChild(2, Color(0.9f, 0.9f, 0.9f), kFastSSSThicknessRayFlags, c.diffuseNormal);
    if (!child)
        return 0;
    const float down[3] = {-n.x, -n.y, -n.z};
    // The probe runs straight down from the surface for twice d0, because half of the measured
    // thickness is used: a longer wall could not change the result.
    child->setRay(c.hit.point, down, 0.0, 2.0 * double(d0), c.hit.id);
    child->diffs = RayDifferentials{};
    HitRecord hit;
    const int thick = c.core->trace(*child, hit);
    float d = d0;
    // The start of the sample rays stays within the object: with d0 = 10 a wall 6 thick gives 3,
    // one 16 thick gives 8, and no wall found gives 10.
    if (thick)
        d = std::min(d0, float(0.5 * hit.distance));

    long long count = 1;
    // Prepass points and rays with this flag take one sample. Others take the square of the
    // subdivisions, so 8 gives 64, while 5000 would give 25 million and is held at 16777216. The
    // square is taken in 64 bits because a million squared does not fit in an int, and the limit
    // lets the count be passed on as one.
    if (!c.isPrepass() && !(c.rayFlags & 0x20))
        count = std::min(kMaxNaiveSamples, (long long)p.subdivs * (long long)p.subdivs);

    sampler.material = this;
    // U and V span the surface's tangent plane. If the normal is almost parallel to the first
    // axis, the cross product is nearly zero and could not be normalized, so a second axis takes
    // over.
    Vector U = crossD(n, Vector(0.643782f, 0.98432f, 0.324632f));
    if (double(U.x) * U.x + double(U.y) * U.y + double(U.z) * U.z < 1e-12)
        U = crossD(n, Vector(0.432902f, 0.43223f, 0.908953f));
    sampler.U = U.Normalize();
    sampler.V = crossD(n, sampler.U).Normalize();
    sampler.shadingPoint =
        Point3(float(c.hit.point[0]), float(c.hit.point[1]), float(c.hit.point[2]));
    sampler.normal = n;
    sampler.deepPoint = sampler.shadingPoint - n * d;
    // Sample rays start between the two walls; the far one found by the probe is named here so
    // that they pass over it.
    sampler.skipped = thick ? hit.id : kNoSkipId;
    child->release();
    return count;
}

// One number u picks both the layer and the radius, where p is the chance of the deep layer. With
// p = 0.25, Rs = 5 and Rd = 10, u = 0.4375 is shallow at 5 * sqrt(0.1875 / 0.75) = 2.5 with weight
// 1.33, and u = 0.0625 is deep at 5 + 5 * sqrt(0.25) = 7.5 with weight 4. For u below 1 the chosen
// branch never divides by zero. A bias exponent above 1 then pulls the radius inwards: 5 with
// exponent 2 becomes 10 * 0.25 = 2.5.
FastSSSDiscSample fastSSSDiscSample(float u, float p, float Rs, float Rd, float bias) {
    FastSSSDiscSample d;
    d.shallow = u >= p;
    if (d.shallow) {
        d.radius = Rs * std::sqrt((u - p) / (1 - p));
        d.weight = 1 / (1 - p);
    } else {
        d.radius = Rs + (Rd - Rs) * std::sqrt(u / p);
        d.weight = 1 / p;
    }
    // r = 0 is the disc's centre whatever the bias (the scale would be 0/0 there).
    if (d.radius > 0 && Rd > 0)
        d.radius = Rd * std::pow(d.radius / Rd, bias);
    return d;
}

void FastSSSSampler::sampleColor(Color& result, LumoContext& c, LumoContext& h, float u,
                                 float& weight) {
    // Set before anything else, so that each early return below counts as a black sample of weight
    // 1.
    result = Color();
    weight = 1;
    const FastSSSParams& p = *material->params;
    const float phi = 6.2831853f * c.core->getSampleValue(h, 1);
    const float Rs = p.shallowRadius, Rd = p.deepRadius;
    // With no deep radius nothing scatters (and the bias scale below would divide by it).
    if (!(Rd > 0))
        return;
    Color S, D, B;
    material->layerColors(c, S, D, B);
    // The deep layer gets only what the shallow one lets through, as in the BSDF's colours.
    const Color Dm = D * oneMinus(S);
    const float mS = mean(S), mD = mean(Dm);
    // Both layers black: nothing to scatter, as "Fast" answers.
    if (!(mS + mD > 0))
        return;
    const FastSSSDiscSample disc = fastSSSDiscSample(u, mD / (mS + mD), Rs, Rd, p.biasExponent);
    const float w = disc.weight;
    const Color layer = disc.shallow ? S : Dm;
    const float x = disc.radius * std::cos(phi), y = disc.radius * std::sin(phi);
    // The chosen point lies on a flat disc around the shading point; the ray from below through it
    // finds where the real surface is.
    const Point3 T = shadingPoint + U * x + V * y;
    Vector t = T - deepPoint;
    if (!(t.LengthSquared() > 0))
        return;
    t = t.Normalize();
    const double origin[3] = {deepPoint.x, deepPoint.y, deepPoint.z};
    const float dir[3] = {t.x, t.y, t.z};
    h.setRay(origin, dir, 0.0, 2.0 * double(Rd), skipped);
    HitRecord hit;
    if (!c.core->trace(h, hit))
        return;
    const Point3 H(float(hit.point[0]), float(hit.point[1]), float(hit.point[2]));
    const Vector toHit = H - shadingPoint;
    const Vector off = toHit - normal * DotProd(normal, toHit);
    // Drops hits more than 2 * Rd to the side of the shading point, measured in its tangent plane,
    // and surfaces the ray would enter rather than leave.
    if (off.Length() > 2 * Rd || DotProd(hit.geomNormal, t) < 0)
        return;
    // The ray is turned to look at the surface from outside before the hit is set, because the
    // facing is worked out from its direction.
    h.ray.dir[0] = -hit.geomNormal.x;
    h.ray.dir[1] = -hit.geomNormal.y;
    h.ray.dir[2] = -hit.geomNormal.z;
    h.setHit(kSetHitFacing);
    const FastSSSTextureSlot& bump = p.slots[kFastSSSBump];
    if (bump.map) {
        const Point3 v = h.VectorTo(bump.map->EvalNormalPerturb(h), REF_WORLD);
        const Point3 bent = h.shadingNormal + v * bump.multiplier;
        // A bump that cancels the normal completely leaves the old one in place, as a zero vector
        // has no direction.
        if (bent.LengthSquared() > 0)
            h.shadingNormal = bent.Normalize();
    }
    if (w < 0)
        return;
    // The light is taken at the exit point h, but with the colour of the layer chosen at the
    // original point c.
    brdf = SurfaceDiffuseBRDF(layer, p.diffuseRoughness, lightWeights(c));
    const Color E = directLight(h, brdf);
    brdf.traceForward(h, 1);
    result = E * w + h.resultColor;
    accumulated += result;
}

// ---- the material's renderer part -------------------------------------------------------------

FastSSSShading::FastSSSShading() {
    // The maps keep this object's address, so the material has to stay where it is while they are
    // in use.
    front.material = this;
    back.material = this;
}

FastSSSShading::~FastSSSShading() = default;

void FastSSSShading::renderBegin(LumoCore* core) {
    pools_.reset();
    const int n = core ? std::max(1, core->getNumThreads()) : 1;
    pools_ = std::make_unique<Pool>(n, 10);
    front.threadCount = back.threadCount = n;
    // Reset first, so that "Naive" or a render without a core leaves no index from an earlier
    // render behind.
    front.ownerIndex = back.ownerIndex = -1;
    if (core && params && params->algorithm == kFastSSSFast) {
        front.ownerIndex = core->addIrradianceMapOwner(&front);
        back.ownerIndex = core->addIrradianceMapOwner(&back);
        core->settings().irradianceShading = 1;
    }
}

void FastSSSShading::renderEnd() {
    pools_.reset();
    channels_.clear();
    // Clearing alone would keep the vector's memory until the next render.
    channels_.shrink_to_fit();
    front.ownerIndex = back.ownerIndex = -1;
}

void FastSSSShading::layerColors(LumoContext& ctx, Color& S, Color& D, Color& B) const {
    const FastSSSParams& p = *params;
    auto layer = [&](const Color& value, const FastSSSTextureSlot& slot) {
        Color c = value;
        if (slot.map) {
            AColor t = slot.map->EvalColor(ctx);
            const float a = std::clamp(t.a, 0.0f, 1.0f), m = slot.multiplier;
            // Only the base colour is scaled by alpha, so the texture is taken as premultiplied.
            // With alpha 1 and a multiplier of 0.5, a base of 0.8 and a texture of 0.2 give 0.4 +
            // 0.1 = 0.5.
            c = c * (1 - a * m) + clampPositive(Color(t.r, t.g, t.b)) * m;
        }
        // A negative colour has no real power: it counts as black.
        c = clampPositive(c);
        const float e = p.colorMultiplier;
        // The colour multiplier works as an exponent, not as a factor: 0.25 with 0.5 becomes 0.5.
        // The clamp before it matters, since a negative base would give NaN.
        return Color(std::pow(c.r, e), std::pow(c.g, e), std::pow(c.b, e));
    };
    S = layer(p.shallowColor, p.slots[kFastSSSShallow]);
    D = layer(p.deepColor, p.slots[kFastSSSDeep]);
    B = layer(p.backColor, p.slots[kFastSSSBack]);
}

BSDFSampler* FastSSSShading::newBSDF(LumoContext& ctx) {
    if (!pools_ || !params || ctx.threadIndex < 0 || ctx.threadIndex >= pools_->threadCount())
        return nullptr;
    // The element stays taken until deleteBSDF returns it under the same thread index, and must
    // not be used after the pools are reset.
    Pool::Element* e = pools_->take(ctx.threadIndex);
    FastSSSBSDF& b = *e;
    b.material = this;
    Color S, D, B;
    layerColors(ctx, S, D, B);
    b.shallowLayerColor = S;
    // Each layer is dimmed by those above it: S = 0.6 and D = 0.8 leave the deep layer 0.8 * 0.4 =
    // 0.32, and a white back layer 0.2 * 0.4 = 0.08.
    b.deepLayerColor = D * oneMinus(S);
    b.backLayerColor = B * oneMinus(D) * oneMinus(S);
    const int plainSwitch = ctx.core ? ctx.core->settings().plainShading : 0;
    // The maps are used only for camera rays at the first diffuse level that carry none of the
    // listed flags, and only while the renderer's plain switch is off.
    b.plainMode = (ctx.rayFlags & kFastSSSNotPlainFlags) == 0 && ctx.diffuseLevel <= 0 &&
                          (ctx.rayFlags & kRayCamera) && plainSwitch == 0
                      ? 0
                      : 1;
    // For layer colours between 0 and 1 this sum stays at or below 1, as it equals 1 - (1 - S) *
    // (1 - D): 0.6 + 0.32 = 0.92.
    b.color = S + b.deepLayerColor;
    b.roughness = params->diffuseRoughness;
    b.useLightWeights = lightWeights(ctx);
    b.doubleSided = 0;
    return &b;
}

void FastSSSShading::deleteBSDF(LumoContext& ctx, BSDFSampler* bsdf) {
    if (!bsdf || !pools_ || ctx.threadIndex < 0 || ctx.threadIndex >= pools_->threadCount())
        return;
    // A sampler of another type did not come from this pool and is left alone.
    auto* element = dynamic_cast<FastSSSBSDF*>(bsdf);
    if (!element)
        return;
    pools_->giveBack(ctx.threadIndex, static_cast<Pool::Element*>(element));
}

}  // namespace LumoUtils
