/*
 * Lights the scene with a measured intensity profile. Update() takes the parameters, the two
 * matrices and the scaled colour for a given time, and everything after it reads these values.
 * Direct light then goes one of two ways: a single ray to the centre, or many samples on the
 * luminous opening through IESSoftShadowSampler, which computeDirectLight() fills itself or the
 * renderer takes from per-thread pools. Both ways, and the photons, look up their intensity with
 * candela(), and Illuminate() serves the host by running the direct path with a white BRDF.
 */
#include "ies_light_desc.h"

#include <algorithm>
#include <cmath>

#include <host/inode.h>
#include <host/render_context.h>
#include <host/units.h>
#include <lumocore/bsdf.h>
#include <lumocore/core.h>
#include <lumorender/renderer.h>
#include <white_brdf.h>

#include "lumoies.h"

namespace LumoUtils {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr unsigned kRayFlagsBilinear = 0x1010;
constexpr unsigned kRayFlagEmissionPdfs = 0x4000000;
// A GI ray (ray kind 3) takes no area samples.
constexpr int kGIRayKind = 3;

// The products are summed in double and rounded once, which keeps small cosines accurate when
// large terms cancel.
float dotD(const Point3& a, const Point3& b) {
    return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

// Transparency above 1 would give negative light, so each channel stops at 0.
Color clampedVisibility(const Color& transparency) {
    return {std::max(0.0f, 1 - transparency.r), std::max(0.0f, 1 - transparency.g),
            std::max(0.0f, 1 - transparency.b)};
}

float mean(const Color& c) {
    return (c.r + c.g + c.b) / 3.0f;
}

}  // namespace

// Made for row vectors: each row is where an axis goes. The angles about Y and Z are negated and
// the one about X is not, so 90 degrees about Z takes X to Y, while 90 degrees about X takes Y to
// -Z.
Matrix3 iesRotation(float degreesX, float degreesY, float degreesZ) {
    const float a = degreesX * kDegToRad, b = -degreesY * kDegToRad, c = -degreesZ * kDegToRad;
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    return Matrix3({cb * cc, sa * sb * cc - ca * sc, sa * sc + ca * sb * cc},
                   {cb * sc, sa * sb * sc + ca * cc, ca * sb * sc - sa * cc},
                   {-sb, sa * cb, ca * cb}, {0, 0, 0});
}

// Returns false and leaves the output untouched when the matrix has no usable inverse.
bool invertLightFrame(const Matrix3& m, Matrix3& inverse) {
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = m.GetRow(i)[j];
    double cof[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cyclic indices give each cofactor its sign, so no alternating factor is needed.
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            cof[i][j] = a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1];
        }
    const float det = float(a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2]);
    // Written as a negated comparison so that NaN is refused along with zero.
    if (!(std::fabs(det) > 0) || !std::isfinite(det))
        return false;
    Point3 rows[3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = float(cof[j][i]) / det;
    Matrix3 inv(rows[0], rows[1], rows[2], {0, 0, 0});
    // A point maps back as (p - t) * inv, so the inverse translation is -t * inv.
    inv.SetTrans(-inv.VectorTransform(m.GetTrans()));
    inverse = inv;
    return true;
}

LumoIESObjLightDesc::LumoIESObjLightDesc(INode* node, LumoIES* light)
    : LumoLightDescBase(node, light), owner(light) {
    poolLock_.init();
}

LumoIESObjLightDesc::~LumoIESObjLightDesc() {
    pools_.freeArray();
    poolLock_.free();
}

