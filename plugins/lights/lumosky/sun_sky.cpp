/*
 * Turns a record of sun and sky parameters into a context of ready-made coefficients, tables and
 * colours, and answers sky and sun queries from it. `updateSunSkyContext` does the costly work
 * through `setupSunSky`: the sun's frame, the Perez terms, the size of the disc, the sun's colours
 * and the scale of the sky. `evalSkyRadiance` then only interpolates, converts to RGB and adds the
 * disc. Queries take the context as const and may run together, but a set-up rewrites it in place
 * and must not overlap them.
 */
#include "sun_sky.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "color_space.h"
#include "sky_simd.h"
#include "spectrum.h"
#include "sun_sampler_pools.h"

namespace LumoUtils {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

double length(const double a[3]) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}
void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The coefficients are linear in turbidity: for luminance at T = 3, A is 0.17872 * 3 - 1.46303 =
// -0.927. A denominator of 0 gives a scale of 0, so the quantity vanishes instead of becoming
// infinite.
PerezCoefficients perez(const float slope[5], const float intercept[5], float T, float zenith,
                        float thetaS) {
    PerezCoefficients p{};
    float* c[5] = {&p.A, &p.B, &p.C, &p.D, &p.E};
    for (int i = 0; i < 5; ++i)
        *c[i] = slope[i] * T + intercept[i];
    float cosS = std::cos(thetaS);
    float denominator =
        (1.0f + p.A * std::exp(p.B)) * (1.0f + p.C * std::exp(p.D * thetaS) + p.E * cosS * cosS);
    p.scale = denominator != 0.0f ? zenith / denominator : 0.0f;
    return p;
}

float equalEnergyWhiteY() {
    // A function's static is initialised once even when several render threads arrive together,
    // which legacy sky lookups can do.
    static const float y = equalEnergyWhiteXYZ().y;
    return y;
}

// Luminance Y with chromaticity (x, y) in CIE RGB. The colour of (x/y, 1, z/y) scaled to a mean
// of Y is, times y over y, that of (x, y, z) over its mean: one division.
inline Color chromaticityToRGB(float Y, float x, float y, bool legacy) {
    if (!(y != 0.0f))
        return {};
    const float z = 1.0f - x - y;
    if (legacy) {
        Point3 xyz(Y * x / y, Y, Y * z / y);
        return Color(transformXYZToCieRGB(xyz / (equalEnergyWhiteY() / 5.0f)));
    }
    const auto& m = xyzToCieRGB.m;
    Color rgb(x * m[0][0] + y * m[1][0] + z * m[2][0], x * m[0][1] + y * m[1][1] + z * m[2][1],
              x * m[0][2] + y * m[1][2] + z * m[2][2]);
    float sum = rgb.r + rgb.g + rgb.b;  // 3 y times the mean of (x/y, 1, z/y)'s colour
    // A sum near zero would blow up the scaling and a negative one flip its sign, so these give
    // black. Otherwise the factor 3 Y / sum brings the mean of the channels to Y.
    if (sum < 3e-6f * y)
        return {};
    return rgb * (3.0f * Y / sum);
}

void resetPools(SunSkyContext& ctx, int threads) {
    freeSunSamplerPools(ctx.pools);
    // Cleared before new pools are made: if that throws, the destructor must not free the old ones
    // again.
    ctx.pools = nullptr;
    ctx.poolCount = 0;
    if (threads > 0) {
        ctx.pools = makeSunSamplerPools(threads);
        ctx.poolCount = threads;
    }
}

// Keeps 1 / cos finite, 1000 at most, and has to match the lower clamp of cosTheta in
// `evalSkyRadiance`; a smaller cosine there would give a negative table position.
constexpr float kTableCosMin = 0.001f;
constexpr float kZenithStep = (1.0f - kTableCosMin) / kSkyTableSize;
constexpr float kGammaStep = kPi / kSkyTableSize;
constexpr float kPerZenithStep = kSkyTableSize / (1.0f - kTableCosMin);
constexpr float kPerGammaStep = kSkyTableSize / kPi;

