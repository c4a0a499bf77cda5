#include "capsule_block.h"

#include <algorithm>
#include <cmath>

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

}  // namespace LumoUtils
