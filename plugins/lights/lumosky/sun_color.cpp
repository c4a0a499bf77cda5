// The sun's colour after its light crossed the atmosphere: the extraterrestrial spectrum,
// binned to 4 nm over the visible range, attenuated by Rayleigh scattering, aerosols, ozone,
// mixed gases and water vapour along the air mass of the sun's zenith angle.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "solar_spectrum_table.h"
#include "spectrum.h"
#include "sun_sky.h"

namespace LumoUtils {
namespace {

// Tables of these must be in strictly ascending lambda, because absorptionAt scans forward and
// divides by the distance between neighbours.
struct Absorption {
    float lambda, k;
};

// clang-format off
constexpr Absorption ozoneAbsorptionTable[] = {
    {300, 10.0f}, {305, 4.8f}, {310, 2.7f}, {315, 1.35f}, {320, 0.8f}, {325, 0.38f}, {330, 0.16f},
    {335, 0.075f}, {340, 0.04f}, {345, 0.019f}, {350, 0.007f}, {355, 0.0f}, {445, 0.003f},
    {450, 0.003f}, {455, 0.004f}, {460, 0.006f}, {465, 0.008f}, {470, 0.009f}, {475, 0.012f},
    {480, 0.014f}, {485, 0.017f}, {490, 0.021f}, {495, 0.025f}, {500, 0.03f}, {505, 0.035f},
    {510, 0.04f}, {515, 0.045f}, {520, 0.048f}, {525, 0.057f}, {530, 0.063f}, {535, 0.07f},
    {540, 0.075f}, {545, 0.08f}, {550, 0.085f}, {555, 0.095f}, {560, 0.103f}, {565, 0.11f},
    {570, 0.12f}, {575, 0.122f}, {580, 0.12f}, {585, 0.118f}, {590, 0.115f}, {595, 0.12f},
    {600, 0.125f}, {605, 0.13f}, {610, 0.12f}, {620, 0.105f}, {630, 0.09f}, {640, 0.079f},
    {650, 0.067f}, {660, 0.057f}, {670, 0.048f}, {680, 0.036f}, {690, 0.028f}, {700, 0.023f},
    {710, 0.018f}, {720, 0.014f}, {730, 0.011f}, {740, 0.01f}, {750, 0.009f}, {760, 0.007f},
    {770, 0.004f}, {780, 0.0f}, {790, 0.0f}};
constexpr Absorption mixedGasAbsorptionTable[] = {{759, 0.0f}, {760, 3.0f}, {770, 0.21f}, {771, 0.0f}};
constexpr Absorption waterVapourAbsorptionTable[] = {
    {689, 0.0f}, {690, 0.016f}, {700, 0.024f}, {710, 0.0125f}, {720, 1.0f}, {730, 0.87f},
    {740, 0.061f}, {750, 0.001f}, {760, 0.00001f}, {770, 0.00001f}, {780, 0.0006f},
    {790, 0.0175f}, {800, 0.036f}};
// clang-format on
static_assert(std::size(ozoneAbsorptionTable) == 64);

// The coefficient at lambda on the first segment whose end is not below it; 0 outside the
// table's span.
template <std::size_t N>
float absorptionAt(const Absorption (&table)[N], float lambda) {
    if (lambda < table[0].lambda || lambda >= table[N - 1].lambda)
        return 0.0f;
    std::size_t k = 0;
    // The bound on k keeps table[k + 1] inside the table. For ozone at 502 nm the scan stops on
    // the segment from 500 to 505, where f = 0.4 gives 0.03 + 0.4 * 0.005 = 0.032.
    while (k + 2 < N && table[k + 1].lambda < lambda)
        ++k;
    float f = (lambda - table[k].lambda) / (table[k + 1].lambda - table[k].lambda);
    return table[k].k + f * (table[k + 1].k - table[k].k);
}

constexpr int kBins = 114;
constexpr double kBinStart = 350.0;
constexpr double kBinSpan = 456.0;  // nm: 114 bins of 4 nm

}  // namespace

// Bins the solar table, multiplies each bin by five transmittances, and converts the result to XYZ
// and RGB. The legacy branch scales against an equal-energy white, the other to an illuminance.
// Both outputs stay zero when the sun is too low or no usable colour is left.
SunColors computeSunColor(float thetaS, float turbidity, float ozone, double sunRadiusKm,
                          float waterVapour, bool legacy) {
    SunColors out{};
    // About 89.91 degrees. Stopping here also keeps the base of the power in the air mass
    // positive, as it reaches zero at 93.885 degrees.
    if (thetaS > 1.5692255f)
        return out;

    double bins[kBins] = {};
    // 114 / 456 = 0.25 turns a bin's sum into a value per nm; the legacy scale is 456 times
    // larger.
    const double perBin = legacy ? double(kBins) : double(kBins) / kBinSpan;
    for (const SolarSample& s : solarSpectrumTable) {
        double lambda = 1e7 / double(s.wavenumber);
        // Rounding down before the range test matters: a cast alone would pull wavelengths just
        // below 350 nm into bin 0. At 20000 cm^-1 lambda is 500 nm and k = floor(37.5) = 37.
        double k = std::floor((lambda - kBinStart) * double(kBins) / kBinSpan);
        if (k >= 0 && k < kBins)
            bins[int(k)] += double(s.irradiance) / 0.05 * perBin;
    }
    float binValues[kBins];
    for (int i = 0; i < kBins; ++i)
        binValues[i] = float(bins[i]);
    // Keeps a pointer to binValues, so the array must outlive it.
    const RegularSpectrum extraterrestrial(350.0f, 806.0f, kBins, binValues);

    const float degrees = thetaS * 180.0f / std::numbers::pi_v<float>;
    // Relative air mass: close to 1 with the sun overhead, about 1.99 at 60 degrees.
    const float m = 1.0f / (std::cos(thetaS) + 0.15f * std::pow(93.885f - degrees, -1.253f));
    // Turbidity 3 gives about 0.092. Below roughly 0.995 beta turns negative and the aerosol
    // factor would brighten the light, so turbidity has to stay above that.
    const float beta = 0.04608366f * turbidity - 0.04586026f;
    float attenuated[kBins];
    for (int i = 0; i < kBins; ++i) {
        float lambda = 350.0f + 4.0f * float(i);
        float mu = lambda / 1000.0f;
        float tauR = std::exp(-0.008735f * m * std::pow(mu, -4.08f));
        float tauA = std::exp(-beta * m * std::pow(mu, -1.3f));
        float tauO = std::exp(-absorptionAt(ozoneAbsorptionTable, lambda) * ozone * m);
        float kg = absorptionAt(mixedGasAbsorptionTable, lambda);
        float tauG = std::exp(-1.41f * kg * m / std::pow(1.0f + 118.93f * kg * m, 0.45f));
        float kw = absorptionAt(waterVapourAbsorptionTable, lambda);
        float tauW = std::exp(-0.2385f * kw * waterVapour * m /
                              std::pow(1.0f + 20.07f * kw * waterVapour * m, 0.45f));
        attenuated[i] = tauR * tauA * tauO * tauG * tauW * extraterrestrial.value(lambda);
    }
    Point3 xyz = spectrumToXYZ(RegularSpectrum(350.0f, 806.0f, kBins, attenuated));

    // A size multiplier past the distance over the radius would ask for a disc wider than a
    // hemisphere: it is held at a hemisphere.
    double sinAlpha = std::min(1.0, sunRadiusKm / kSunDistanceKm);
    // One minus the cosine of the disc's angular radius, which is its solid angle over 2 pi; 1
    // stands for the full hemisphere.
    double omega = 1.0 - std::sqrt(1.0 - sinAlpha * sinAlpha);
    const float pi = std::numbers::pi_v<float>;
    if (legacy) {
        xyz = xyz / 5.0f;
        // The two divisions by 5 cancel, leaving XYZ relative to the Y of a flat spectrum of ones.
        xyz = xyz / (equalEnergyWhiteXYZ().y / 5.0f);
        Color rgb(transformXYZToCieRGB(xyz));
        out.irradiance = rgb / pi;
        // A zero or tiny radius leaves the disc black instead of dividing by almost nothing; the
        // irradiance is kept.
        if (pi * omega >= 1e-12)
            out.disc = rgb / float(pi * omega);
        return out;
    }
    // Written as a negation so that a NaN is turned away too.
    if (!(xyz.y > 0.0f))
        return out;
    Color rgb(transformXYZToCieRGB({xyz.x / xyz.y, 1.0f, xyz.z / xyz.y}));
    rgb = {std::max(rgb.r, 0.0f), std::max(rgb.g, 0.0f), std::max(rgb.b, 0.0f)};
    float mean = (rgb.r + rgb.g + rgb.b) / 3.0f;
    if (!(mean > 0.0f))
        return out;
    // Computed after negative channels are cut to zero, so the mean of rgb * s is 683 times Y
    // whatever was cut.
    float s = 683.0f * xyz.y / mean;
    out.irradiance = rgb * s / (2.0f * pi);
    // The irradiance already carries the 1 / (2 pi), so dividing by omega spreads the light over
    // the disc's whole solid angle: a smaller disc is brighter for the same irradiance.
    if (omega >= 1e-12)
        out.disc = out.irradiance / float(omega);
    return out;
}

}  // namespace LumoUtils
