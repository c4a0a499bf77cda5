// The CIE skies are given as shapes; their scale comes from the horizontal illuminance the
// user asks for, found by summing the shape times cos over the upper hemisphere on a fixed grid
// of 50 elevations by 200 azimuths. The grid never changes, so its sines and cosines are a
// constant table; per set-up only the sun direction's part is evaluated, four azimuths at once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "sky_simd.h"
#include "sun_sky.h"

namespace LumoUtils {
namespace {

using sky::acos4;
using sky::exp4;
using sky::f4;
using sky::splat;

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