// The factors of both tables from each node's exponentials, three lanes at a time.
void tabulatePerezFactors(SunSkyContext& ctx) {
    const bool preetham = ctx.params.skyModel == kSkyPreetham;
    const PerezCoefficients &X = ctx.perezX, &Yc = ctx.perezYChroma, &L = ctx.perezY;
    ctx.zenithFactors.resize(kSkyTableSize + 1);
    ctx.sunFactors.resize(kSkyTableSize + 1);
    for (int i = 0; i <= kSkyTableSize; ++i) {
        const float inv = 1.0f / (kTableCosMin + float(i) * kZenithStep);
        // The third lane is the luminance. Preetham uses its own B and D; CIE Clear has fixed
        // exponents, so its `perezY` can stay zero.
        sky::f4 e =
            sky::exp4(sky::f4{X.B * inv, Yc.B * inv, preetham ? L.B * inv : -0.32f * inv, 0});
        ctx.zenithFactors[i] = {1.0f + X.A * e[0], 1.0f + Yc.A * e[1],
                                preetham ? 1.0f + L.A * e[2] : 1.0f - e[2], 0};
        const float gamma = float(i) * kGammaStep;
        sky::f4 g = sky::exp4(
            sky::f4{X.D * gamma, Yc.D * gamma, preetham ? L.D * gamma : -3.0f * gamma, 0});
        ctx.sunFactors[i] = {g[0], g[1], g[2], 0};
    }
}

// The table's factors at t, a position in node steps within [0, kSkyTableSize].
[[gnu::always_inline]] inline sky::f4 lookUp(const std::vector<SkyFactors>& table, float t) {
    // At t = 1024 the index is held at 1023 and f becomes 1, which gives the last node and reads
    // nothing past the table.
    const int i = std::clamp(int(t), 0, kSkyTableSize - 1);
    const float f = t - float(i);
    sky::f4 a, b;
    std::memcpy(&a, &table[std::size_t(i)], sizeof a);
    std::memcpy(&b, &table[std::size_t(i) + 1], sizeof b);
    return a + (b - a) * f;
}

