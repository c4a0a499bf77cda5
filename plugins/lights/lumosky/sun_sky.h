// The sun and sky of the daylight model: the sky's radiance in a view direction (the Preetham
// et al. model, or one of two CIE skies scaled to a horizontal illuminance) and the sun's
// colour after its light has crossed the atmosphere. An owner (the sun's light state, its
// render descriptor, the sky texture) fills a SunSkyParams record and sets up its own context;
// every query afterwards reads only the context, so render threads may ask it at once.
#pragma once

#include <cstdint>
#include <vector>

#include "host/point3.h"

namespace LumoUtils {

class SunSamplerPools;

constexpr double kSunRadiusKm = 695000.0;
constexpr double kSunDistanceKm = 149140000.0;

enum SkyModel : int { kSkyPreetham = 0, kSkyCIEClear = 1, kSkyCIEOvercast = 2 };

struct SunSkyParams {
    Point3 sunDirection{0.5773503f, 0.5773503f, 0.5773503f};  // towards the sun, unit length
    Point3 upDirection{0, 0, 1};
    float turbidity = 3.0f;
    float sizeMultiplier = 1.0f;
    float intensityMultiplier = 1.0f;
    float ozone = 0.35f;       // cm
    float waterVapour = 2.0f;  // cm of precipitable water
    float shadowBias = 0.0f;   // along the normal, scene units
    std::int32_t shadowSubdivs = 8;
    std::int32_t invisible = 0;  // the disc is not seen in the sky
    float targetDistance = 100.0f;
    float photonEmitRadius = 50.0f;
    Point3 sunPosition;
    std::uint8_t legacyUnits = 0;  // the older conversion of spectra and skies to colours
    std::int32_t physicalScale = 1;
    std::int32_t skyModel = kSkyPreetham;
    float horizontalIlluminance = 25000.0f;  // lux; what the CIE skies are scaled to
    float unitScale = 1.0f;
    std::int32_t affectDiffuse = 1;
    std::int32_t affectSpecular = 1;
    Color filterColor{1, 1, 1};
};

// Two unit axes across the sun direction and the direction itself, at the sun's position.
struct SunFrame {
    Point3 u, v, w, origin;
    // Coordinates of a world point in the frame.
    Point3 toFrame(const Point3& p) const {
        Point3 d = p - origin;
        return {DotProd(d, u), DotProd(d, v), DotProd(d, w)};
    }
};

// The frame the sun's samples are drawn in; a direction along the first auxiliary axis takes
// the second.
SunFrame makeSunFrame(const Point3& direction, const Point3& position);

// Perez distribution of one sky quantity: F(θ, γ) / F(0, θs) times its zenith value, with
// the zenith value and the denominator folded into `scale` at set-up.
struct PerezCoefficients {
    float A, B, C, D, E;
    float scale;
};

// The Perez factors of the sky's three quantities (x, y and the luminance, the fourth lane
// unused) at one node of a set-up's table.
struct alignas(16) SkyFactors {
    float x, y, Y, unused;
};
constexpr int kSkyTableSize = 1024;  // intervals of each table

// CIE RGB of the chromaticity (x, y, 1 - x - y) as base + x perX + y perY, with the sums of
// those colours' channels: the sky's colour conversion without a matrix per lookup.
struct SkyChroma {
    Color base, perX, perY;
    float sumBase = 0, sumPerX = 0, sumPerY = 0;
};

struct SunSkyContext {
    float thetaS, thetaS2, thetaS3;
    float T, T2, chi;
    float zenithY, zenithX, zenithYChroma;  // Yz, xz, yz
    PerezCoefficients perezY{}, perezX{}, perezYChroma{};
    // The clear skies' two Perez factors, tabulated at set-up so that a lookup takes no
    // exponential: by the cosine of the zenith angle from 0.001 to 1, 1 + A e^(B / cos θ) (the
    // CIE Clear luminance's own 1 - e^(-0.32 / cos θ)), and by the angle to the sun from 0 to
    // pi, e^(D γ) (the CIE Clear luminance's e^(-3 γ)). kSkyTableSize + 1 nodes each.
    std::vector<SkyFactors> zenithFactors, sunFactors;
    SkyChroma chroma;
    float skyScale = 1;          // the clear skies' factor on their colour
    float skyNormalisation = 0;  // CIE skies: radiance per unit of the unscaled distribution
    Color overcastColor;         // the overcast sky's colour per unit of luminance
    Color discColor;             // radiance of the disc
    Color irradianceColor;       // irradiance from the whole disc on a facing surface
    float cosSunRadius = 1;      // cos α
    SunFrame frame;
    SunSkyParams params;
    SunSamplerPools* pools = nullptr;  // one per render thread; owned
    int poolCount = 0;

    SunSkyContext() = default;
    ~SunSkyContext();
    SunSkyContext(const SunSkyContext&) = delete;
    SunSkyContext& operator=(const SunSkyContext&) = delete;
};

// Creates the context on first use, then sets it up from `params` with `threads` empty sampler
// pools (none for 0).
void updateSunSkyContext(SunSkyContext*& ctx, const SunSkyParams& params, int threads);
void releaseSunSkyContext(SunSkyContext*& ctx);

// Radiance seen along the unit direction v. `s` tells how much of the disc a ray sees: 0 hides
// it, values far above 1/(1 - cos α) show it whole; noDisc hides it too.
Color& evalSkyRadiance(const SunSkyContext* ctx, Color& out, const Point3& v, float s, int noDisc);
// which 0: the disc's radiance; otherwise the irradiance colour.
Color& getSunColor(const SunSkyContext* ctx, Color& out, int which);
float getCosSunRadius(const SunSkyContext* ctx);
Point3& getSunDirection(const SunSkyContext* ctx, Point3& out);

// The sun's disc radiance and irradiance colour through the atmosphere (CIE RGB), before the
// owner's multipliers; black for a sun at or below the horizon.
struct SunColors {
    Color disc, irradiance;
};
SunColors computeSunColor(float thetaS, float turbidity, float ozone, double sunRadiusKm,
                          float waterVapour, bool legacy);

// The CIE skies' factor that makes the sky's horizontal illuminance `illuminance`; 0 for the
// Preetham sky. sumSkyDistribution is the four-wide sum that the set-up uses; the scalar form
// is the same sum one direction at a time.
float skyNormalisationFactor(int model, const Point3& sunDirection, float illuminance);
double sumSkyDistribution(int model, const Point3& sunDirection);
double sumSkyDistributionScalar(int model, const Point3& sunDirection);

}  // namespace LumoUtils
