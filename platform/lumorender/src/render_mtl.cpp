/*
 * Shades one point for the host: it asks the material for a BSDF, adds direct light and traced
 * light, and writes the sum and the transparency to the context's output.
 */
#include "lumorender/render_mtl.h"

#include "lumocore/context.h"
#include "lumocore/core.h"
#include "lumocore/renderer_channels.h"

namespace LumoUtils {

void LumoRenderMtl::shade(ShadeContext& sc) {
    sc.out.c = Color();
    sc.out.t = Color();
    if (!(sc.ClassID() == LUMO_CONTEXT_CLASS_ID))
        return;
    auto& ctx = static_cast<LumoContext&>(sc);
    BSDFSampler* bsdf = newBSDF(ctx, false);
    if (!bsdf)
        return;
    if (BRDFSampler* brdf = bsdf->getBRDF(ctx.backSide ? BSDF_BACK : BSDF_FRONT)) {
        Color lit = ctx.core ? ctx.core->computeDirectLight(ctx, *brdf) : Color();
        addSurfaceLighting(ctx, lit);
        bsdf->traceBSDFForward(ctx, 1);
        sc.out.c = lit + ctx.resultColor;
        sc.out.t = ctx.resultTransparency;
    } else {
        // With no BRDF on the side being seen, the point lets all light through instead of turning
        // black.
        sc.out.t = Color(1, 1, 1);
    }
    deleteBSDF(ctx, bsdf);
}

}  // namespace LumoUtils
