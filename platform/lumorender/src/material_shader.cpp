/*
 * Turns a hit into a colour and a transparency: the node's material gives a BSDF, the light loop
 * sums direct light through its BRDF, and the forward trace adds the rest. A host material that
 * shades itself leaves this path before a BSDF is made, and a hit that gets none uses a grey one
 * on the stack. What newBSDF hands out must go back through deleteBSDF on the same thread, newest
 * first, because host materials keep theirs in a per-thread stack.
 */
#include "material_shader.h"

#include "lumocore/light_sampler.h"

#include "host_material.h"
#include "lumocore/context.h"
#include "lumocore/renderer_channels.h"
#include "lumorender/lambert_bsdf.h"
#include "node_surface.h"

namespace LumoUtils {

LumoRenderMtl* MaterialShader::renderMtlFor(Mtl* mtl) {
    if (!mtl)
        return nullptr;
    auto it = materials_.find(mtl);
    // Pairs set with addMaterial win; the fallback may take the registry's lock and make a
    // material on first use.
    return it != materials_.end() ? it->second : getLumoRenderMtl(mtl);
}

void MaterialShader::shade(LumoContext& ctx) {
    auto* surface = dynamic_cast<NodeSurface*>(ctx.surfaceProperties);
    shadeWithMaterial(ctx, surface ? surface->material() : nullptr);
}

void MaterialShader::shadeWithMaterial(LumoContext& ctx, Mtl* mtl) {
    LumoRenderMtl* renderMtl = renderMtlFor(mtl);
    if (auto* own = dynamic_cast<HostMaterial*>(renderMtl); own && own->shadesItself()) {
        own->shadeSelf(ctx);
        return;
    }
    BSDFSampler* bsdf = renderMtl ? renderMtl->newBSDF(ctx, false) : nullptr;
    // Without a material (or when it hands out nothing) the surface is plain grey.
    LambertBSDF fallback(Color(0.5f, 0.5f, 0.5f), ctx.shadingNormal);
    BSDFSampler& surface = bsdf ? *bsdf : fallback;
    BRDFSampler* brdf = surface.getBRDF(ctx.backSide ? BSDF_BACK : BSDF_FRONT);
    if (brdf) {
        ctx.hitVolume = surface.getVolume(ctx);
        // Prepass shading gathers its light through the irradiance samplers.
        Color lit = ctx.isPrepass() ? Color() : directLight(ctx, *brdf);
        addSurfaceLighting(ctx, lit);
        surface.traceBSDFForward(ctx, 1);
        // The direct light waits in lit until the trace has left its own result in
        // ctx.resultColor, and is then added to it.
        ctx.resultColor = lit + ctx.resultColor;
    } else {
        ctx.resultColor = Color();
        ctx.resultTransparency = Color(1, 1, 1);
    }
    if (bsdf)
        renderMtl->deleteBSDF(ctx, bsdf);
}

Color MaterialShader::lightThrough(LumoContext& ctx, LumoRenderLight& light, BRDFSampler& brdf) {
    const RenderSettings* settings = ctx.core ? &ctx.core->settings() : nullptr;
    if (settings && settings->useLightSamplers &&
        (light.getLightFlags() & (kLightFlagArea | kLightFlagInfinite))) {
        if (LightSampler* sampler = light.newLightSampler(ctx)) {
            const int subdivs = sampler->getSubdivs();
            // Subdivisions count per side, so 4 gives 16 samples; zero or less takes the render
            // setting instead.
            const int samples = subdivs > 0 ? subdivs * subdivs : settings->lightSamplerSamples;
            Color c = sampler->eval(ctx, brdf, samples);
            light.deleteLightSampler(ctx, sampler);
            // The light's own routine is bypassed, so its channels are written here.
            if (ctx.channelWriter)
                for (int k = 0; k < light.getRenderChannelsCount(); ++k)
                    ctx.channelWriter->addToChannel(light.getRenderChannel(k), c);
            return c;
        }
    }
    return light.computeDirectLight(ctx, brdf);
}

Color MaterialShader::directLight(LumoContext& ctx, BRDFSampler& brdf) {
    Color result;
    if (!lights_)
        return result;
    const RenderNodeInfo* info = ctx.getNodeInfo();
    const int renderID = info ? info->renderID : -1;
    // Kept so that a caller already inside a light loop finds its own current light again
    // afterwards.
    const LumoRenderLight* outer = ctx.currentLight;
    for (int i = 0; i < lights_->count(); ++i) {
        if (!lights_->lights(i, renderID))
            continue;
        LumoRenderLight* light = lights_->light(i);
        ctx.currentLight = light;
        result += lightThrough(ctx, *light, brdf);
        brdf.multiplyLight(1.0f);
        brdf.lightFinished(i);
    }
    ctx.currentLight = outer;
    return result;
}

Color MaterialShader::transparency(LumoContext& ctx) {
    auto* surface = dynamic_cast<NodeSurface*>(ctx.surfaceProperties);
    LumoRenderMtl* renderMtl = renderMtlFor(surface ? surface->material() : nullptr);
    if (!renderMtl)
        return {};
    if (auto* own = dynamic_cast<HostMaterial*>(renderMtl); own && own->shadesItself())
        return {};
    BSDFSampler* bsdf = renderMtl->newBSDF(ctx, true);
    // HostMaterial gives none when the thread index is outside its stacks or all 16 entries are in
    // use; the hit then counts as opaque.
    if (!bsdf)
        return {};
    BRDFSampler* brdf = bsdf->getBRDF(ctx.backSide ? BSDF_BACK : BSDF_FRONT);
    Color t = brdf ? brdf->getTransparency(ctx) : Color(1, 1, 1);
    renderMtl->deleteBSDF(ctx, bsdf);
    return t;
}

}  // namespace LumoUtils