int LumoIESObjLightDesc::Update(TimeValue t, const RendContext& rc, RenderGlobalContext* rgc,
                                BOOL shadows, BOOL shadowGeomChanged) {
    // Must come first, because lightToWorld is read right below.
    ObjLightDesc::Update(t, rc, rgc, shadows, shadowGeomChanged);
    IParamBlock2* pb = owner->pblock;
    // The profile's rotation is applied before the node's transform, so it turns the light about
    // its own axes.
    lightToWorldR = iesRotation(pb->GetFloat(ies_rotation_X, t), pb->GetFloat(ies_rotation_Y, t),
                                pb->GetFloat(ies_rotation_Z, t)) *
                    lightToWorld;
    // A node scaled to nothing has no frame to look a direction up in: it lights nothing.
    const bool frame = invertLightFrame(lightToWorldR, worldToLightR);
    // The lumens and the shape used further down belong to the loaded profile, so the reload has
    // to precede them.
    owner->reloadProfile(false);
    // A file that could not be read is told once a render; the light goes on uniform.
    if (!loggedFailure_ && !owner->loadError.empty())
        if (LumoCore* core = getRenderGlobalContext()) {
            core->progressLog().log(LogLevel::Warning, kLogUnreadableFile,
                                    ("IES light \"" + std::string(inode ? inode->GetName() : "") +
                                     "\": " + owner->loadError + "; it lights uniformly")
                                        .c_str());
            loggedFailure_ = true;
        }
    enabled = frame && pb->GetInt(ies_enabled, t) != 0;
    const Color c = pb->GetColor(ies_color, t);
    const float m = mean(c);
    const float k = owner->intensityFactor(t, owner->profile.getTotalLumens());
    // Dividing by the mean leaves only the tint: (1, 0.5, 0) becomes (2, 1, 0), whose mean is 1,
    // so a darker colour does not dim the light. Black gives no light instead of a division by
    // zero.
    lightColor = m > 0 ? (c / m) * rc.GlobalLightLevel() * k : Color();
    cutoff = pb->GetFloat(ies_cutoff, t);
    shadowBias = pb->GetFloat(ies_shadow_bias, t);
    castShadows = pb->GetInt(ies_cast_shadows, t);
    useLightShape = pb->GetInt(ies_use_light_shape, t);
    shapeSubdivs = pb->GetInt(ies_shape_subdivs, t);
    areaSpeculars = pb->GetInt(ies_area_speculars, t);
    affectDiffuse = pb->GetInt(ies_affect_diffuse, t);
    affectSpecular = pb->GetInt(ies_affect_specular, t);
    // A point has no surface to sample, so it takes the single-ray path.
    if (owner->profile.shapeType == kIESPoint)
        useLightShape = 0;
    metresPerUnit = float(GetMasterScale(UNITS_METERS));
    return 1;
}

// The bias lifts the start of the shadow ray off the surface, so that it does not hit the surface
// it leaves. Surface mode 2 gets no bias.
Point3 LumoIESObjLightDesc::shadingPoint(const LumoContext& ctx) const {
    Point3 p(float(ctx.hit.point[0]), float(ctx.hit.point[1]), float(ctx.hit.point[2]));
    if (ctx.surfaceMode() != 2)
        p += ctx.shadingNormal * shadowBias;
    return p;
}

// The direction points away from the light. It is normalised after the transform because a scaled
// node changes its length; a near-zero vector is passed on undivided.
float LumoIESObjLightDesc::candela(const Point3& worldDir, int mode) const {
    Point3 d = worldToLightR.VectorTransform(worldDir);
    const float len = d.Length();
    if (len >= 1e-6f)
        d = d / len;
    return owner->profile.evalCandela(d, mode, false);
}

int LumoIESObjLightDesc::candelaModeFor(const LumoContext& ctx) const {
    // Either of the two bits is enough to choose the bilinear lookup.
    return (ctx.rayFlags & kRayFlagsBilinear) ? kCandelaBilinear : kCandelaSmooth;
}

// Bit 1 stands for diffuse and bit 2 for specular. A GI ray can only lose the specular bit: 3
// becomes 1, and 2 becomes 0.
int LumoIESObjLightDesc::evalFlags(const LumoContext& ctx) const {
    int flags = (affectDiffuse ? 1 : 0) | (affectSpecular ? 2 : 0);
    const RenderSettings* s = ctx.core ? &ctx.core->settings() : nullptr;
    if ((ctx.rayFlags & kRayGI) && s && (!s->giLightSpecular || s->giDiffuseOnly))
        flags &= 1;
    return flags;
}

bool LumoIESObjLightDesc::castsShadowsFor(const LumoContext& ctx) const {
    return castShadows && ctx.core && ctx.core->settings().shadows;
}

