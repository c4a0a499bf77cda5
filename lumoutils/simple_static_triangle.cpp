/*
 * Computes a triangle's unnormalised normal and the boxes of its two parts at a split plane,
 * leaving the case analysis to splitTriangleBounds.
 */
#include "simple_static_triangle.h"

#include <algorithm>

#include "split_bounds.h"

namespace LumoUtils {

Point3 SimpleStaticTriangle::getGeomNormal() const {
    Point3 e1 = corner1 - corner0, e2 = corner2 - corner0;
    double x = double(e1.y) * e2.z - double(e1.z) * e2.y;
    double y = double(e1.z) * e2.x - double(e1.x) * e2.z;
    double z = double(e1.x) * e2.y - double(e1.y) * e2.x;
    return {float(x), float(y), float(z)};
}

void SimpleStaticTriangle::getSplitBounds(int axis, float p, FaceBox& lower, FaceBox& upper) const {
    const Point3 c[3] = {corner0, corner1, corner2};
    splitTriangleBounds(c, axis, p, lower, upper, [&](int i, int j) {
        Point3 edge = c[j] - c[i];
        // Only edges with ends strictly on opposite sides get here, so the divisor is not 0; from
        // 0 to 4 with p = 1, t is 0.25.
        float t = std::clamp(-(c[i][axis] - p) / edge[axis], 0.0f, 1.0f);
        return c[i] + edge * t;
    });
}

}  // namespace LumoUtils
