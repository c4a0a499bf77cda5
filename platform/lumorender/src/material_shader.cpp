#include "material_shader.h"

#include "host_material.h"
#include "lumocore/context.h"
#include "lumorender/lambert_bsdf.h"
#include "node_surface.h"

namespace LumoUtils {

LumoRenderMtl* MaterialShader::renderMtlFor(Mtl* mtl) {
    if (!mtl)
        return nullptr;
    auto it = materials_.find(mtl);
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
    BRDFSampler* brdf = bsdf ? bsdf->getBRDF(ctx.backSide ? BSDF_BACK : BSDF_FRONT) : &fallback;
    Color result;
    if (brdf) {
        for (const auto& light : lights_)
            result += light->computeDirectLight(ctx, *brdf);
        Color ambient = ambient_;
        result += brdf->getDiffuseColor(ambient);
        result += brdf->getSelfIllumination(ctx);
        ctx.resultTransparency = brdf->getTransparency(ctx);
    } else {
        ctx.resultTransparency = Color(1, 1, 1);
    }
    ctx.resultColor = result;
    if (bsdf)
        renderMtl->deleteBSDF(ctx, bsdf);
}

}  // namespace LumoUtils
