// A short exponential for the filters' inner loops, which cannot afford a call to exp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Ptex {

// e^x within 2e-7 relative (held at e^-87 and e^87 past them): 2^f by its series on
// [-1/2, 1/2] and the integer part into the exponent.
inline float fastExp(float x) {
    // Plain selects rather than std::clamp, so that loops of it vectorise.
    x = x < -87.f ? -87.f : x;
    x = x > 87.f ? 87.f : x;
    float y = x * 1.44269504f;                // log2 e
    float n = (y + 12582912.f) - 12582912.f;  // nearest integer (1.5 x 2^23 rounds)
    float t = (y - n) * 0.693147181f;
    float p =
        1.f +
        t * (1.f + t * (0.5f + t * (1.f / 6 + t * (1.f / 24 + t * (1.f / 120 + t * (1.f / 720))))));
    uint32_t bits = static_cast<uint32_t>(static_cast<int>(n) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// Four floats in one register, and e^x on each as fastExp does it.
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

inline F4 fastExp4(F4 x) {
    x = x < -87.f ? F4{} - 87.f : x;
    x = x > 87.f ? F4{} + 87.f : x;
    F4 y = x * 1.44269504f;
    F4 n = (y + 12582912.f) - 12582912.f;
    F4 t = (y - n) * 0.693147181f;
    F4 p =
        1.f +
        t * (1.f + t * (0.5f + t * (1.f / 6 + t * (1.f / 24 + t * (1.f / 120 + t * (1.f / 720))))));
    I4 bits = (__builtin_convertvector(n, I4) + 127) << 23;
    F4 scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

}  // namespace Ptex
