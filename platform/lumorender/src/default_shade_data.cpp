/*
 * Interpolates texture coordinates at a hit and derives surface directions from its triangle's
 * edges; without corner coordinates from the callback, the coordinates and both tangents are zero.
 */
#include "lumorender/default_shade_data.h"

#include <cmath>

#include "lumocore/context.h"

namespace LumoUtils::DefaultShadeDataImpl {

Point3 getUVWcoords(const TexCoordsFn& texCoords, LumoContext& ctx, int channel) {
    Point3 uvw[3];
    if (!texCoords || !texCoords(uvw, channel, ctx))
        return {};
    const Point3& b = ctx.hit.bary;
    return uvw[0] * b.x + uvw[1] * b.y + uvw[2] * b.z;
}

void getUVWderivs(const TexCoordsFn&, LumoContext&, int, Point3 derivs[2]) {
    derivs[0] = Point3();
    derivs[1] = Point3();
}

Point3 getUVWnormal(const TexCoordsFn&, LumoContext& ctx, int) {
    // A degenerate triangle has a zero cross product, which cannot be normalized, so the hit's own
    // normal answers instead.
    Point3 n = CrossProd(ctx.hit.faceEdge1, ctx.hit.faceEdge2);
    return n.LengthSquared() > 0 ? n.Normalize() : ctx.hit.geomNormal;
}

void getUVWbases(const TexCoordsFn& texCoords, LumoContext& ctx, int channel, Point3 bases[3]) {
    bases[0] = bases[1] = Point3();
    bases[2] = getUVWnormal(texCoords, ctx, channel);
    Point3 uvw[3];
    if (!texCoords || !texCoords(uvw, channel, ctx))
        return;
    // Solve E1 = dPdu du1 + dPdv dv1 and E2 = dPdu du2 + dPdv dv2 for the two directions.
    Point3 d1 = uvw[1] - uvw[0], d2 = uvw[2] - uvw[0];
    double det = double(d1.x) * d2.y - double(d2.x) * d1.y;
    // Written negated so that NaN returns too, leaving both tangents zero and the normal set.
    if (!(std::fabs(det) > 1e-20))
        return;
    // With d1 = (1, 0) and d2 = (0, 2), det is 2, giving bases e1 and e2 / 2.
    float inv = float(1.0 / det);
    const Point3& e1 = ctx.hit.faceEdge1;
    const Point3& e2 = ctx.hit.faceEdge2;
    bases[0] = (e1 * d2.y - e2 * d1.y) * inv;
    bases[1] = (e2 * d1.x - e1 * d2.x) * inv;
}

}  // namespace LumoUtils::DefaultShadeDataImpl