void setupSunSky(SunSkyContext& ctx, const SunSkyParams& params, int threads) {
    ctx.params = params;
    resetPools(ctx, threads);
    const SunSkyParams& p = ctx.params;

    ctx.frame = makeSunFrame(p.sunDirection, p.sunPosition);

    float cosS = std::clamp(DotProd(p.upDirection, p.sunDirection), -1.0f, 1.0f);
    ctx.thetaS = std::acos(cosS);
    ctx.thetaS2 = ctx.thetaS * ctx.thetaS;
    ctx.thetaS3 = ctx.thetaS2 * ctx.thetaS;
    ctx.T = p.turbidity;
    ctx.T2 = ctx.T * ctx.T;
    ctx.chi = (kPi - 2.0f * ctx.thetaS) * (0.44444445f - ctx.T / 120.0f);

    const float T = ctx.T, T2 = ctx.T2, t1 = ctx.thetaS, t2 = ctx.thetaS2, t3 = ctx.thetaS3;
    // The formula yields thousands of cd/m², hence the 1000. With T = 3 and the sun overhead, chi
    // is 1.318, its tangent 3.87 and `zenithY` about 29,500.
    ctx.zenithY = ((4.0453f * T - 4.971f) * std::tan(ctx.chi) - 0.2155f * T + 2.4192f) *
                  (p.legacyUnits ? 100.0f : 1000.0f);
    ctx.zenithX = (0.25885f + 0.06052f * t1 - 0.21196f * t2 + 0.11693f * t3) +
                  (0.00394f - 0.03202f * t1 + 0.06377f * t2 - 0.02902f * t3) * T +
                  (0.00208f * t1 - 0.00374f * t2 + 0.00165f * t3) * T2;
    ctx.zenithYChroma = (0.26688f + 0.06669f * t1 - 0.26756f * t2 + 0.15346f * t3) +
                        (0.00515f - 0.04153f * t1 + 0.0897f * t2 - 0.04214f * t3) * T +
                        (0.00316f * t1 - 0.0061f * t2 + 0.00275f * t3) * T2;

    static const float ySlope[5] = {0.17872f, -0.3554f, -0.02266f, 0.12064f, -0.06696f};
    static const float yIntercept[5] = {-1.46303f, 0.42749f, 5.32505f, -2.57705f, 0.37027f};
    static const float xSlope[5] = {-0.01925f, -0.06651f, -0.00041f, -0.06409f, -0.00325f};
    static const float xIntercept[5] = {-0.25922f, 0.00081f, 0.21247f, -0.89887f, 0.04517f};
    static const float cSlope[5] = {-0.01669f, -0.09495f, -0.00792f, -0.04405f, -0.01092f};
    static const float cIntercept[5] = {-0.26078f, 0.00921f, 0.21023f, -1.65369f, 0.05291f};
    ctx.perezY = p.skyModel == kSkyPreetham ? perez(ySlope, yIntercept, T, ctx.zenithY, t1)
                                            : PerezCoefficients{};
    ctx.perezX = perez(xSlope, xIntercept, T, ctx.zenithX, t1);
    ctx.perezYChroma = perez(cSlope, cIntercept, T, ctx.zenithYChroma, t1);
    // Other models leave the tables empty, so a lookup has to test the model first, as
    // `evalSkyRadiance` does.
    if (p.skyModel == kSkyPreetham || p.skyModel == kSkyCIEClear) {
        tabulatePerezFactors(ctx);
    } else {
        ctx.zenithFactors.clear();
        ctx.sunFactors.clear();
    }

    // A disc wider than a hemisphere is held at a hemisphere.
    double sinAlpha = std::min(1.0, double(p.sizeMultiplier) * kSunRadiusKm / kSunDistanceKm);
    // Size 1 gives a sine of 0.00466 and a cosine of about 0.9999891; from a size of about 215 up
    // the cosine is 0.
    ctx.cosSunRadius = float(std::sqrt(1.0 - sinAlpha * sinAlpha));

    SunColors sun = computeSunColor(ctx.thetaS, T, p.ozone, kSunRadiusKm * p.sizeMultiplier,
                                    p.waterVapour, p.legacyUnits != 0);
    float m = p.intensityMultiplier * p.unitScale;
    ctx.discColor = sun.disc * m * p.filterColor;
    ctx.irradianceColor = sun.irradiance * m * p.filterColor;

    ctx.skyNormalisation =
        skyNormalisationFactor(p.skyModel, p.sunDirection, p.horizontalIlluminance);
    // The overcast sky's chromaticity is fixed: its colour per unit of luminance is too.
    ctx.overcastColor = chromaticityToRGB(1.0f, 0.31f, 0.33f, p.legacyUnits != 0);
    // CIE skies take their brightness from the illuminance, so the intensity multiplier scales
    // only the Preetham sky, though it scales the sun's colours under each model.
    ctx.skyScale = p.skyModel == kSkyPreetham ? p.intensityMultiplier * p.unitScale : p.unitScale;
    const auto& k = xyzToCieRGB.m;
    ctx.chroma.base = Color(k[2][0], k[2][1], k[2][2]);
    // Putting z = 1 - x - y into the matrix product leaves the z row as the base and the x and y
    // rows minus the z row as slopes. Channel sums are linear too and split alike.
    ctx.chroma.perX = Color(k[0][0] - k[2][0], k[0][1] - k[2][1], k[0][2] - k[2][2]);
    ctx.chroma.perY = Color(k[1][0] - k[2][0], k[1][1] - k[2][1], k[1][2] - k[2][2]);
    auto sum = [](const Color& c) { return c.r + c.g + c.b; };
    ctx.chroma.sumBase = sum(ctx.chroma.base);
    ctx.chroma.sumPerX = sum(ctx.chroma.perX);
    ctx.chroma.sumPerY = sum(ctx.chroma.perY);
}

}  // namespace

SunFrame makeSunFrame(const Point3& direction, const Point3& position) {
    const double d[3] = {direction.x, direction.y, direction.z};
    static const double first[3] = {0.643782, 0.98432, 0.324632};
    static const double second[3] = {0.432902, 0.43223, 0.908953};
    double a[3], b[3];
    cross(d, first, a);
    // A product shorter than 1e-6 means the direction runs nearly along `first`. `second` is not
    // parallel to `first`, so its product then has a usable length. The direction itself must not
    // be zero.
    if (a[0] * a[0] + a[1] * a[1] + a[2] * a[2] < 1e-12)
        cross(d, second, a);
    double la = length(a);
    for (double& c : a)
        c /= la;
    cross(d, a, b);
    double lb = length(b);
    for (double& c : b)
        c /= lb;
    SunFrame f;
    f.u = Point3(float(a[0]), float(a[1]), float(a[2]));
    f.v = Point3(float(b[0]), float(b[1]), float(b[2]));
    f.w = direction;
    f.origin = position;
    return f;
}

