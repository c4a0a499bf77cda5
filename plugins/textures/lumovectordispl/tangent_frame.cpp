/*
 * Normalises a texture channel's three directions, rebuilds them where they cannot span space, and
 * inverts a basis into a matrix for row vectors. A usable skewed basis stays skewed; only a
 * rebuilt one is made perpendicular. The inversion accepts any basis, so it tests the determinant
 * itself.
 */
#include "tangent_frame.h"

#include <cmath>

namespace LumoUtils {
namespace {

// Any unit vector across unit vector a.
Point3 across(const Point3& a) {
    // Once |a.x| reaches 0.9, |a.y| is at most about 0.44 for a unit vector, so the y axis is far
    // from parallel and the product cannot vanish.
    Point3 helper = std::fabs(a.x) < 0.9f ? Point3(1, 0, 0) : Point3(0, 1, 0);
    return CrossProd(helper, a).Normalize();
}

}  // namespace

TangentBasis tangentBasis(const Point3& u, const Point3& v, const Point3& w, const Point3& n,
                          float minLength) {
    auto unit = [&](const Point3& p, bool& ok) {
        float l = p.Length();
        ok = std::isfinite(l) && l >= minLength;
        return ok ? p / l : p;
    };
    bool okU, okV, okW;
    TangentBasis b{unit(u, okU), unit(v, okV), unit(w, okW)};
    bool spans = okU && okV && okW && CrossProd(b.u, b.v).Length() >= 1e-6f;
    if (spans)
        return b;

    Point3 nn = n.Length() >= 1e-12f ? n.Normalize() : Point3(0, 0, 1);
    if (!okW)
        b.w = nn;
    // U: the given direction without its part along W, when that leaves anything.
    Point3 uu = okU ? b.u - b.w * DotProd(b.u, b.w) : Point3();
    b.u = uu.Length() >= 1e-6f ? uu.Normalize() : across(b.w);
    // V keeps its given side of U, so a mirrored layout stays mirrored; only the fallback W x U
    // fixes the handedness.
    Point3 vv = okV ? b.v - b.w * DotProd(b.v, b.w) - b.u * DotProd(b.v, b.u) : Point3();
    if (vv.Length() >= 1e-6f) {
        b.v = vv.Normalize();
    } else {
        b.v = CrossProd(b.w, b.u);
    }
    return b;
}

Matrix3 tangentSpaceMatrix(const TangentBasis& b) {
    auto cross = [](const Point3& a, const Point3& c) {
        // Components formed in double, rounded to single.
        return Point3(float(double(a.y) * c.z - double(a.z) * c.y),
                      float(double(a.z) * c.x - double(a.x) * c.z),
                      float(double(a.x) * c.y - double(a.y) * c.x));
    };
    Point3 vw = cross(b.v, b.w), wu = cross(b.w, b.u), uv = cross(b.u, b.v);
    float det = float(double(uv.x) * b.w.x + double(uv.y) * b.w.y + double(uv.z) * b.w.z);
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f)
        return Matrix3();
    Point3 rows[3];
    // V x W over det gives 1 along U and 0 along V and W, so it forms column 0.
    for (int i = 0; i < 3; ++i)
        rows[i] = Point3(vw[i] / det, wu[i] / det, uv[i] / det);
    return Matrix3(rows[0], rows[1], rows[2], Point3());
}

}  // namespace LumoUtils
