// Four capsules side by side, the packed leaves of a primitive set whose items all offer one
// (lumocore/leaf_bounds.h), and the test of a ray against all four at once in single
// precision. The test is conservative: its margin covers the rounding of the test itself and
// of a leaf's own single-precision test relative to the ray origin, so it never rejects a ray
// the leaf would accept.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/point3.h"
#include "lanes4.h"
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
// `margin` is r.margin() for the block's set. Inline: packed traversal calls it per leaf.
[[gnu::always_inline]] inline int hitCapsules(const CapsuleBlock& b, const CapsuleRay& r,
                                              float margin, float tmin, float tmax, int count) {
    const int lanes = (1 << std::clamp(count, 0, 4)) - 1;
    // A ray without direction has no distance to compare: let the leaves decide.
    if (r.invDD == 0)
        return lanes;
#if defined(__SSE2__)
    const Lanes3 w = sub3(broadcast3(r.org), load3(b.a)), l = load3(b.l), d = broadcast3(r.dir);
    // n = d x l is normal to both the ray and the axis; |w . n| / |n| is their lines' distance.
    const Lanes3 n = cross3(d, l);
    const __m128 wn = dot3(w, n);
    const __m128 nn = dot3(n, n);
    const __m128 m = _mm_set1_ps(margin);
    const __m128 radius = _mm_load_ps(b.radius), reach = _mm_load_ps(b.reach);
    // The margin also covers the error of n itself, which grows with the axis (reach).
    const __m128 bound =
        _mm_add_ps(_mm_mul_ps(_mm_add_ps(radius, m), _mm_sqrt_ps(nn)), _mm_mul_ps(m, reach));
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 near = _mm_cmple_ps(_mm_and_ps(wn, absMask), bound);
    // Every point of the capsule lies within reach of a, so the ray can be inside it only
    // within reach / |d| of the distance where it passes a.
    const __m128 wd = dot3(w, d);
    const __m128 tA = _mm_mul_ps(_mm_sub_ps(_mm_setzero_ps(), wd), _mm_set1_ps(r.invDD));
    const __m128 span = _mm_mul_ps(_mm_add_ps(reach, m), _mm_set1_ps(r.invLen));
    const __m128 before = _mm_cmple_ps(_mm_sub_ps(tA, span), _mm_set1_ps(tmax));
    const __m128 after = _mm_cmpge_ps(_mm_add_ps(tA, span), _mm_set1_ps(tmin));
    // Where the ray is within the radius of the axis line, it passes axis positions within
    // radius * cot(angle) / |l| of the closest approach's; some must lie within radius / |l| of
    // the segment. Scaled by |n|^2 |l| (no division): s = (a f - b e) / |n|^2 there.
    const __m128 a = _mm_set1_ps(r.dd);
    const __m128 f = dot3(w, l);
    const __m128 bl = dot3(d, l);
    const __m128 ll = dot3(l, l);
    const __m128 sl = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(a, f), _mm_mul_ps(bl, wd)), _mm_sqrt_ps(ll));
    const __m128 rm = _mm_add_ps(radius, m);
    const __m128 slack = _mm_add_ps(
        _mm_mul_ps(_mm_mul_ps(rm, _mm_and_ps(bl, absMask)), _mm_sqrt_ps(nn)),
        _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(8.0f), m), _mm_mul_ps(_mm_mul_ps(reach, reach), a)));
    const __m128 startSide =
        _mm_cmpge_ps(_mm_add_ps(_mm_add_ps(sl, slack), _mm_mul_ps(rm, nn)), _mm_setzero_ps());
    const __m128 endSide = _mm_cmple_ps(
        _mm_sub_ps(_mm_sub_ps(sl, slack), _mm_mul_ps(_mm_add_ps(_mm_sqrt_ps(ll), rm), nn)),
        _mm_setzero_ps());
    const __m128 along = _mm_and_ps(startSide, endSide);
    return _mm_movemask_ps(_mm_and_ps(_mm_and_ps(near, along), _mm_and_ps(before, after))) & lanes;
#else
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
        float w[3], n[3];
        for (int a = 0; a < 3; ++a)
            w[a] = r.org[a] - b.a[a][k];
        n[0] = r.dir[1] * b.l[2][k] - r.dir[2] * b.l[1][k];
        n[1] = r.dir[2] * b.l[0][k] - r.dir[0] * b.l[2][k];
        n[2] = r.dir[0] * b.l[1][k] - r.dir[1] * b.l[0][k];
        const float wn = w[0] * n[0] + w[1] * n[1] + w[2] * n[2];
        const float nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        const float bound = (b.radius[k] + margin) * std::sqrt(nn) + margin * b.reach[k];
        const float wd = w[0] * r.dir[0] + w[1] * r.dir[1] + w[2] * r.dir[2];
        const float tA = -wd * r.invDD;
        const float span = (b.reach[k] + margin) * r.invLen;
        const float f = w[0] * b.l[0][k] + w[1] * b.l[1][k] + w[2] * b.l[2][k];
        const float bl = r.dir[0] * b.l[0][k] + r.dir[1] * b.l[1][k] + r.dir[2] * b.l[2][k];
        const float ll = b.l[0][k] * b.l[0][k] + b.l[1][k] * b.l[1][k] + b.l[2][k] * b.l[2][k];
        const float sl = (r.dd * f - bl * wd) * std::sqrt(ll);
        const float rm = b.radius[k] + margin;
        const float slack =
            rm * std::fabs(bl) * std::sqrt(nn) + 8 * margin * b.reach[k] * b.reach[k] * r.dd;
        const bool along = sl + slack + rm * nn >= 0 && sl - slack - (std::sqrt(ll) + rm) * nn <= 0;
        if (std::fabs(wn) <= bound && along && tA - span <= tmax && tA + span >= tmin)
            mask |= 1 << k;
    }
    return mask & lanes;
#endif
}

}  // namespace LumoUtils
