/*
 * Checks the sun and sky model through its public calls: a parameter record is turned into a
 * context, and the sky radiance and the sun's colours are then read from that context. Expected
 * values come from fixed reference numbers, from formulas evaluated here in double precision, or
 * from comparing two contexts whose records differ in a few fields. The solar spectrum table, the
 * spectrum interpolation, the sun's frame and the per-thread sampler pools are checked on their
 * own. Contexts are held by a small owner that releases them when a test ends, also when an
 * assertion leaves it early.
 */
#include "sun_sky.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "color_space.h"
#include "solar_spectrum_table.h"
#include "spectrum.h"
#include "sun_sampler_pools.h"

namespace LumoUtils {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// An owner's context, released at the end of the test as the owners' destructors do.
struct Owned {
    SunSkyContext* ctx = nullptr;
    ~Owned() { releaseSunSkyContext(ctx); }
    // A second call passes the same pointer back in, so the context is refilled instead of a new
    // one being held; tests that change a record half way depend on this.
    SunSkyContext* setUp(const SunSkyParams& p, int threads = 0) {
        updateSunSkyContext(ctx, p, threads);
        return ctx;
    }
};

// The direction is normalized here, so tests may pass any vector that is not zero. With the
// default s of 0 the sun's disc adds nothing.
Color sky(const SunSkyContext* ctx, Point3 v, float s = 0, int noDisc = 0) {
    Color c;
    return evalSkyRadiance(ctx, c, v.Normalize(), s, noDisc);
}

float mean(const Color& c) {
    return (c.r + c.g + c.b) / 3.0f;
}

TEST(SolarSpectrumTable, CoversTheWavenumbersWithTheSolarConstant) {
    double sum = 0;
    int visible = 0;
    for (int i = 0; i < kSolarSpectrumSize; ++i) {
        // The table is indexed by arithmetic, not searched, so an entry out of step would shift
        // the later lookups: entry 597 must be 60 + 20 * 597 = 12000.
        ASSERT_EQ(solarSpectrumTable[i].wavenumber, 60 + 20 * i);
        ASSERT_GE(solarSpectrumTable[i].irradiance, 0.0f);
        sum += solarSpectrumTable[i].irradiance;
        // 1e7 divided by a wavenumber in 1/cm is a wavelength in nanometres. The range keeps the
        // entries from 12420 (805.2 nm) to 28560 (350.1 nm), and (28560 - 12420) / 20 + 1 = 808.
        double lambda = 1e7 / solarSpectrumTable[i].wavenumber;
        visible += lambda >= 350 && lambda < 806;
    }
    // The entries lie 20 apart, so the sum times 20 is the integral over the spectrum.
    EXPECT_NEAR(sum * 20, 1366.9, 0.05);
    EXPECT_EQ(visible, 808);
    // Away from absorption lines the bins follow the known spectrum within 2%.
    const struct {
        int wavenumber;
        double value;
    } rows[] = {
        {12400, 0.07375}, {14000, 0.0711}, {18000, 0.0578}, {20000, 0.04768}, {25000, 0.02647}};
    // The index undoes the table's spacing: 12400 gives (12400 - 60) / 20 = 617.
    for (const auto& r : rows)
        EXPECT_NEAR(solarSpectrumTable[(r.wavenumber - 60) / 20].irradiance / r.value, 1.0, 0.02)
            << r.wavenumber;
}

TEST(RegularSpectrum, InterpolatesInsideAndIsZeroOutside) {
    const float v[3] = {1, 3, 5};
    RegularSpectrum s(100, 200, 3, v);
    // Three values over 100 to 200 put the knots 50 apart, so 125 lies half way from 1 to 3 and
    // 175 half way from 3 to 5. The upper end is excluded: 200 itself already reads 0.
    EXPECT_FLOAT_EQ(s.value(100), 1);
    EXPECT_FLOAT_EQ(s.value(125), 2);
    EXPECT_FLOAT_EQ(s.value(175), 4);
    EXPECT_EQ(s.value(99.9f), 0);
    EXPECT_EQ(s.value(200), 0);
    // Equal-energy white is grey in CIE RGB, the space the model's colours are in.
    Point3 rgb = transformXYZToCieRGB(equalEnergyWhiteXYZ());
    EXPECT_NEAR(rgb.x / rgb.y, 1.0, 0.03);
    EXPECT_NEAR(rgb.z / rgb.y, 1.0, 0.03);
}

TEST(SunSkyModel, DefaultRecordGivesThePreethamZenith) {
    Owned o;
    const SunSkyContext* ctx = o.setUp(SunSkyParams());
    // 0.955317 is acos(1 / sqrt(3)), the angle from the zenith of a sun along (1, 1, 1).
    EXPECT_NEAR(ctx->thetaS, 0.955317f, 1e-5f);
    EXPECT_NEAR(ctx->zenithY, 5840.10f, 0.05f);
    EXPECT_NEAR(ctx->zenithX, 0.244026f, 1e-6f);
    EXPECT_NEAR(ctx->zenithYChroma, 0.250642f, 1e-6f);
    Color zenith = sky(ctx, {0, 0, 1});
    // The three channels average to the zenith luminance above: (2242 + 5388.3 + 9890) / 3 =
    // 5840.1. A change to the colour conversion that loses this scaling shows up here.
    EXPECT_NEAR(zenith.r, 2242.0f, 0.5f);
    EXPECT_NEAR(zenith.g, 5388.3f, 0.5f);
    EXPECT_NEAR(zenith.b, 9890.0f, 1.0f);
    // The sky brightens towards the sun and towards the horizon away from it.
    EXPECT_GT(mean(sky(ctx, {1, 1, 1.3f})), mean(sky(ctx, {-1, -1, 1.3f})));
    Color disc, irradiance;
    getSunColor(ctx, disc, 0);
    getSunColor(ctx, irradiance, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(irradiance[i], 0.0f);
        EXPECT_TRUE(std::isfinite(disc[i]));
    }
    EXPECT_GT(disc.r, irradiance.r * 1000);  // radiance of a disc 1/4 degree across
    EXPECT_GT(irradiance.r, irradiance.b);   // low sun: reddened
}

// The clear skies' luminance and chromaticity straight from the Perez formula, in double
// precision, against the lookups through the set-up's tables: over the whole upper
// hemisphere, the sun's neighbourhood and the horizon included.
TEST(SunSkyModel, TabulatedLookupsMatchThePerezFormula) {
    // The A and B terms shape the sky by height above the horizon, the C, D and E terms by the
    // angle g from the sun.
    auto perez = [](const PerezCoefficients& k, double cosT, double g) {
        return k.scale * (1 + k.A * std::exp(k.B / cosT)) *
               (1 + k.C * std::exp(k.D * g) + k.E * std::cos(g) * std::cos(g));
    };
    for (int model : {kSkyPreetham, kSkyCIEClear}) {
        SCOPED_TRACE(model);
        SunSkyParams p;
        p.skyModel = model;
        p.sunDirection = Point3(0.2f, -0.4f, 0.5f).Normalize();
        Owned o;
        const SunSkyContext* ctx = o.setUp(p);
        double worst = 0;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j <= 40; ++j) {
                // The lowest row has z = 0.0005, under the 0.001 that the cosine is clamped to, so
                // the clamped horizon is compared as well.
                const double phi = 2 * std::numbers::pi * i / 40, z = 0.0005 + j / 40.0 * 0.9995;
                const double r = std::sqrt(1 - z * z);
                Point3 v(float(r * std::cos(phi)), float(r * std::sin(phi)), float(z));
                v = v.Normalize();
                // Without the lower bound exp(B / cosT) would blow up or vanish as the view nears
                // the horizon.
                const double cosT = std::clamp(double(v.z), 0.001, 1.0);
                const double g =
                    std::acos(std::clamp(double(DotProd(v, p.sunDirection)), -1.0, 1.0));
                const double x = perez(ctx->perezX, cosT, g), y = perez(ctx->perezYChroma, cosT, g);
                // Only the luminance differs between the two models; the chromaticities x and y
                // come from Perez coefficients in both.
                const double Y =
                    model == kSkyPreetham
                        ? perez(ctx->perezY, cosT, g)
                        : (1 - std::exp(-0.32 / cosT)) *
                              (0.4945 * std::cos(g) * std::cos(g) + 1 + 10.98 * std::exp(-3 * g)) *
                              ctx->skyNormalisation;
                // The same chromaticity to colour, scaled to a mean of Y.
                const auto& m = xyzToCieRGB.m;
                // The third chromaticity follows from the other two, as the three add up to 1. The
                // colour is then a row vector times the matrix, hence m[row][c].
                const double zc = 1 - x - y;
                double rgb[3], sum = 0;
                for (int c = 0; c < 3; ++c)
                    sum += rgb[c] = x * m[0][c] + y * m[1][c] + zc * m[2][c];
                const Color got = sky(ctx, v);
                for (int c = 0; c < 3; ++c) {
                    // Multiplying by 3 * Y / sum makes the mean of the channels Y: for a sum of
                    // 1.5 and Y = 10 the factor is 20, the channels then total 30 and average 10.
                    const double want = std::max(0.0, rgb[c] * 3 * Y / sum) * p.unitScale;
                    // The error is relative, so dim channels weigh as much as bright ones.
                    worst = std::max(worst, std::abs(got[c] - want) / want);
                }
            }
        EXPECT_LT(worst, 5e-5);
    }
}

