/*
 * Turns the material's raw values into the constants and the lookup table that shading reads.
 * updateDerived works in a fixed order, as A needs Fdr and the table needs A and K; it has to run
 * again after any of its inputs change. reducedAlbedo then only interpolates in the finished
 * table.
 */
#include "sss_params.h"

#include <algorithm>
#include <cmath>

namespace LumoUtils {

float diffuseFresnelReflectance(float eta) {
    eta = std::max(eta, kMinIOR);
    float f = eta < 1
                  ? -0.4399f + 0.7099f / eta - 0.3319f / (eta * eta) + 0.0636f / (eta * eta * eta)
                  : -1.4399f / (eta * eta) + 0.6681f + 0.7099f / eta + 0.0636f * eta;
    return std::min(f, kMaxFdr);
}

// At e = 1 the logarithm below divides by zero, so indices up to about 1 get a constant.
float singleScatterFactor(float eta) {
    if (eta < 1.0000009536743164f)
        return 0.07385602593421936f;
    double e = eta;
    double F = std::sqrt(e * e - 1);
    double c = (2 * e * F - 1.7725887222397811 + 2.1588830833596724 * e * e +
                std::log((1 + e) / (e - 1)) * ((e - F) * e * e + F) +
                std::log(1 + e * (F - e)) * (6 * e * e - 4)) /
               24;
    return float(c);
}

float dipoleReflectance(float a, float B) {
    float s = std::sqrt(3 * (1 - a));
    return (std::exp(B * s) + 1) * 0.5f * std::exp(-s) * a;
}

void FastSSS2Params::updateDerived() {
    const float eta = std::max(IOR, kMinIOR);
    Fdr = diffuseFresnelReflectance(eta);
    // Fdr is capped at 0.99, so the divisor stays above zero and A is at most about 199.
    A = (1 + Fdr) / (1 - Fdr);
    const float g = phaseFunction;
    K = singleScatterFactor(eta) * 2 * (1 - g);
    const float B = A * -1.3333334f;
    constexpr double kBand = 9.999999747378752e-6;
    for (int j = 0; j < kAlbedoTableRows; ++j) {
        const float R = float(j) * 0.0078125f;
        for (int c = 0; c < 3; ++c) {
            // Bisection on the albedo, as reflectance rises with it: 0 reflects nothing and 1
            // reflects everything. Row 64 looks for 0.5. The search stops once the result is
            // within the band, or after 65 halvings.
            float lo = 0, hi = 1, a = 0.5f;
            for (int step = 0; step < 65; ++step) {
                a = (lo + hi) * 0.5f;
                float s = std::sqrt(3 * (1 - a));
                float rd = (std::exp(B * s) + 1) * 0.5f * std::exp(-s) * a;
                if (singleScatter != 0) {
                    float u = (meanFreePath[c] / s) * a;
                    float v = (1 - a) / a;
                    float w = u / (1 - g);
                    // u / w equals 1 - g, which is why the limit below needs no path length.
                    float term = K * w / (v * u + w);
                    // g = 1 or a zero path makes the term 0/0 or inf/inf: its limit then.
                    if (!std::isfinite(term))
                        term = K / (1 + v * (1 - g));
                    if (std::isfinite(term))
                        rd += term;
                }
                double d = double(rd - R);
                if (d < -kBand)
                    lo = a;
                else if (d > kBand)
                    hi = a;
                else
                    break;
            }
            albedoTable[j][c] = a;
        }
    }
}

// Values at or below 1e-6 take the first row, and so does NaN, because the test is negated.
float FastSSS2Params::reducedAlbedo(float rd, int c) const {
    float a;
    if (!(rd > 1e-6f))
        a = albedoTable[0][c];
    else if (rd >= 0.999999f)
        a = albedoTable[kAlbedoTableRows - 1][c];
    else {
        float x = 128 * rd;
        // The cap on i keeps row i + 1 inside the table. For rd = 0.50390625, x is 64.5, so rows
        // 64 and 65 count half each.
        int i = std::min(int(x), kAlbedoTableRows - 2);
        float f = x - float(i);
        a = (1 - f) * albedoTable[i][c] + f * albedoTable[i + 1][c];
    }
    return std::min(a, kMaxReducedAlbedo);
}

}  // namespace LumoUtils
