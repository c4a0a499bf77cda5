#include "strand_random.h"

#include <bit>
#include <cmath>

namespace LumoUtils {

void StrandRandom::step() {
    // A linear congruential step whose low bits are stirred by the sine's leading bits.
    // Unsigned arithmetic gives the wrapping product without undefined behaviour.
    const uint64_t t = static_cast<uint64_t>(x_) * 0x5DEECE66Dull + 11u;
    const int64_t shifted = static_cast<int64_t>(t) >> 16;
    const double s = std::sin(static_cast<double>(shifted));
    const uint64_t h = std::bit_cast<uint64_t>(s) >> 32;
    x_ = static_cast<int64_t>((t + h) & 0xFFFFFFFFFFFFull);
}

float StrandRandom::value() const {
    return static_cast<float>(static_cast<double>(x_ >> 18) * 9.313225746154785e-10);
}

}  // namespace LumoUtils