// Judges the whole light by its centre, so that the area path can be given up before any sample is
// drawn. False means that the point lies on the light, that the profile is dark in this direction,
// or that the result is no more than the cutoff.
bool LumoIESObjLightDesc::centreColor(const LumoContext& ctx, const Point3& p, BRDFSampler& brdf,
                                      Color& centre) const {
    const Point3 L = position() - p;
    const float d = L.Length();
    if (!(d > 0))
        return false;
    const float I = candela(-(L / d), candelaModeFor(ctx));
    if (I <= 1e-6f)
        return false;
    // Candela over squared distance: 100 at a distance of 2 gives a factor of 25.
    centre = lightColor * (I / (d * d));
    // The BRDF gets a copy because getLightMult() may change its argument; WhiteBRDF sets it to
    // black.
    Color probe = centre;
    const Color m = brdf.getLightMult(probe);
    const float scale = ctx.core ? ctx.core->settings().lightCutoffScale : 1.0f;
    // Equality also rejects, so black light is dropped even with a cutoff of 0.
    return !(cutoff >= mean(m) * scale);
}

Color LumoIESObjLightDesc::computeDirectLight(const LumoContext& ctx, BRDFSampler& brdf) {
    if (!enabled || !ls.on)
        return {};
    const Point3 p = shadingPoint(ctx);
    Color result;
    if (!useLightShape) {
        const Point3 L = position() - p;
        const float d = L.Length();
        if (!(d > 0))
            return {};
        const Point3 l = L / d;
        // Surfaces that face away from the light, or see it edge-on, stop here before the profile
        // is looked up.
        if (dotD(l, ctx.shadingNormal) < 1e-6f)
            return {};
        const float I = candela(-l, candelaModeFor(ctx));
        if (I <= 1e-6f)
            return {};
        Color light = lightColor * (I / (d * d));
        Color probe = light;
        const Color m = brdf.getLightMult(probe);
        const float scale = ctx.core ? ctx.core->settings().lightCutoffScale : 1.0f;
        if (cutoff >= mean(m) * scale)
            return {};
        Color v(1, 1, 1);
        // The shadow ray is the costly step, so it waits until all the cheap tests have passed.
        if (castsShadowsFor(ctx)) {
            const double origin[3] = {p.x, p.y, p.z};
            v = ctx.core->shadowTransmittance(ctx, origin, l, d);
        }
        Color shadowed = light * v;
        // The huge probability gives the light full weight where sampling methods are combined, as
        // in WhiteBRDF. Its square, 1e36, still fits a float.
        result = brdf.eval(ctx, l, shadowed, light, 1e18f, evalFlags(ctx));
    } else {
        Color centre;
        if (!centreColor(ctx, p, brdf, centre))
            return {};
        IESSoftShadowSampler sampler;
        sampler.point = p;
        sampler.light = this;
        sampler.brdf = &brdf;
        sampler.centreLight = centre;
        sampler.candelaMode = candelaModeFor(ctx);
        // Subdivisions count per axis: 8 means up to 64 samples. A GI ray gets 0, so this path
        // returns black for it.
        const int n = int(ctx.kind) == kGIRayKind ? 0 : shapeSubdivs * shapeSubdivs;
        // No samples: the sampler's empty result.
        if (n > 0 && ctx.core)
            ctx.core->sampleAdaptive(const_cast<LumoContext&>(ctx), sampler, result, n,
                                     kIESShapeSamplerId);
    }
    writeRenderChannels(ctx, result);
    return result;
}

// All four numbers are drawn whether or not the shape is used, so later draws keep their place in
// the sequence.
void LumoIESObjLightDesc::emitPhoton(LumoContext& ctx, float scale) {
    const float u1 = ctx.samples.next(), u2 = ctx.samples.next();
    const float u3 = ctx.samples.next(), u4 = ctx.samples.next();
    const bool fifth = ctx.core && ctx.core->settings().emissionFifthSample;
    const float u5 = fifth ? ctx.samples.next() : 0.0f;
    Point3 origin = position();
    if (useLightShape)
        origin = owner->profile.sampleLuminousShape(u3, u4, metresPerUnit) * lightToWorldR;
    // Directions are even over the whole sphere: u1 = 0.5 gives the equator. The clamp keeps
    // rounding from putting a negative number under the root.
    const float z = 1 - 2 * u1, r = std::sqrt(std::max(0.0f, 1 - z * z));
    const float phi = 6.2831855f * u2;
    const Point3 dir(r * std::cos(phi), r * std::sin(phi), z);
    const double o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {dir.x, dir.y, dir.z};
    ctx.setEmissionRay(o, d, Color(1, 1, 1), u5, double(1e18f));
    // Since the directions ignore the profile, its intensity goes into the photon's colour
    // instead.
    ctx.emittedColor = lightColor * (candela(dir, kCandelaSmooth) * 2 * scale);
    if (ctx.rayFlags & kRayFlagEmissionPdfs) {
        ctx.emissionPdfs[0] = 1.0f;
        ctx.emissionPdfs[1] = 0.5f;
        ctx.shadingNormal = Point3(0, 0, 0);
    }
}