TEST(SunSkyModel, DiscShowsWithTheRayValueOnlyInsideTheCone) {
    Owned o;
    SunSkyParams p;
    const SunSkyContext* ctx = o.setUp(p);
    // The sine of the disc's angular radius is the sun's radius over its distance, about 0.00466,
    // which gives a cosine near 0.999989.
    EXPECT_FLOAT_EQ(getCosSunRadius(ctx),
                    float(std::sqrt(1.0 - std::pow(695000.0 / 149140000.0, 2))));
    Point3 sun = p.sunDirection;
    Color disc;
    getSunColor(ctx, disc, 0);
    Color plain = sky(ctx, sun, 0);
    // At s = 1e12 the disc appears at its full radiance, added on top of the sky; the last
    // argument of the next call takes it away again.
    Color full = sky(ctx, sun, 1e12f);
    Color hidden = sky(ctx, sun, 1e12f, 1);
    EXPECT_EQ(hidden, plain);
    EXPECT_NEAR(full.g - plain.g, disc.g, disc.g * 1e-4f);
    // Just outside the cone nothing of the disc is seen, however large s.
    Point3 outside = (sun + Point3(0, 0, 0.02f)).Normalize();
    // Lifting the direction by 0.02 turns it by about 0.016 radians, more than three times the
    // cone's 0.0047, so the view is clear of the disc.
    EXPECT_EQ(sky(ctx, outside, 1e12f), sky(ctx, outside, 0));
    p.invisible = 1;
    // The colours read earlier are copies, so they can still be compared after the context has
    // been refilled.
    ctx = o.setUp(p);
    EXPECT_EQ(sky(ctx, sun, 1e12f), plain);
}

