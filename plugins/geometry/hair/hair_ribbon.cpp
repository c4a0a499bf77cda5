#include "hair_ribbon.h"

#include <algorithm>

namespace LumoUtils {

namespace {

float squaredHalfWidth(const Point3& a, const Point3& b) {
    return float((dotD(a, a) + dotD(b, b)) / 2);
}

// w scaled to length r, as (w / h) / |w / h| * r. A width vector of zero length (the ray runs
// along the hair) stays zero instead of dividing by zero.
Point3 scaledWidth(const Point3& w, float h, float r) {
    if (!(h > 0))
        return w;
    Point3 wh = w / h;
    double l = lengthD(wh);
    if (!(l > 0))
        return Point3();
    return wh / float(l) * r;
}

bool sameSignOrZero(float a, float b) {
    return double(a) * double(b) >= 0;
}

}  // namespace

RibbonSegment::RibbonSegment(const Point3& k0_, const Point3& k1_, const Point3& a0,
                             const Point3& b0, const Point3& a1, const Point3& b1)
    : k0(k0_),
      k1(k1_),
      t0(crossD(a0, b0)),
      t1(crossD(a1, b1)),
      h0(squaredHalfWidth(a0, b0)),
      h1(squaredHalfWidth(a1, b1)),
      r0(std::sqrt(h0)),
      r1(std::sqrt(h1)) {}

bool intersectRibbon(const RibbonSegment& seg, const double o[3], const Point3& d, double tmin,
                     double tmax, RibbonHit& hit) {
    // The plane through the segment that faces the ray.
    Point3 l = seg.k1 - seg.k0;
    Point3 m = crossD(l, crossD(d, l));
    double u = dotD(d, m);
    if (u == 0)
        return false;
    double s = -((o[0] - seg.k0.x) * m.x + (o[1] - seg.k0.y) * m.y + (o[2] - seg.k0.z) * m.z);
    // s / u strictly inside (tmin, tmax) for either sign of u. Written so that an infinite
    // tmax with a hit exactly at tmin (0 * inf) still misses.
    if (!((s - tmin * u) * (s - tmax * u) < 0))
        return false;

    Point3 w0 = scaledWidth(crossD(seg.t0, d), seg.h0, seg.r0);
    Point3 w1 = scaledWidth(crossD(seg.t1, d), seg.h1, seg.r1);
    const Point3 of{float(o[0]), float(o[1]), float(o[2])};
    Point3 p0 = seg.k0 + w0 - of, n0 = seg.k0 - w0 - of;
    Point3 p1 = seg.k1 + w1 - of, n1 = seg.k1 - w1 - of;

    float e1 = float(dotD(d, crossD(p0, p1)));
    float e2 = float(dotD(d, crossD(p1, n1)));
    float e3 = float(dotD(d, crossD(n1, p0)));
    float e4 = float(dotD(d, crossD(n1, n0)));
    float e5 = float(dotD(d, crossD(n0, p0)));
    // The two triangles (p0, p1, n1) and (p0, n1, n0) share the diagonal n1-p0 (e3), and the
    // knot edges p1-n1 (e2) and n0-p0 (e5) are shared with the neighbouring segments. A ray
    // exactly on one of them (a ray through the middle of a symmetric ribbon lies on the
    // diagonal; one at a knot's height on a knot edge) must still hit, so those edge values may
    // be zero. The lateral edges (e1, e4) stay strict, which keeps a ribbon of no width empty.
    bool first = e1 != 0 && sameSignOrZero(e1, e2) && sameSignOrZero(e1, e3);
    bool second = e4 != 0 && sameSignOrZero(e4, e5) && sameSignOrZero(e4, -e3);
    if (!first && !second)
        return false;

    if (double(e1) * e4 < 0)
        e4 = -e4;
    if (double(e2) * e5 < 0)
        e5 = -e5;
    hit.t = s / u;
    float acrossSum = e1 + e4, alongSum = e2 + e5;
    hit.across = acrossSum != 0 ? (e4 / acrossSum - 0.5f) * 2.0f : 0.0f;
    hit.along = alongSum != 0 ? e5 / alongSum : 0.0f;
    hit.w0 = w0;
    hit.w1 = seg.h1 > 0 ? w1 : w0;
    return true;
}

Point3 hairGeomNormal(const Point3& k0, const Point3& k1, const Point3& d, bool unitAxis) {
    Point3 l = k1 - k0;
    if (unitAxis)
        l = unitIfLong(l);
    return crossD(l, crossD(l, d));
}

Point3 hairSmoothNormal(const Point3& t0, const Point3& t1, const Point3& d, float q, float v,
                        const Point3& w0, const Point3& w1, const HairGeneratorBase* generator,
                        const Point3* sideA) {
    Point3 f0 = crossD(t0, crossD(t0, d));
    Point3 f1 = dotD(t1, t1) > 1e-12 ? crossD(t1, crossD(t1, d)) : f0;
    f0 = unitIfLong(f0);
    f1 = unitIfLong(f1);
    Point3 fb = f0 * (1 - v) + f1 * v;
    if (generator && generator->getFlatNormals(&f1, &d, sideA))
        return fb;
    Point3 wb = w0 * (1 - v) + w1 * v;
    return unitIfLong(wb) * q + unitIfLong(fb) * std::sqrt(std::max(0.0f, 1 - q * q));
}

}  // namespace LumoUtils
