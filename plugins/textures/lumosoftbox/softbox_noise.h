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

    const float* gradient(int i) const { return gradients_[i]; }
    int permutation(int i) const { return perm_[i]; }

  private:
    int hash(int a, int b, int c) const { return (a + perm_[(b + perm_[c & 255]) & 255]) & 255; }

    float gradients_[256][3];
    int perm_[256];
};