SunSkyContext::~SunSkyContext() {
    freeSunSamplerPools(pools);
}

void updateSunSkyContext(SunSkyContext*& ctx, const SunSkyParams& params, int threads) {
    if (!ctx)
        ctx = new SunSkyContext();
    // A repeated set-up keeps the object's address, so pointers to the context stay valid, but its
    // pools are freed and replaced: hand samplers back before it.
    setupSunSky(*ctx, params, threads);
}

void releaseSunSkyContext(SunSkyContext*& ctx) {
    delete ctx;
    ctx = nullptr;
}

Color& evalSkyRadiance(const SunSkyContext* ctx, Color& out, const Point3& v, float s, int noDisc) {
    const SunSkyParams& p = ctx->params;
    // Directions below the horizon are held at a cosine of 0.001 and so take the horizon's colour.
    const float cosTheta = std::clamp(DotProd(p.upDirection, v), 0.001f, 1.0f);
    const float c = std::clamp(DotProd(p.sunDirection, v), -1.0f, 1.0f);
    Color rgb;
    if (p.skyModel == kSkyPreetham || p.skyModel == kSkyCIEClear) {
        // Both Perez factors from the set-up's tables.
        const float gamma = sky::acosPoly(c), c2 = c * c;
        const PerezCoefficients &X = ctx->perezX, &Yc = ctx->perezYChroma, &L = ctx->perezY;
        const sky::f4 z = lookUp(ctx->zenithFactors, (cosTheta - kTableCosMin) * kPerZenithStep);
        const sky::f4 g = lookUp(ctx->sunFactors, gamma * kPerGammaStep);
        float x = X.scale * z[0] * (1.0f + X.C * g[0] + X.E * c2);
        float y = Yc.scale * z[1] * (1.0f + Yc.C * g[1] + Yc.E * c2);
        float Y = p.skyModel == kSkyPreetham
                      ? L.scale * z[2] * (1.0f + L.C * g[2] + L.E * c2)
                      : z[2] * (0.4945f * c2 + 1.0f + 10.98f * g[2]) * ctx->skyNormalisation;
        if (p.legacyUnits) {
            rgb = chromaticityToRGB(Y, x, y, true) * ctx->skyScale;
        } else {
            // The colour of (x, y, 1 - x - y), linear in x and y, scaled to a mean of Y.
            const SkyChroma& k = ctx->chroma;
            const Color lin = k.base + k.perX * x + k.perY * y;
            const float sum = k.sumBase + k.sumPerX * x + k.sumPerY * y;
            rgb =
                !(y != 0.0f) || sum < 3e-6f * y ? Color() : lin * (3.0f * Y * ctx->skyScale / sum);
        }
    } else if (p.skyModel == kSkyCIEOvercast) {
        rgb = ctx->overcastColor * ((1.0f + 2.0f * cosTheta) * ctx->skyNormalisation * p.unitScale);
    } else {
        out = Color();
        return out;
    }

    if (!p.invisible && !noDisc && s >= 1e-12f && c > ctx->cosSunRadius) {
        // K is the density of directions over the disc's cone, about 92,000 at size 1. The weight
        // s² / (K² + s²) is the power heuristic between it and the ray's density s: s = K shows
        // half the disc's radiance, s = 10 K about 99%. Doubles keep the squares in range.
        double K = ctx->cosSunRadius >= 0.999999f ? 1e18 : 1.0 / (1.0 - double(ctx->cosSunRadius));
        double s2 = double(s) * double(s);
        rgb += ctx->discColor * float(s2 / (K * K + s2));
    }
    // Chromaticities outside the RGB gamut give negative channels, which are held at 0.
    out = Color(std::max(rgb.r, 0.0f), std::max(rgb.g, 0.0f), std::max(rgb.b, 0.0f));
    return out;
}

Color& getSunColor(const SunSkyContext* ctx, Color& out, int which) {
    out = which == 0 ? ctx->discColor : ctx->irradianceColor;
    return out;
}

float getCosSunRadius(const SunSkyContext* ctx) {
    return ctx->cosSunRadius;
}

Point3& getSunDirection(const SunSkyContext* ctx, Point3& out) {
    out = ctx->params.sunDirection;
    return out;
}

}  // namespace LumoUtils
