/*
 * Supplies default surface coordinates and a shader lit along the viewing ray.
 */
#include "lumocore/shading.h"

#include <algorithm>

#include "lumocore/context.h"

namespace LumoUtils {

Point3 SurfaceShader::uvw(LumoContext& ctx, int /*channel*/) {
    return ctx.hit.bary;
}

void HeadlightShader::shade(LumoContext& ctx) {
    Point3 d(ctx.ray.dir[0], ctx.ray.dir[1], ctx.ray.dir[2]);
    // The ray runs towards the surface, hence the minus; normals facing away clamp to black.
    float facing = std::max(0.0f, -DotProd(ctx.shadingNormal, d.Normalize()));
    ctx.resultColor = albedo_ * facing;
    ctx.resultTransparency = Color();
}

}  // namespace LumoUtils