// Made once, by the first thread that asks; the flag publishes the pools to the others.
void LumoIESObjLightDesc::makePools(const LumoContext& ctx) {
    CriticalSectionLock lock(poolLock_);
    // Asked again under the lock, because another thread may have made the pools during the wait.
    // The lock orders this read, so relaxed is enough.
    if (!poolsMade_.load(std::memory_order_relaxed)) {
        const int threads = ctx.core ? ctx.core->getNumThreads() : 1;
        pools_.makeArray(threads, 1000);
        // Stored last: a thread that sees true must also see the finished array.
        poolsMade_.store(true, std::memory_order_release);
    }
}

// The renderer takes and gives back a sampler per shading point and light, so this path only
// hands one out: the shading point, the lookup mode, the BRDF and the centre colour are the
// sampler's setup, which the renderer always calls before anything else reads them.
LightSampler* LumoIESObjLightDesc::newLightSampler(const LumoContext& ctx) {
    if (!poolsMade_.load(std::memory_order_acquire)) [[unlikely]]
        makePools(ctx);
    // The cast turns a negative index into a huge one, so one comparison covers both ends.
    if (unsigned(ctx.threadIndex) >= unsigned(pools_.threadCount()))
        return nullptr;
    Pool::Element* e = pools_.take(ctx.threadIndex);
    e->light = this;
    return static_cast<LightSampler*>(static_cast<IESSoftShadowSampler*>(e));
}

void LumoIESObjLightDesc::deleteLightSampler(const LumoContext& ctx, LightSampler* sampler) {
    if (!sampler || unsigned(ctx.threadIndex) >= unsigned(pools_.threadCount()))
        return;
    // Goes back through the same chain of types as in newLightSampler(), since the bases need not
    // share an address.
    auto* s = static_cast<IESSoftShadowSampler*>(sampler);
    pools_.giveBack(ctx.threadIndex, static_cast<Pool::Element*>(s));
}

BOOL LumoIESObjLightDesc::Illuminate(ShadeContext& sc, Point3&, Color& color, Point3& dir,
                                     float& dot_nl, float& diffuseCoef) {
    // The class id is what makes the cast below valid; other contexts get no light.
    if (!enabled || !ls.on || sc.ClassID() != LUMO_CONTEXT_CLASS_ID)
        return FALSE;
    auto& ctx = static_cast<LumoContext&>(sc);
    const Point3 p(float(ctx.hit.point[0]), float(ctx.hit.point[1]), float(ctx.hit.point[2]));
    const Point3 l = (position() - p).Normalize();
    // Only reported to the host: the colour already contains the cosine through WhiteBRDF.
    dot_nl = std::clamp(dotD(l, ctx.shadingNormal), 0.0f, 1.0f);
    diffuseCoef = 1.0f;
    dir = sc.VectorFrom(l, REF_WORLD);
    ctx.currentLight = this;
    WhiteBRDF white;
    color = computeDirectLight(ctx, white);
    // A lit but black result, for instance in full shadow, still answers TRUE.
    return TRUE;
}

// ---- the area sampler

LumoContext* IESSoftShadowSampler::setup(const LumoContext& ctx, BRDFSampler& b) {
    // A pooled sampler may hold values from an earlier point, so point, mode, BRDF and centre
    // colour are all renewed. A null result means there is nothing to sample.
    brdf = &b;
    point = light->shadingPoint(ctx);
    candelaMode = light->candelaModeFor(ctx);
    if (!light->centreColor(ctx, point, b, centreLight))
        return nullptr;
    Color probe = centreLight;
    LumoContext* s = ctx.newSamplingContext(b.getLightMult(probe), ctx.shadingNormal);
    if (s)
        s->currentLight = light;
    return s;
}

