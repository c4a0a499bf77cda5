// Four lanes of floats and the few functions the sky needs on them: the sky's lookups and its
// normalisation spend their time in exponentials and arc cosines, which are evaluated here
// several at a time by polynomials instead of one library call each.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace LumoUtils::sky {

using f4 = float __attribute__((vector_size(16)));
using i4 = std::int32_t __attribute__((vector_size(16)));

inline f4 splat(float x) {
    return f4{x, x, x, x};
}

// Abramowitz and Stegun 4.4.46 on |x|: within 2e-8 of acos on [-1, 1].
inline float acosPoly(float x) {
    float a = std::fabs(x);
    float p = -0.0012624911f;
    p = p * a + 0.0066700901f;
    p = p * a - 0.0170881256f;
    p = p * a + 0.0308918810f;
    p = p * a - 0.0501743046f;
    p = p * a + 0.0889789874f;
    p = p * a - 0.2145988016f;
    p = p * a + 1.5707963050f;
    const float d = 1.0f - a;
    float r = std::sqrt(d > 0.0f ? d : 0.0f) * p;
    return x < 0 ? std::numbers::pi_v<float> - r : r;
}

inline f4 acos4(f4 x) {
    return f4{acosPoly(x[0]), acosPoly(x[1]), acosPoly(x[2]), acosPoly(x[3])};
}

// e^x for x in [-87, 88] (held there outside): 2^n times a degree-6 polynomial of the
// remainder, within 2 ulp.
inline f4 exp4(f4 x) {
    x = x < -87.0f ? splat(-87.0f) : x;
    x = x > 88.0f ? splat(88.0f) : x;
    f4 t = x * 1.44269504f;
    i4 ni = __builtin_convertvector(t + (t < 0 ? splat(-0.5f) : splat(0.5f)), i4);
    f4 n = __builtin_convertvector(ni, f4);
    f4 r = x - n * 0.693359375f + n * 2.12194440e-4f;
    // The polynomial in Estrin's form: its terms in parallel, a short chain of dependencies.
    f4 r2 = r * r;
    f4 lo = 5.0000001201e-1f + r * 1.6666665459e-1f;
    f4 mid = 4.1665795894e-2f + r * 8.3334519073e-3f;
    f4 hi = 1.3981999507e-3f + r * 1.9875691500e-4f;
    f4 p = (r + 1.0f) + r2 * (lo + r2 * (mid + r2 * hi));
    i4 e = (ni + 127) << 23;
    f4 scale;
    std::memcpy(&scale, &e, sizeof scale);
    return p * scale;
}

}  // namespace LumoUtils::sky
