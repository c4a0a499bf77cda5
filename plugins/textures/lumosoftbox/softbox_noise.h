// The gradient noise that breaks up the softbox frame's edge: fixed tables of unit gradients
// and a permutation of 0..255, the same in every build, and the settings of its octave sum.
#pragma once

struct SoftboxNoiseSettings {
    float octaveDivisor = 1.0f;  // after each octave the weight is divided by it
    float octaveGain = 1.0f;     // ... and then multiplied by it
    float lacunarity = 2.0f;     // per-octave multiplier of the coordinate scale
    float frequency = 1.0f;      // input scale inside the noise
    float outputScaleA = 1.0f;
    int octaves = 3;
    int mode = 1;  // 0 one sample; 1, 2, 3 summed octaves, 2 also the absolute sum
    float coordScale = 1.0f;
    float outputScaleB = 1.0f;
    int absOctaves = 0;  // every octave and the sum taken as absolute values
};

class SoftboxNoise {
  public:
    SoftboxNoise();

    // Gradient noise at (x, y, z) scaled by `frequency`; 0 on the lattice points.
    double noise(float x, float y, float z, float frequency) const;
    // The octave sum of `settings` at a point (already scaled by coordScale).
    double octaveSum(float x, float y, float z, const SoftboxNoiseSettings& settings) const;
    // Two octave sums at once, each as octaveSum gives it: lane 0 at (x[0], y[0], z[0]), lane 1
    // at (x[1], y[1], z[1]).
    void octaveSumPair(const float x[2], const float y[2], const float z[2],
                       const SoftboxNoiseSettings& settings, double out[2]) const;

    const float* gradient(int i) const { return gradients_[i]; }
    int permutation(int i) const { return perm_[i]; }

  private:
    // Two samples side by side: each lane does the arithmetic of one sample, in the same order.
    using Pair = double __attribute__((vector_size(16)));
    // Gradient noise at N (1 or 2) points already scaled, in the first N lanes.
    template <int N>
    Pair lattice(const float* X, const float* Y, const float* Z) const;
    template <int N>
    void octaveSums(const float* x, const float* y, const float* z,
                    const SoftboxNoiseSettings& settings, double* out) const;

    float gradients_[256][3];
    // The same gradients widened once: the lattice sums are in double, and converting eight
    // corners' floats per sample cost more than the loads.
    // Twice over like doubledPerm_: a lattice index plus a step plus an entry needs no mask.
    double wideGradients_[512][4];
    int perm_[256];
    // perm_ twice over, so that the sum of a lattice index, a step and an entry (at most 511)
    // indexes it without wrapping.
    int doubledPerm_[512];
};
