#include "white_brdf.h"

#include <algorithm>

#include <lumocore/core.h>

namespace LumoUtils {

Color WhiteBRDF::eval(const LumoContext& ctx, const Vector& direction, Color& light,
                      Color& lightOrig, float probLight, int flags) {
    // The normal the lights offset their shadow rays along, not the diffuse one.
    const Point3& n = ctx.shadingNormal;
    const float cosine =
        float(double(direction.x) * n.x + double(direction.y) * n.y + double(direction.z) * n.z);
    float c = std::max(0.0f, cosine);
    Color result;
    if (flags & kBrdfEvalDiffuse) {
        // Light sampling and BRDF sampling combined: the light's share by the power heuristic.
        if (ctx.core && ctx.core->settings().lightWeights) {
            const float p = probLight;
            c = c * p * p / ((2 * c) * (2 * c) + p * p);
        }
        result = light * c;
    }
    light = Color();
    lightOrig = Color();
    return result;
}

void WhiteBRDF::traceForward(LumoContext& ctx, int doDiffuse) {
    writeForwardResult(ctx, doDiffuse ? ctx.getDiffuseLight() : Color());
}

}  // namespace LumoUtils
