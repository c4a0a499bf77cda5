#include "softbox_noise.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// The table rows that stored scenes were made with; the rest follow from a fixed seed.
constexpr float kFirstGradients[3][3] = {{-0.21515f, -0.946627f, -0.240017f},
                                         {-0.779977f, -0.409386f, -0.473328f},
                                         {0.498366f, -0.800667f, 0.332512f}};
constexpr int kFirstPermutation[16] = {160, 255, 147, 103, 61,  86,  90, 116,
                                       230, 19,  104, 70,  225, 173, 32, 169};

// A small, fixed generator (SplitMix64), so the tables never depend on the C library.
class TableRandom {
  public:
    explicit TableRandom(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1).
    double signedUnit() { return static_cast<double>(next() >> 11) * 0x1.0p-52 - 1.0; }

  private:
    uint64_t state_;
};

double fade(double t) {
    return t * t * t * (t * (6 * t - 15) + 10);
}
double lerp(double lo, double hi, double t) {
    return lo + (hi - lo) * t;
}

// The lattice cell below a coordinate, as a double: an int would overflow at the coordinates
// that a large phase over a small size reaches. Negative coordinates keep the historic rule
// (an integer X lies in the cell above it), so stored scenes render as before.
double cellOf(double x) {
    return x >= 0 ? std::trunc(x) : std::trunc(x - 1 + 1e-9);
}
int wrap256(double cell) {
    // Two's complement keeps the low byte of a negative cell as its value modulo 256.
    if (std::fabs(cell) < 9.0e18)
        return static_cast<int>(static_cast<long long>(cell) & 255);
    return static_cast<int>(cell - 256.0 * std::floor(cell / 256.0)) & 255;
}

}  // namespace

SoftboxNoise::SoftboxNoise() {
    TableRandom random(0x50F7B0C5ull);
    for (int i = 0; i < 256; ++i) {
        if (i < 3) {
            for (int c = 0; c < 3; ++c)
                gradients_[i][c] = kFirstGradients[i][c];
            continue;
        }
        double v[3], len2;
        do {  // uniform on the sphere: reject points outside the unit ball
            for (double& c : v)
                c = random.signedUnit();
            len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        } while (len2 > 1.0 || len2 < 1e-4);
        const double len = std::sqrt(len2);
        for (int c = 0; c < 3; ++c)
            gradients_[i][c] = static_cast<float>(v[c] / len);
    }

    // The first entries as stored, the others a fixed shuffle of the values left.
    bool used[256] = {};
    for (int i = 0; i < 16; ++i) {
        perm_[i] = kFirstPermutation[i];
        used[perm_[i]] = true;
    }
    int n = 16;
    for (int v = 0; v < 256; ++v)
        if (!used[v])
            perm_[n++] = v;
    for (int i = 255; i > 16; --i)
        std::swap(perm_[i], perm_[16 + static_cast<int>(random.next() % (i - 16 + 1))]);
}

double SoftboxNoise::noise(float x, float y, float z, float frequency) const {
    const float X = x * frequency, Y = y * frequency, Z = z * frequency;
    if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z))
        return 0.0;
    const double ci = cellOf(X), cj = cellOf(Y), ck = cellOf(Z);
    const double fx = X - ci, fy = Y - cj, fz = Z - ck;
    const int i = wrap256(ci), j = wrap256(cj), k = wrap256(ck);
    // hash(a, b, c) = (a + P[(b + P[c]) & 255]) & 255, its inner lookups shared by corners.
    const int pc[2] = {perm_[k], perm_[(k + 1) & 255]};
    int pbc[2][2];
    for (int db = 0; db < 2; ++db)
        for (int dc = 0; dc < 2; ++dc)
            pbc[db][dc] = perm_[(j + db + pc[dc]) & 255];
    auto corner = [&](int da, int db, int dc) {
        const float* g = gradients_[(i + da + pbc[db][dc]) & 255];
        return g[0] * (fx - da) + g[1] * (fy - db) + g[2] * (fz - dc);
    };
    const double u = fade(fx), v = fade(fy), w = fade(fz);
    const double x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), u);
    const double x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), u);
    const double x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), u);
    const double x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), u);
    return lerp(lerp(x00, x10, v), lerp(x01, x11, v), w);
}

double SoftboxNoise::octaveSum(float x, float y, float z, const SoftboxNoiseSettings& s) const {
    double sum = 0, total = 0, weight = 1, scale = 1;
    for (int o = 0; o < s.octaves; ++o) {
        double n = noise(static_cast<float>(x * scale), static_cast<float>(y * scale),
                         static_cast<float>(z * scale), s.frequency);
        if (s.absOctaves)
            n = std::fabs(n);
        if (s.mode >= 1 && s.mode <= 3)
            sum += n * weight;
        total += weight;
        scale *= s.lacunarity;
        weight = weight / s.octaveDivisor * s.octaveGain;
    }
    if (total != 0)
        sum /= total;
    if (s.mode == 2 || s.absOctaves)
        sum = std::fabs(sum);
    return sum;
}
