// Four capsules side by side, the packed leaves of a primitive set whose items all offer one
// (lumocore/leaf_bounds.h), and the test of a ray against all four at once in single
// precision. The test is conservative: its margin covers the rounding of the test itself and
// of a leaf's own single-precision test relative to the ray origin, so it never rejects a ray
// the leaf would accept.
#pragma once

#include <cstdint>

#include "host/point3.h"
#include "lumocore/ray.h"

namespace LumoUtils {

class GeometryGenerator;

// The leaf primitives ride along, so a leaf that passes needs no further line.
struct alignas(32) CapsuleBlock {
    float a[3][4];    // first end of the axis
    float l[3][4];    // the axis, second end minus first
    float radius[4];  // widened a little for the rounding of the leaf's own test
    float reach[4];   // |axis| + radius: no point of the capsule is farther from a
    GeometryGenerator* primitive[4];
    static void clear(CapsuleBlock& b);
    void set(int lane, GeometryGenerator* leaf, const Point3& first, const Point3& second, float r);
};
static_assert(sizeof(CapsuleBlock) == 160);

// A ray prepared for capsule tests, once per ray.
struct CapsuleRay {
    float org[3];
    float dir[3];
    float dd;         // d . d
    float invDD;      // 1 / (d . d)
    float invLen;     // 1 / |d|
    float magnitude;  // the largest absolute coordinate of the origin

    explicit CapsuleRay(const RayRecord& ray);
    // The absolute rounding allowance for capsules whose ends' absolute coordinates are at
    // most `ends`.
    float margin(float ends) const;
};

// Lanes 0 to count - 1 whose capsule the ray may pass through within [tmin, tmax], as a mask.
// `margin` is r.margin() for the block's set.
int hitCapsules(const CapsuleBlock& b, const CapsuleRay& r, float margin, float tmin, float tmax,
                int count);

}  // namespace LumoUtils
