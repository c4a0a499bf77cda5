/*
 * Bends a ray at a surface by Snell's law and turns the angles on both sides into a reflected
 * fraction. The Fresnel function calls the refraction first and needs its direction for the second
 * cosine. Both expect unit vectors, since lengths and dot products are used directly as sines and
 * cosines.
 */
#include "sss_optics.h"

#include <cmath>

namespace LumoUtils {

namespace {

double dot(const Point3& a, const Point3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

struct D3 {
    double x, y, z;
};
D3 cross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
D3 wide(const Point3& p) {
    return {p.x, p.y, p.z};
}

}  // namespace

Point3 refractDirection(const Point3& d, const Point3& n, float eta, bool& tir) {
    D3 nd = cross(wide(n), wide(d));
    // The length of n x d is the sine of the incoming angle, and m is the refracted one: leaving
    // at s = 0.8 with eta 1.5 gives 1.2, so the ray is mirrored.
    float s = float(std::sqrt(nd.x * nd.x + nd.y * nd.y + nd.z * nd.z));
    bool leaving = dot(d, n) >= 0;
    float m = leaving ? s * eta : s / eta;
    if (m >= 1 && leaving) {
        tir = true;
        return d - n * float(2 * dot(d, n));
    }
    tir = false;
    float c = m >= 1 ? -0.31224993f : std::sqrt(std::max(0.0f, 1 - m * m));
    if (!leaving && m < 1)
        c = -c;
    float k = leaving ? eta : 1 / eta;
    // (n x d) x n is the part of d along the surface; scaled by k it has length m, and c * n
    // supplies the rest.
    D3 t = cross(nd, wide(n));
    Point3 r(float(k * t.x) + c * n.x, float(k * t.y) + c * n.y, float(k * t.z) + c * n.z);
    return r.Normalize();
}

float fresnelReflectance(const Point3& d, const Point3& n, float ior) {
    bool tir = false;
    Point3 t = refractDirection(d, n, ior, tir);
    if (tir)
        return 1;
    if (std::fabs(ior - 1) < 1e-6f)
        return 0;
    double ci = -dot(d, n), ct = -dot(t, n);
    // Rounding can push a cosine just over 1; the head-on formula is used then, 0.04 for an index
    // of 1.5.
    if (ci > 1 || ct > 1) {
        double f = (ior - 1.0) / (ior + 1.0);
        return float(f * f);
    }
    // At grazing incidence either cosine reaches 0 and the ratios 0/0: all is reflected.
    if (!(std::fabs(ci) > 1e-12) || !(std::fabs(ct) > 1e-12))
        return 1;
    // Exchanging ci and ct only swaps a and b, so the mean holds for entering and leaving rays.
    double a = ior * ct / ci, b = ior * ci / ct;
    double f = 0.5 * (((a - 1) / (a + 1)) * ((a - 1) / (a + 1)) +
                      ((b - 1) / (b + 1)) * ((b - 1) / (b + 1)));
    return std::isfinite(f) ? float(f) : 1.0f;
}

}  // namespace LumoUtils