TEST(SunSkyModel, ViewBelowTheHorizonReadsTheHorizon) {
    Owned o;
    const SunSkyContext* ctx = o.setUp(SunSkyParams());
    Color below = sky(ctx, {-1, 0.2f, -0.5f});
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(below[i]));
        EXPECT_GT(below[i], 0.0f);
    }
}

TEST(SunSkyModel, CIESkiesFollowTheHorizontalIlluminance) {
    Owned o;
    SunSkyParams p;
    p.skyModel = kSkyCIEOvercast;
    const SunSkyContext* ctx = o.setUp(p);
    // Over the hemisphere the shape 1 + 2 sin(h) integrates to 7 * pi / 3, about 7.33, and 3411.42
    // * 7.33 is close to the 25000 of horizontal illuminance asked for.
    EXPECT_NEAR(ctx->skyNormalisation, 3411.42f, 0.05f);
    Color zenith = sky(ctx, {0, 0, 1});
    // Overcast: grey, brightest at the zenith, the same at every azimuth whatever the sun.
    EXPECT_NEAR(mean(zenith), 3 * 3411.42f, 1.0f);
    // This view and the (0, 1, 1) used below are both 45 degrees high but a quarter turn apart, so
    // equal results rule out any effect of azimuth.
    Color side = sky(ctx, {1, 0, 1});
    EXPECT_GT(mean(zenith), mean(side));
    SunSkyParams q = p;
    q.sunDirection = Point3(0, -1, 0.2f).Normalize();
    Owned o2;
    Color otherSun = sky(o2.setUp(q), {0, 1, 1});
    EXPECT_NEAR(otherSun.g, side.g, side.g * 1e-5f);

    for (int model : {kSkyCIEClear, kSkyCIEOvercast}) {
        SunSkyParams base;
        base.skyModel = model;
        SunSkyParams doubled = base;
        doubled.horizontalIlluminance *= 2;
        // A factor that must not show: the result has to be exactly doubled by the illuminance,
        // not multiplied by 14.
        doubled.intensityMultiplier = 7;
        Owned a, b;
        Color x = sky(a.setUp(base), {0.3f, 0.5f, 0.4f});
        Color y = sky(b.setUp(doubled), {0.3f, 0.5f, 0.4f});
        EXPECT_NEAR(y.g, 2 * x.g, x.g * 1e-5f) << model;
    }
}

