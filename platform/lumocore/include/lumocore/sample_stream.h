// Deterministic sample values: a stream is seeded from a pixel and a sample index, so a pixel's
// samples never depend on the thread that renders it.
#pragma once

#include <cstdint>

namespace LumoUtils {

constexpr std::uint64_t mixBits(std::uint64_t v) {
    v ^= v >> 31;
    v *= 0x7fb5d329728ea185ull;
    v ^= v >> 27;
    v *= 0x81dadef4bc2dd44dull;
    v ^= v >> 33;
    return v;
}

class SampleStream {
  public:
    constexpr SampleStream() = default;
    constexpr explicit SampleStream(std::uint64_t seed) : seed_(mixBits(seed)) {}
    static constexpr SampleStream forPixel(int x, int y, int sample, std::uint64_t frameSeed = 0) {
        return SampleStream((std::uint64_t(std::uint32_t(x)) << 40) ^
                            (std::uint64_t(std::uint32_t(y)) << 20) ^ std::uint32_t(sample) ^
                            mixBits(frameSeed + 0x9e3779b97f4a7c15ull));
    }
    // A stream of its own for a secondary context, derived from where the parent stands.
    constexpr SampleStream child() {
        return SampleStream(seed_ ^ mixBits(++counter_ + (1ull << 62)));
    }

    // Uniform in [0, 1).
    constexpr float next() {
        std::uint64_t v = mixBits(seed_ + 0x9e3779b97f4a7c15ull * ++counter_);
        return float(v >> 40) * (1.0f / 16777216.0f);
    }

  private:
    std::uint64_t seed_ = 0;
    std::uint64_t counter_ = 0;
};

}  // namespace LumoUtils
