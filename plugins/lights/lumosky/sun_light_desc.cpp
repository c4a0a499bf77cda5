/*
 * Prepares a sun node for rendering and answers the renderer's questions about its light. Update
 * must run first: it reads the sun's parameters into params_, settles the unit scale and the
 * number of sampler pools, and brings context_ up to date from them. The other operations then
 * hand context_ to the shared sampling functions, and while it is null they give black, no sampler
 * or a fallback density. The destructor releases the context, but the LumoSun behind owner is only
 * referred to.
 */
#include "sun_light_desc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <host/interface.h>
#include <host/render_context.h>
#include <host/tone_operator.h>
#include <lumocore/core.h>
#include <lumorender/renderer.h>
#include <white_brdf.h>

#include "lumo_sun.h"
#include "sun_light_sampler.h"
#include "sun_sky_fill.h"

namespace LumoUtils {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDefaultPhysicalUnit = 1500.0f;

}  // namespace

LumoSunObjLightDesc::LumoSunObjLightDesc(INode* node, LumoSun* light)
    : LumoLightDescBase(node, light), owner(light) {}

LumoSunObjLightDesc::~LumoSunObjLightDesc() {
    releaseSunSkyContext(context_);
}

int LumoSunObjLightDesc::Update(TimeValue t, const RendContext& rc, RenderGlobalContext* rgc,
                                BOOL shadows, BOOL shadowGeomChanged) {
    ObjLightDesc::Update(t, rc, rgc, shadows, shadowGeomChanged);
    IParamBlock2* pb = owner->pblock;
    enabled = pb->GetInt(sun_enabled, t);
    Interval valid = FOREVER;
    fillSunSkyParams(inode, t, params_, valid);
    affectDiffuse = pb->GetInt(sun_affect_diffuse, t);
    affectSpecular = pb->GetInt(sun_affect_specular, t);
    atmosphericShadows = pb->GetInt(sun_cast_atmospheric_shadows, t);
    // With physical scaling on, the tone operator converts pi to the render's scale; without one
    // the scale is pi / 1500, about 0.0021. Otherwise unitScale stays as fillSunSkyParams left it.
    // This has to be settled before updateSunSkyContext receives the record.
    if (params_.physicalScale) {
        params_.unitScale = kPi;
        if (rgc && rgc->pToneOp)
            params_.unitScale = rgc->pToneOp->ScalePhysical(kPi);
        else
            params_.unitScale = kPi / kDefaultPhysicalUnit;
    }
    // Sampler pools only for this renderer's render threads; another renderer asks for none.
    int threads = 0;
    if (rgc && rgc->renderer && rgc->renderer->ClassID() == LUMO_RENDERER_CLASS_ID)
        if (LumoCore* core = getRenderGlobalContext())
            threads = core->getNumThreads();
    updateSunSkyContext(context_, params_, threads);
    return 1;
}

// The answer comes from the render settings, not from the shadows argument of Update; a context
// without a core gets no shadows.
int LumoSunObjLightDesc::shadowsFor(const LumoContext& ctx) {
    return ctx.core && ctx.core->settings().shadows ? 1 : 0;
}

// Black when the sun's own switch, the host's light state or the context rules the light out; the
// render channels are then not written either. Passing this as the procedure lets apply mark child
// contexts with the current light.
Color LumoSunObjLightDesc::computeDirectLight(const LumoContext& ctx, BRDFSampler& brdf) {
    Color result;
    if (!enabled || !ls.on || !context_)
        return result;
    // The sampling runs children of the context; the context itself is left as it was.
    computeSunDirectLight(context_, result, const_cast<LumoContext&>(ctx), brdf, shadowsFor(ctx),
                          atmosphericShadows, this);
    writeRenderChannels(ctx, result);
    return result;
}

void LumoSunObjLightDesc::emitPhoton(LumoContext& ctx, float scale) {
    if (context_)
        emitSunPhoton(context_, ctx, scale);
}

void LumoSunObjLightDesc::getEmissionPdfs(const LumoContext&, float& a, float& b) {
    if (context_)
        getSunEmissionPdfs(context_, a, b);
    else
        a = b = kNoEmissionPdf;
}

// The density is taken at the context's hit point, narrowed to float, and the point argument is
// not used. Off the emission disc sunEmissionPdfAt gives 0.
void LumoSunObjLightDesc::getEmissionPdfAt(const LumoContext& ctx, const Point3&, float& pdf) {
    const Point3 p(float(ctx.hit.point[0]), float(ctx.hit.point[1]), float(ctx.hit.point[2]));
    pdf = context_ ? sunEmissionPdfAt(context_, p) : 0.0f;
}

LightSampler* LumoSunObjLightDesc::newLightSampler(const LumoContext& ctx) {
    if (!context_)
        return nullptr;
    // Null also comes back for missing pools or a thread index out of range, so those are ruled
    // out before the flag is touched. The atomic exchange lets one thread through when several
    // fail together.
    SunLightSampler* s = newSunLightSampler(context_, ctx, nullptr);
    // A thread whose pool can't grow goes without shadow samplers; the log hears of it once.
    if (!s && context_->pools && ctx.threadIndex >= 0 && ctx.threadIndex < context_->poolCount &&
        !loggedPoolFailure_.exchange(true))
        if (ctx.core)
            ctx.core->progressLog().warning(
                "Sun \"%s\": no memory for more shadow samplers; some points get no sunlight",
                inode ? inode->GetName() : "");
    return s;
}

// The sampler goes back to the pool of ctx.threadIndex, so the context must belong to the thread
// that took it.
void LumoSunObjLightDesc::deleteLightSampler(const LumoContext& ctx, LightSampler* sampler) {
    if (context_)
        deleteSunLightSampler(context_, ctx, static_cast<SunLightSampler*>(sampler));
}

void LumoSunObjLightDesc::apply(LumoContext& child) {
    child.currentLight = this;
}

BOOL LumoSunObjLightDesc::Illuminate(ShadeContext& sc, Point3&, Color& color, Point3& dir,
                                     float& dot_nl, float& diffuseCoef) {
    // The class test also makes the cast to LumoContext below valid.
    if (!enabled || !ls.on || !context_ || sc.ClassID() != LUMO_CONTEXT_CLASS_ID)
        return FALSE;
    auto& ctx = static_cast<LumoContext&>(sc);
    Point3 v;
    getSunDirection(context_, v);
    const Point3 n = ctx.shadingNormal;
    dot_nl = float(double(n.x) * v.x + double(n.y) * v.y + double(n.z) * v.z);
    diffuseCoef = 1.0f;
    const float c = getCosSunRadius(context_);
    // The limit is minus the sine of the disc's angular radius: with a cosine of 0.8 it is -0.6,
    // so a point at -0.5 still sees the disc's edge. dot_nl can therefore be negative when TRUE is
    // returned.
    if (dot_nl < -std::sqrt(std::max(0.0f, 1 - c * c)))
        return FALSE;
    dir = sc.VectorFrom(v, REF_WORLD);
    WhiteBRDF white;
    computeSunDirectLight(context_, color, ctx, white, shadowsFor(ctx), atmosphericShadows, this);
    return TRUE;
}

}  // namespace LumoUtils