TEST(SunSkyModel, OvercastSkyGivesItsHorizontalIlluminance) {
    Owned o;
    SunSkyParams p;
    p.skyModel = kSkyCIEOvercast;
    const SunSkyContext* ctx = o.setUp(p);
    // Radiance × cos over the upper hemisphere, on a grid finer than the model's own.
    const int n = 400;
    double e = 0;
    for (int i = 0; i < n; ++i) {
        double h = (i + 0.5) * (kPi / 2) / n;
        // One vertical slice is enough because the overcast sky is the same at every azimuth; the
        // factor 2 * pi below stands for the full turn. The cosine narrows the rings towards the
        // zenith and the sine projects onto the ground.
        Color c = sky(ctx, {float(std::cos(h)), 0, float(std::sin(h))});
        e += mean(c) * std::sin(h) * std::cos(h) * (kPi / 2) / n * 2 * kPi;
    }
    EXPECT_NEAR(e / 25000.0, 1.0, 0.02);
}

TEST(SunSkyModel, FourWideNormalisationSumsAsTheScalarLoop) {
    // A slanted sun, one at the zenith, one exactly on the horizon and one low down, so that both
    // sums meet the extreme angles.
    const Point3 suns[] = {{0.5773503f, 0.5773503f, 0.5773503f},
                           {0, 0, 1},
                           {1, 0, 0},
                           Point3(-0.3f, 0.8f, 0.1f).Normalize()};
    for (const Point3& sun : suns) {
        double wide = sumSkyDistribution(kSkyCIEClear, sun);
        EXPECT_NEAR(wide / sumSkyDistributionScalar(kSkyCIEClear, sun), 1.0, 1e-5);
    }
    EXPECT_NEAR(sumSkyDistribution(kSkyCIEOvercast, suns[0]) /
                    sumSkyDistributionScalar(kSkyCIEOvercast, suns[0]),
                1.0, 1e-6);
    // The Preetham sky takes its level from the zenith luminance and has no normalisation: the
    // factor is 0 whatever the illuminance.
    EXPECT_EQ(skyNormalisationFactor(kSkyPreetham, suns[0], 25000), 0.0f);
}

TEST(SunSkyModel, SunColoursVanishPastTheHorizonLimit) {
    struct Case {
        float zenithDegrees;
        // The limit lies between 89.9 and 89.92 degrees, that is between sun heights with a sine
        // of 0.00175 and 0.00140. Both colours must turn black together.
        bool black;
    } cases[] = {{89.0f, false}, {89.9f, false}, {89.92f, true}, {95.0f, true}};
    for (const Case& c : cases) {
        SunSkyParams p;
        float t = c.zenithDegrees * kPi / 180.0f;
        p.sunDirection = Point3(std::sin(t), 0, std::cos(t));
        Owned o;
        const SunSkyContext* ctx = o.setUp(p);
        Color disc, irr;
        getSunColor(ctx, disc, 0);
        getSunColor(ctx, irr, 1);
        EXPECT_EQ(irr == Color(), c.black) << c.zenithDegrees;
        EXPECT_EQ(disc == Color(), c.black) << c.zenithDegrees;
        Color v = sky(ctx, {0, 0, 1});  // the sky still evaluates
        EXPECT_TRUE(std::isfinite(v.r)) << c.zenithDegrees;
    }
}

TEST(SunSkyModel, MultipliersScaleTheSunAndThePreethamSky) {
    SunSkyParams p;
    Owned a;
    const SunSkyContext* base = a.setUp(p);
    p.intensityMultiplier = 2;
    p.unitScale = 3;
    p.filterColor = Color(1, 0.5f, 0);
    Owned b;
    const SunSkyContext* scaled = b.setUp(p);
    // The multiplier 2 and the unit scale 3 give 6; the filter then halves green to 3 and removes
    // blue.
    EXPECT_NEAR(scaled->irradianceColor.r, 6 * base->irradianceColor.r,
                1e-3f * base->irradianceColor.r);
    EXPECT_NEAR(scaled->irradianceColor.g, 3 * base->irradianceColor.g,
                1e-3f * base->irradianceColor.g);
    EXPECT_EQ(scaled->irradianceColor.b, 0.0f);
    // Green grows by the full 6 here although the filter halves it for the sun: the filter colour
    // does not tint the sky.
    EXPECT_NEAR(sky(scaled, {0, 0, 1}).g, 6 * sky(base, {0, 0, 1}).g, 1.0f);
}

