// The ribbon test of a hair segment: a flat strip through the segment's two knots that turns
// its face towards the ray and is as wide as the hair, and the normals of a hit on it.
#pragma once

#include "hair_generator_base.h"
#include "hair_math.h"

namespace LumoUtils {

// What a segment's tests need that does not depend on the ray, computed once per segment.
struct RibbonSegment {
    Point3 k0, k1;  // the knots
    Point3 t0, t1;  // tangents sideA x sideB at both knots
    float h0, h1;   // squared half-widths (|sideA|^2 + |sideB|^2) / 2
    float r0, r1;   // half-widths, the square roots of h0 and h1

    RibbonSegment(const Point3& k0, const Point3& k1, const Point3& a0, const Point3& b0,
                  const Point3& a1, const Point3& b1);
};

struct RibbonHit {
    double t;       // hit distance along the ray
    float across;   // -1 on the ribbon's negative edge, +1 on its positive edge
    float along;    // 0 at the first knot, 1 at the second
    Point3 w0, w1;  // width vectors at both knots (w1 is w0 again where the hair has no width)
};

// Nonzero when the ray (origin o, direction d) hits the ribbon strictly inside (tmin, tmax).
bool intersectRibbon(const RibbonSegment& seg, const double o[3], const Point3& d, double tmin,
                     double tmax, RibbonHit& hit);

// L x (L x d), L = k1 - k0, divided by its length first when asked: perpendicular to the hair,
// facing back along the ray, not normalised.
Point3 hairGeomNormal(const Point3& k0, const Point3& k1, const Point3& d, bool unitAxis);

// The normal of a cylindrical hair at across-position q and along-position v of a hit; the
// blended facing direction alone when the generator asks for flat normals.
Point3 hairSmoothNormal(const Point3& t0, const Point3& t1, const Point3& d, float q, float v,
                        const Point3& w0, const Point3& w1, const HairGeneratorBase* generator,
                        const Point3* sideA);

}  // namespace LumoUtils
