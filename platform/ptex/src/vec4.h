// Four floats (or ints) in one register, for the filters' inner loops.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Ptex {

using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

// Four consecutive values as floats. The compilers' generic conversion of narrow vectors goes
// lane by lane; SSE2 widens them in three instructions.
inline F4 load4(const uint8_t* p) {
#if defined(__SSE2__)
    int32_t bits;
    std::memcpy(&bits, p, sizeof bits);
    __m128i zero = _mm_setzero_si128();
    __m128i x = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
    return reinterpret_cast<F4>(_mm_cvtepi32_ps(x));
#else
    return F4{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
#endif
}
inline F4 load4(const uint16_t* p) {
#if defined(__SSE2__)
    __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    x = _mm_unpacklo_epi16(x, _mm_setzero_si128());
    return reinterpret_cast<F4>(_mm_cvtepi32_ps(x));
#else
    return F4{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
#endif
}
inline F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace Ptex
