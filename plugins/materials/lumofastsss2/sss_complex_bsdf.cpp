/*
 * Builds a three-layer BSDF for a shading point from preallocated elements and takes it back
 * afterwards. makePools must run before the first newBSDF, which returns null without pools.
 * newBSDF flips and bends the context's normal while the material is evaluated and the layers are
 * filled, then restores it and returns the element's bump wrapper. deleteBSDF finds the element
 * again through that wrapper and gives it to the pool of the context's thread, so both calls need
 * the same thread index.
 */
#include "sss_complex_bsdf.h"

#include <algorithm>
#include <cmath>

#include "lumocore/channels.h"
#include "lumocore/context.h"
#include "lumocore/core.h"
#include "sss_optics.h"

namespace LumoUtils {

void FastSSS2ComplexBSDF::traceForward(LumoContext& ctx, int doDiffuse) {
    LayeredBSDF::traceForward(ctx, doDiffuse);
    if (ctx.channelWriter)
        ctx.channelWriter->addAlias(kLightingChannelAlias, subsurface.directTotal * -1.0f);
}

void FastSSS2Shading::makePools(int threads) {
    freePools();
    pools_ = std::make_unique<Pool>(std::max(1, threads), 10);
}

void FastSSS2Shading::freePools() {
    pools_.reset();
}

namespace {

Color clamp01(const Color& c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f)};
}

// n bent by the bump vector: n + n x (-B) from outside, n + n x B from inside.
Point3 bendNormal(const Point3& n, const Point3& B, bool inside) {
    Point3 b = inside ? B : -B;
    double nx = n.x, ny = n.y, nz = n.z, bx = b.x, by = b.y, bz = b.z;
    Point3 c(float(ny * bz - nz * by), float(nz * bx - nx * bz), float(nx * by - ny * bx));
    // Example from outside: n = (0, 0, 1) and B = (0.5, 0, 0) give c = (0, -0.5, 0), so r = (0,
    // -0.5, 1) is scaled back to n's length as (0, -0.447, 0.894).
    Point3 r = n + c;
    float lr = r.Length();
    return lr > 1e-6f ? r * (n.Length() / lr) : n;
}

}  // namespace

BSDFSampler* FastSSS2Shading::newBSDF(LumoContext& ctx, bool anySide) {
    if (!pools_ || !params || ctx.threadIndex < 0 || ctx.threadIndex >= pools_->threadCount())
        return nullptr;
    Pool::Element* e = pools_->take(ctx.threadIndex);
    if (!e)
        return nullptr;
    FastSSS2ComplexBSDF& b = *e;

    // The bump vector from the bump texture, or from the unbent normal.
    Point3 n0 = ctx.shadingNormal;
    Point3 perturbation;
    float multiplier = 0;
    Vector B;
    if (surface && surface->bumpPerturbation(ctx, perturbation, multiplier) &&
        std::fabs(multiplier) >= 1e-6f)
        B = getBumpVector(n0, (n0 + perturbation * multiplier).Normalize());
    else
        B = getBumpVector(n0, n0);

    const bool flipped = ctx.backSide;
    if (flipped)
        ctx.flipNormal();
    // Taken after the flip, so the end has to restore this value first and flip back second.
    const Point3 saved = ctx.shadingNormal;
    Point3 d(ctx.ray.dir[0], ctx.ray.dir[1], ctx.ray.dir[2]);
    // Fresnel uses the normal before the bump bends it; evaluate and the layers' set-up see the
    // bent one.
    const float F = fresnelReflectance(d, ctx.shadingNormal, params->IOR);
    ctx.shadingNormal = bendNormal(ctx.shadingNormal, B, ctx.hitInside);

    FastSSS2Inputs in;
    if (surface)
        surface->evaluate(ctx, in);
    const Color& O = in.overall;

    b.subsurface.init(ctx, params, in.subSurface * O, in.scatterColor * in.scatterRadius,
                      settings.lengthFactor, settings.prepassRate,
                      settings.singleScatterRaw == 3 ? volume : nullptr);

    float t = std::clamp(1 - in.diffuseAmount, 0.0f, 1.0f);
    b.diffuse.transparency = Color(t, t, t);
    // A diffuseAmount of 0.3 gives t = 0.7: the colour is scaled by 0.3, and 0.7 of the light
    // passes on to the layer below.
    b.diffuse.color = clamp01(in.diffuseColor * O * std::max(0.0f, 1 - t));
    b.diffuse.normal = ctx.backSide ? -ctx.shadingNormal : ctx.shadingNormal;
    b.diffuse.useLightWeights = ctx.core && ctx.core->useLightWeights(ctx) ? 1 : 0;
    b.diffuse.sideByInside = !anySide;
    b.diffuse.hitInside = ctx.hitInside;
    b.diffuse.flagValue = 1;

    // PhongBSDF::init scales the colour by 1 - st, so F = 0.04 with specularAmount = 1 leaves 0.04
    // of specularColor.
    float st = 1 - in.specularAmount * F;
    b.specular.init(ctx, in.specularColor, Color(st, st, st), Color(), in.glossiness, in.glossiness,
                    settings.specularSubdivs, settings.cutoffThreshold, !anySide,
                    settings.traceReflections ? 1 : 2, kSpecularSamplerId, settings.reflectionDepth,
                    -1);

    b.setNumBSDFs(ctx, 3, 0);
    b.setRenderChannels(channels_.data(), int(channels_.size()));
    b.setTransparency(Color());
    b.setBSDF(0, &b.specular, Color(), 0);
    b.setBSDF(1, &b.diffuse, Color(), 0);
    b.setBSDF(2, &b.subsurface, Color(), 0);

    b.bump.wrapped = &b;
    b.bump.bumpVector = -B;
    b.bump.hitInside = ctx.hitInside;
    b.bump.mode = 0;
    // A reused element may still point to the BRDF of an earlier shading point, so getBRDF has to
    // choose a side anew.
    b.bump.current = nullptr;

    ctx.shadingNormal = saved;
    if (flipped)
        ctx.flipNormal();
    return &b.bump;
}

void FastSSS2Shading::deleteBSDF(LumoContext& ctx, BSDFSampler* bsdf) {
    if (!bsdf || !pools_ || ctx.threadIndex < 0 || ctx.threadIndex >= pools_->threadCount())
        return;
    // The element is the layered BSDF behind the bump wrapper that newBSDF handed out.
    auto* bump = static_cast<BumpBRDFSampler*>(bsdf);
    auto* element = bump->wrapped ? dynamic_cast<FastSSS2ComplexBSDF*>(bump->wrapped) : nullptr;
    if (!element)
        return;
    pools_->giveBack(ctx.threadIndex, static_cast<Pool::Element*>(element));
}

}  // namespace LumoUtils
