#include "sd_tree_queries.h"

namespace LumoUtils {

namespace {

Point3 closestPointOnSegment(const Point3& p, const Point3& a, const Point3& b) {
    Point3 ab = b - a;
    float l = ab.LengthSquared();
    float t = l > 0 ? std::clamp(DotProd(p - a, ab) / l, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

// A triangle without area: the nearest of its three edges.
Point3 closestPointOnFlatTriangle(const Point3& p, const Point3& a, const Point3& b,
                                  const Point3& c) {
    Point3 best = closestPointOnSegment(p, a, b);
    for (Point3 q : {closestPointOnSegment(p, b, c), closestPointOnSegment(p, c, a)})
        if ((q - p).LengthSquared() < (best - p).LengthSquared())
            best = q;
    return best;
}

}  // namespace

Point3 closestPointOnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c) {
    Point3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = DotProd(ab, ap), d2 = DotProd(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    Point3 bp = p - b;
    float d3 = DotProd(ab, bp), d4 = DotProd(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    Point3 cp = p - c;
    float d5 = DotProd(ab, cp), d6 = DotProd(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float sum = va + vb + vc;
    if (!(sum > 0))
        return closestPointOnFlatTriangle(p, a, b, c);
    float v = vb / sum, w = vc / sum;
    return a + ab * v + ac * w;
}

}  // namespace LumoUtils
