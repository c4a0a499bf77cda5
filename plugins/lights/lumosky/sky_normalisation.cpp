// The CIE skies are given as shapes; their scale comes from the horizontal illuminance the
// user asks for, found by summing the shape times cos over the upper hemisphere on a fixed grid
// of 50 elevations by 200 azimuths. The grid never changes, so its sines and cosines are a
// constant table; per set-up only the sun direction's part is evaluated, four azimuths at once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "sun_sky.h"

namespace LumoUtils {
namespace {

constexpr int kElevations = 50;
constexpr int kAzimuths = 200;
constexpr double kCellArea = 0.0009869605;  // (π/100)²
constexpr float kShrink = 0.99999f;         // keeps the grid's directions off the poles

struct Grid {
    float sinH[kElevations], cosH[kElevations];
    float cosPhi[kAzimuths], sinPhi[kAzimuths];
    Grid() {
        for (int i = 0; i < kElevations; ++i) {
            float h = float(i) * std::numbers::pi_v<float> / 100.0f + 1e-6f;
            sinH[i] = std::sin(h);
            cosH[i] = std::cos(h);
        }
        for (int j = 0; j < kAzimuths; ++j) {
            float phi = float(j) * std::numbers::pi_v<float> / 100.0f;
            cosPhi[j] = std::cos(phi);
            sinPhi[j] = std::sin(phi);
        }
    }
};

const Grid& grid() {
    static const Grid g;
    return g;
}

// The clear sky's horizon brightening times sin h cos h: the elevation's weight.
float clearElevationWeight(float sinH, float cosH) {
    return (1.0f - std::exp(-0.32f / sinH)) * sinH * cosH;
}

// Four lanes of floats and their vector forms of acos and exp.
using f4 = float __attribute__((vector_size(16)));
using i4 = std::int32_t __attribute__((vector_size(16)));

f4 splat(float x) {
    return f4{x, x, x, x};
}

// Abramowitz and Stegun 4.4.46: within 2e-8 of acos on [0, 1]; negative x by symmetry.
f4 acos4(f4 x) {
    f4 a = x < 0 ? -x : x;
    f4 p = splat(-0.0012624911f);
    p = p * a + 0.0066700901f;
    p = p * a - 0.0170881256f;
    p = p * a + 0.0308918810f;
    p = p * a - 0.0501743046f;
    p = p * a + 0.0889789874f;
    p = p * a - 0.2145988016f;
    p = p * a + 1.5707963050f;
    f4 one = splat(1.0f) - a;
    one = one < 0 ? splat(0.0f) : one;
    f4 r = f4{std::sqrt(one[0]), std::sqrt(one[1]), std::sqrt(one[2]), std::sqrt(one[3])} * p;
    return x < 0 ? splat(std::numbers::pi_v<float>) - r : r;
}

// e^x for x in [-87, 0] (the clear sky's e^(-3γ)): 2^n times a degree-6 polynomial of the
// remainder.
f4 exp4(f4 x) {
    x = x < -87.0f ? splat(-87.0f) : x;
    // Rounded half away from zero: x is never positive here.
    i4 ni = __builtin_convertvector(x * 1.44269504f - 0.5f, i4);
    f4 n = __builtin_convertvector(ni, f4);
    f4 r = x - n * 0.693359375f + n * 2.12194440e-4f;
    f4 p = splat(1.9875691500e-4f);
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r * r + r + 1.0f;
    i4 e = (ni + 127) << 23;
    f4 scale;
    std::memcpy(&scale, &e, sizeof scale);
    return p * scale;
}

}  // namespace

double sumSkyDistribution(int model, const Point3& sun) {
    const Grid& g = grid();
    if (model == kSkyCIEOvercast) {
        double sum = 0;
        for (int i = 0; i < kElevations; ++i)
            sum += double((1.0f + 2.0f * g.sinH[i]) * g.sinH[i] * g.cosH[i]);
        return sum * kAzimuths;
    }
    if (model != kSkyCIEClear)
        return 0;
    double sum = 0;
    for (int i = 0; i < kElevations; ++i) {
        const float horizontal = kShrink * g.cosH[i];
        const f4 sx = splat(horizontal * sun.x), sy = splat(horizontal * sun.y);
        const f4 sz = splat(kShrink * g.sinH[i] * sun.z);
        f4 row = splat(0.0f);
        for (int j = 0; j < kAzimuths; j += 4) {
            f4 cp, sp;
            std::memcpy(&cp, &g.cosPhi[j], sizeof cp);
            std::memcpy(&sp, &g.sinPhi[j], sizeof sp);
            f4 c = cp * sx + sp * sy + sz;
            c = c > 1.0f ? splat(1.0f) : (c < -1.0f ? splat(-1.0f) : c);
            f4 gamma = acos4(c);
            row += 0.4945f * c * c + 1.0f + 10.98f * exp4(-3.0f * gamma);
        }
        float weight = clearElevationWeight(g.sinH[i], g.cosH[i]);
        sum += double(weight) * (double(row[0]) + double(row[1]) + double(row[2]) + double(row[3]));
    }
    return sum;
}

double sumSkyDistributionScalar(int model, const Point3& sun) {
    double sum = 0;
    for (int i = 0; i < kElevations; ++i) {
        float h = float(i) * std::numbers::pi_v<float> / 100.0f + 1e-6f;
        float sinH = std::sin(h), cosH = std::cos(h);
        for (int j = 0; j < kAzimuths; ++j) {
            float phi = float(j) * std::numbers::pi_v<float> / 100.0f;
            float f = 0;
            if (model == kSkyCIEClear) {
                Point3 d(kShrink * cosH * std::cos(phi), kShrink * cosH * std::sin(phi),
                         kShrink * sinH);
                float c = std::clamp(DotProd(d, sun), -1.0f, 1.0f);
                float gamma = std::acos(c);
                f = (0.4945f * c * c + 1.0f + 10.98f * std::exp(-3.0f * gamma)) *
                    clearElevationWeight(sinH, cosH);
            } else if (model == kSkyCIEOvercast) {
                f = (1.0f + 2.0f * sinH) * sinH * cosH;
            }
            sum += double(f);
        }
    }
    return sum;
}

float skyNormalisationFactor(int model, const Point3& sunDirection, float illuminance) {
    if (model == kSkyPreetham)
        return 0.0f;
    double sum = sumSkyDistribution(model, sunDirection);
    return sum > 0 ? float(double(illuminance) / (sum * kCellArea)) : 0.0f;
}

}  // namespace LumoUtils
