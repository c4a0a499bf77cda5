#include "capsule_block.h"

#include <algorithm>
#include <cmath>

#include "lanes4.h"

namespace LumoUtils {

namespace {

// Relative allowance for rounding: ~30 single-precision ulps of the magnitudes involved, far
// more than the dozen roundings between the inputs and the comparisons here or in a leaf.
constexpr float kRelative = 4e-6f;

}  // namespace

void CapsuleBlock::clear(CapsuleBlock& b) {
    for (int k = 0; k < 4; ++k) {
        for (int a = 0; a < 3; ++a)
            b.a[a][k] = b.l[a][k] = 0;
        b.radius[k] = b.reach[k] = 0;
        b.primitive[k] = nullptr;
    }
}

void CapsuleBlock::set(int lane, GeometryGenerator* leaf, const Point3& first, const Point3& second,
                       float r) {
    primitive[lane] = leaf;
    const Point3 axis = second - first;
    for (int a = 0; a < 3; ++a) {
        this->a[a][lane] = first[a];
        l[a][lane] = axis[a];
    }
    radius[lane] = r * (1 + 1e-4f);
    reach[lane] = (axis.Length() + r) * (1 + 1e-4f);
}

CapsuleRay::CapsuleRay(const RayRecord& ray) {
    magnitude = 0;
    for (int a = 0; a < 3; ++a) {
        org[a] = float(ray.origin[a]);
        dir[a] = ray.dir[a];
        magnitude = std::max(magnitude, std::fabs(org[a]));
    }
    dd = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
    invDD = dd > 0 ? 1 / dd : 0;
    invLen = dd > 0 ? 1 / std::sqrt(dd) : 0;
}

float CapsuleRay::margin(float ends) const {
    return kRelative * (2 * std::max(magnitude, ends) + 1);
}

int hitCapsules(const CapsuleBlock& b, const CapsuleRay& r, float margin, float tmin, float tmax,
                int count) {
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
