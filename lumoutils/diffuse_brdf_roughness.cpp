/*
 * Evaluates a diffuse reflection whose falloff flattens as roughness rises, and passes diffuse
 * light through the colour in the forward trace.
 */
#include "diffuse_brdf_roughness.h"

#include <algorithm>
#include <cmath>

#include "lumocore/context.h"

namespace LumoUtils {

Color DiffuseBRDF_roughness::getDiffuseColor(Color& lightMult) {
    Color r = color * lightMult;
    lightMult = Color();
    return r;
}

Color DiffuseBRDF_roughness::eval(const LumoContext&, const Vector& d, Color& light,
                                  Color& lightOrig, float p, int flags) {
    Color result;
    if (flags & kBrdfEvalDiffuse) {
        float c = float(double(d.x) * normal.x + double(d.y) * normal.y + double(d.z) * normal.z);
        c = std::max(0.0f, c);
        float r = roughness;
        // Roughness 0 leaves the plain cosine and 1 a constant 0.5; at c = 0.5 and r = 0.5 this is
        // 0.7071 * 1.5 * 0.5, about 0.53.
        float f = std::pow(c, 1 - r) * (2 - r) * 0.5f;
        if (useLightWeights)
            f *= lightSampleWeight(p, 2 * c);
        result = light * color * f;
    }
    // Cleared after the result has used light, and also when the diffuse flag is missing.
    light = Color();
    lightOrig = Color();
    return result;
}

void DiffuseBRDF_roughness::traceForward(LumoContext& ctx, int doDiffuse) {
    writeForwardResult(ctx, doDiffuse ? ctx.getDiffuseLight() * color : Color());
}

BRDFSampler* DiffuseBRDF_roughness::getBRDF(BSDFSide side) {
    return side == BSDF_FRONT || doubleSided ? this : nullptr;
}

}  // namespace LumoUtils
