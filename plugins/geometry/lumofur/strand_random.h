// The random stream from which every hair draws its root and variations. A stream is seeded
// from (face, hair), so a hair comes out the same whichever thread asks and however often.
#pragma once

#include <cstdint>

namespace LumoUtils {

class StrandRandom {
  public:
    explicit StrandRandom(int64_t seed) : x_(seed) {}

    // Seeds of the two streams of a hair: the root position, and everything else.
    static int64_t rootSeed(int face, int hair) { return int64_t{hair} * 82093 + face; }
    static int64_t shapeSeed(int face, int hair) { return int64_t{hair} * 84903249 + face; }

    // Advances the state once.
    void step();
    // The value of the current state; in [0, 1] once the stream has stepped.
    float value() const;
    // Steps, then answers the new value.
    float next() {
        step();
        return value();
    }

    int64_t state() const { return x_; }

  private:
    int64_t x_;
};

}  // namespace LumoUtils
