// Three-component vectors four lanes wide, for the SSE kernels that test four primitives at
// once. Each operation rounds as the plain scalar expression written left to right does, so a
// lane's result equals the scalar code's to the bit.
#pragma once

#if defined(__SSE2__)
#include <xmmintrin.h>

namespace LumoUtils {

struct Lanes3 {
    __m128 x, y, z;
};

// The same vector in all four lanes.
inline Lanes3 broadcast3(const float v[3]) {
    return {_mm_set1_ps(v[0]), _mm_set1_ps(v[1]), _mm_set1_ps(v[2])};
}
// Four vectors stored coordinate by coordinate: p[axis][lane].
inline Lanes3 load3(const float (&p)[3][4]) {
    return {_mm_load_ps(p[0]), _mm_load_ps(p[1]), _mm_load_ps(p[2])};
}
inline Lanes3 sub3(const Lanes3& a, const Lanes3& b) {
    return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}
inline Lanes3 cross3(const Lanes3& a, const Lanes3& b) {
    return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)),
            _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
            _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}
inline __m128 dot3(const Lanes3& a, const Lanes3& b) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

}  // namespace LumoUtils

#endif