TEST(SunSkyModel, HugeSunHoldsAtAHemisphereAndTinySunHasNoDisc) {
    // The sine of the disc's radius is 0.00466 times the size: 214 gives 0.997, still a real
    // angle, while 215 gives 1.002, where the cosine would be the root of a negative number unless
    // it is held.
    for (float size : {214.0f, 215.0f, 1e9f}) {
        SunSkyParams p;
        p.sizeMultiplier = size;
        Owned o;
        const SunSkyContext* ctx = o.setUp(p);
        Color disc;
        getSunColor(ctx, disc, 0);
        EXPECT_TRUE(std::isfinite(ctx->cosSunRadius) && std::isfinite(disc.r)) << size;
        Color c = sky(ctx, {0, 0, 1}, 1e12f);
        EXPECT_TRUE(std::isfinite(c.r)) << size;
    }
    SunSkyParams p;
    // With no size there is no disc to see, but the irradiance must stay, as it does not depend on
    // how large the sun looks.
    p.sizeMultiplier = 0;
    Owned o;
    const SunSkyContext* ctx = o.setUp(p);
    Color disc, irr;
    getSunColor(ctx, disc, 0);
    getSunColor(ctx, irr, 1);
    EXPECT_EQ(disc, Color());
    EXPECT_GT(irr.g, 0.0f);
    EXPECT_EQ(sky(ctx, p.sunDirection, 1e12f), sky(ctx, p.sunDirection, 0));
}

TEST(SunSkyModel, LegacyUnitsScaleTheZenithLuminance) {
    SunSkyParams p;
    p.legacyUnits = 1;
    Owned o;
    const SunSkyContext* ctx = o.setUp(p);
    // A tenth of the 5840.10 that the same sun gives without the legacy switch.
    EXPECT_NEAR(ctx->zenithY, 584.010f, 0.01f);
    Color c = sky(ctx, {0.2f, 0.1f, 1});
    Color irr;
    getSunColor(ctx, irr, 1);
    EXPECT_GT(c.g, 0.0f);
    EXPECT_GT(irr.g, 0.0f);
}

TEST(SunSkyModel, FrameIsOrthonormalForEveryDirection) {
    // The second direction is the axis the Fast SSS sampler crosses with its normal; a frame built
    // from that axis alone would collapse here, because the cross product of parallel vectors is
    // zero.
    const Point3 dirs[] = {{0, 0, 1},
                           Point3(0.643782f, 0.98432f, 0.324632f).Normalize(),
                           {1, 0, 0},
                           Point3(-1, 2, -3).Normalize()};
    for (const Point3& d : dirs) {
        SunFrame f = makeSunFrame(d, {1, 2, 3});
        EXPECT_NEAR(f.u.Length(), 1, 1e-6f);
        EXPECT_NEAR(f.v.Length(), 1, 1e-6f);
        EXPECT_NEAR(DotProd(f.u, d), 0, 1e-6f);
        EXPECT_NEAR(DotProd(f.v, d), 0, 1e-6f);
        EXPECT_NEAR(DotProd(f.u, f.v), 0, 1e-6f);
        // The point lies 2 along u and 5 along the sun's direction from the frame's origin (1, 2,
        // 3), so its local coordinates must be (2, 0, 5).
        Point3 local = f.toFrame(Point3(1, 2, 3) + f.u * 2 + d * 5);
        EXPECT_NEAR(local.x, 2, 1e-5f);
        EXPECT_NEAR(local.y, 0, 1e-5f);
        EXPECT_NEAR(local.z, 5, 1e-5f);
    }
}

TEST(SunSkyModel, SetUpMakesOneEmptyPoolPerThread) {
    Owned o;
    SunSkyContext* ctx = o.setUp(SunSkyParams(), 4);
    EXPECT_EQ(ctx->poolCount, 4);
    ASSERT_NE(ctx->pools, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sunSamplersInUse(ctx->pools, i), 0);
    // A sampler goes back to the pool of the thread it was taken from; the count must return to 0.
    SunLightSampler* s = takeSunSampler(ctx->pools, 2);
    EXPECT_EQ(sunSamplersInUse(ctx->pools, 2), 1);
    giveBackSunSampler(ctx->pools, 2, s);
    EXPECT_EQ(sunSamplersInUse(ctx->pools, 2), 0);
    // Setting up for no threads frees the pools. The checks read through the earlier pointer,
    // which holds because the context is refilled in place.
    o.setUp(SunSkyParams(), 0);
    EXPECT_EQ(ctx->poolCount, 0);
    EXPECT_EQ(ctx->pools, nullptr);
}

}  // namespace
}  // namespace LumoUtils