// Picks a point on the opening and aims the shadow ray at it. Returns 0 when that point is behind
// the surface; the sample fields then still hold the previous point and must not be used.
float IESSoftShadowSampler::sampleRay(const LumoContext& ctx, LumoContext& sampleCtx, float u) {
    const float v = sampleCtx.samples.next();
    const Point3 q = light->owner->profile.sampleLuminousShape(u, v, light->metresPerUnit) *
                     light->lightToWorldR;
    const Point3 D = q - point;
    const Point3 n = brdf ? brdf->getDiffuseNormal(ctx) : ctx.shadingNormal;
    // D is not normalised yet. This test also catches a sample lying on the shaded point, so the
    // division below never meets a zero length.
    if (dotD(D, n) < 1e-6f)
        return 0.0f;
    sampleDistance = D.Length();
    const Point3 unit = D / sampleDistance;
    const double origin[3] = {point.x, point.y, point.z};
    const float dir[3] = {unit.x, unit.y, unit.z};
    sampleCtx.setRay(origin, dir, 0.0, sampleDistance, ctx.hit.id);
    const float inv = 1.0f / sampleDistance;
    sampleCtx.diffs.dOdx = -ctx.diffs.dOdx * inv;
    sampleCtx.diffs.dOdy = -ctx.diffs.dOdy * inv;
    sampleCtx.diffs.dDdx = -ctx.diffs.dDdx * inv;
    sampleCtx.diffs.dDdy = -ctx.diffs.dDdy * inv;
    sampleCtx.shadowRayValue = ctx.shadowRayValue;
    sampleCtx.currentLight = light;
    samplePoint = q;
    sampleNormal = Point3(0, 0, 0);
    toSample = D;
    sampleFar = 1e18f;
    return 1.0f;
}

// Needs a successful sampleRay() for the geometry, and the transparency already filled in by the
// caller.
float IESSoftShadowSampler::getSample(const LumoContext& ctx, LightSample& record) {
    record.point = samplePoint;
    record.normal = sampleNormal;
    record.toLight = toSample;
    record.far = sampleFar;
    record.flags = light->evalFlags(ctx);
    Point3 direction;
    if (light->areaSpeculars) {
        direction = toSample / sampleDistance;
    } else {
        // Highlights are computed as if from the centre, while the shadows still come from the
        // sampled point.
        direction = light->position() - point;
        const float len = direction.Length();
        if (len >= 1e-6f)
            direction = direction / len;
    }
    record.direction = direction;
    Color colour = centreLight;
    // Mode 2 looks up intensity and distance falloff for each sample; otherwise all samples share
    // the centre's colour and differ only in their shadows.
    if (light->useLightShape == 2)
        colour = light->lightColor *
                 (light->candela(-direction, candelaMode) / (sampleDistance * sampleDistance));
    record.light = colour;
    record.shadowedLight = colour * clampedVisibility(record.transparency);
    visibility = visibility * colour;
    return 1.0f - record.transparency.r;
}

void IESSoftShadowSampler::sampleColor(Color& result, LumoContext& rc, LumoContext& secondary,
                                       float u, float& weight) {
    // The weight stays 1 even when the sample is rejected, so points behind the surface count as
    // black in the average.
    weight = 1.0f;
    result = Color();
    if (sampleRay(rc, secondary, u) == 0.0f || !brdf)
        return;
    LightSample record;
    // Without shadows this stays white, which makes the transparency 0 and lets the full light
    // through.
    visibility = Color(1, 1, 1);
    if (light->castsShadowsFor(rc))
        visibility = rc.core->traceShadow(secondary);
    record.transparency = Color(1, 1, 1) - visibility;
    getSample(rc, record);
    result =
        brdf->eval(rc, record.direction, record.shadowedLight, record.light, 1e18f, record.flags);
}

bool IESSoftShadowSampler::castsShadows(const LumoContext& ctx) {
    return light->castsShadowsFor(ctx);
}

void IESSoftShadowSampler::multiplyResult(float f) {
    if (brdf)
        brdf->multiplyLight(f);
}

}  // namespace LumoUtils
