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

template <class Real>
Real fade(Real t) {
    return t * t * t * (t * (6.0 * t - 15.0) + 10.0);
}
template <class Real>
Real lerp(Real lo, Real hi, Real t) {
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

// cellOf and wrap256 at once: while the cell fits a 64-bit integer by a wide margin (every
// coordinate a scene reaches), one truncating conversion gives both, with no libm call.
struct Cell {
    double origin;
    int index;
};
inline __attribute__((always_inline)) Cell cellAt(double x) {
    if (__builtin_expect(std::fabs(x) < 4.0e18, 1)) {
        const long long c = static_cast<long long>(x >= 0 ? x : x - 1 + 1e-9);
        return {static_cast<double>(c), static_cast<int>(c & 255)};
    }
    const double c = cellOf(x);
    return {c, wrap256(c)};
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
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c)
            wideGradients_[i][c] = wideGradients_[i + 256][c] = gradients_[i][c];
        wideGradients_[i][3] = wideGradients_[i + 256][3] = 0;
        doubledPerm_[i] = doubledPerm_[i + 256] = perm_[i];
    }
}

// Inlined into the octave loop: one call per octave cost as much as the hashing. The lattice
// indexes are per lane; the double arithmetic runs on both lanes at once.
template <int N>
inline __attribute__((always_inline)) SoftboxNoise::Pair SoftboxNoise::lattice(
    const float* X, const float* Y, const float* Z) const {
    Pair fx{}, fy{}, fz{};
    bool finite[2] = {true, true};
    const double* corners[2][8];  // gradient rows of corner (da, db, dc) at 4 da + 2 db + dc
    for (int l = 0; l < N; ++l) {
        finite[l] = std::isfinite(X[l]) && std::isfinite(Y[l]) && std::isfinite(Z[l]);
        // A lane without a finite point samples the lattice origin, where the noise is 0.
        const float x = finite[l] ? X[l] : 0.0f, y = finite[l] ? Y[l] : 0.0f,
                    z = finite[l] ? Z[l] : 0.0f;
        const Cell ci = cellAt(x), cj = cellAt(y), ck = cellAt(z);
        fx[l] = x - ci.origin;
        fy[l] = y - cj.origin;
        fz[l] = z - ck.origin;
        const int i = ci.index, j = cj.index, k = ck.index;
        // hash(a, b, c) = (a + P[(b + P[c]) & 255]) & 255, its inner lookups shared by corners.
        const int pc[2] = {doubledPerm_[k], doubledPerm_[k + 1]};
        for (int db = 0; db < 2; ++db)
            for (int dc = 0; dc < 2; ++dc) {
                const int pbc = doubledPerm_[j + db + pc[dc]];
                for (int da = 0; da < 2; ++da)
                    corners[l][4 * da + 2 * db + dc] = wideGradients_[i + da + pbc];
            }
    }
    if (N == 1)
        for (int c = 0; c < 8; ++c)
            corners[1][c] = corners[0][c];
    auto corner = [&](int da, int db, int dc) {
        const double* g0 = corners[0][4 * da + 2 * db + dc];
        const double* g1 = corners[1][4 * da + 2 * db + dc];
        const Pair gx{g0[0], g1[0]}, gy{g0[1], g1[1]}, gz{g0[2], g1[2]};
        return gx * (fx - static_cast<double>(da)) + gy * (fy - static_cast<double>(db)) +
               gz * (fz - static_cast<double>(dc));
    };
    const Pair u = fade(fx), v = fade(fy), w = fade(fz);
    const Pair x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), u);
    const Pair x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), u);
    const Pair x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), u);
    const Pair x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), u);
    Pair out = lerp(lerp(x00, x10, v), lerp(x01, x11, v), w);
    for (int l = 0; l < N; ++l)
        if (!finite[l])
            out[l] = 0.0;
    return out;
}

double SoftboxNoise::noise(float x, float y, float z, float frequency) const {
    const float X = x * frequency, Y = y * frequency, Z = z * frequency;
    return lattice<1>(&X, &Y, &Z)[0];
}

template <int N>
void SoftboxNoise::octaveSums(const float* x, const float* y, const float* z,
                              const SoftboxNoiseSettings& s, double* out) const {
    Pair sum{};
    double total = 0, weight = 1, scale = 1;
    const bool summed = s.mode >= 1 && s.mode <= 3;
    for (int o = 0; o < s.octaves; ++o) {
        float X[2], Y[2], Z[2];
        for (int l = 0; l < N; ++l) {
            X[l] = static_cast<float>(x[l] * scale) * s.frequency;
            Y[l] = static_cast<float>(y[l] * scale) * s.frequency;
            Z[l] = static_cast<float>(z[l] * scale) * s.frequency;
        }
        Pair n = lattice<N>(X, Y, Z);
        if (s.absOctaves)
            for (int l = 0; l < 2; ++l)
                n[l] = std::fabs(n[l]);
        if (summed)
            sum += n * weight;
        total += weight;
        scale *= s.lacunarity;
        weight = weight / s.octaveDivisor * s.octaveGain;
    }
    for (int l = 0; l < N; ++l) {
        double v = sum[l];
        if (total != 0)
            v /= total;
        if (s.mode == 2 || s.absOctaves)
            v = std::fabs(v);
        out[l] = v;
    }
}

double SoftboxNoise::octaveSum(float x, float y, float z, const SoftboxNoiseSettings& s) const {
    double out;
    octaveSums<1>(&x, &y, &z, s, &out);
    return out;
}

void SoftboxNoise::octaveSumPair(const float x[2], const float y[2], const float z[2],
                                 const SoftboxNoiseSettings& s, double out[2]) const {
    octaveSums<2>(x, y, z, s, out);
}
