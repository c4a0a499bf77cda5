/*
 * Checks the softbox texture from its plugin entry points down to single colour values. Most tests
 * go through one fixture, which owns a fresh map, sets parameters in its block and then updates
 * and evaluates the map at a chosen UV point. Expected colours are worked out by hand from the
 * default white base, so each test switches on just the effect it measures. The last test
 * evaluates one updated map from several threads and compares the results with a single-threaded
 * pass.
 */
#include "softbox.h"

#include <plugin_entry.h>

#include "gradient_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

// Gives the map a UV point chosen by the test, with no geometry behind it.
class UVContext : public ShadeContext {
  public:
    // The channel number is ignored, so each mapping channel reads the same point.
    Point3 UVW(int) override { return uvw; }
    Point3 uvw{0.5f, 0.5f, 0};
};

// GoogleTest builds a new fixture for each test, so parameters set in one do not reach the next.
class SoftboxTest : public ::testing::Test {
  protected:
    void TearDown() override { map->DeleteThis(); }
    IParamBlock2* pb() { return map->GetParamBlock(0); }
    // Update comes before the evaluation, as in a render, so a test can change a parameter between
    // two calls and see its effect in the second.
    AColor at(float u, float v, float w = 0) {
        Interval valid = FOREVER;
        map->Update(0, valid);
        sc.uvw = {u, v, w};
        return map->EvalColor(sc);
    }
    // Reads the noise value alone, without the frame colour that it would otherwise disturb.
    double noiseAt(float u, float v, float w) {
        Interval valid = FOREVER;
        map->Update(0, valid);
        return map->frameNoiseValue(u, v, w);
    }
    // The literal's type picks the overload: 1.0f sets a float parameter and 1 an integer or a
    // switch. A plain double such as 0.5 would be ambiguous and not compile.
    void set(ParamID id, float v) { pb()->SetValue(id, 0, v); }
    void set(ParamID id, int v) { pb()->SetValue(id, 0, v); }

    Softbox* map = new Softbox;
    UVContext sc;
};

TEST(SoftboxEntry, ProcessAttachRegistersTheGradientWindowClassAndOneClassIsExported) {
    EXPECT_TRUE(DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr));
    EXPECT_TRUE(CIWnd::FindFactory("GradientControl"));
    EXPECT_STREQ(LibDescription(), "LumoSoftbox plugin");
    EXPECT_EQ(LibVersion(), LumoUtils::kHostSdkVersion);
    ASSERT_EQ(LibNumberClasses(), 1);
    ClassDesc* cd = LibClassDesc(0);
    ASSERT_TRUE(cd);
    EXPECT_STREQ(cd->ClassName(), "LumoSoftbox");
    EXPECT_EQ(cd->ClassID(), SOFTBOX_CLASS_ID);
    EXPECT_EQ(cd->SuperClassID(), TEXMAP_CLASS_ID);
    EXPECT_STREQ(cd->InternalName(), "SoftBox");
    // One past the last class has to give null.
    EXPECT_EQ(LibClassDesc(1), nullptr);
}

TEST_F(SoftboxTest, BlockDefaultsAndGradientKnots) {
    ASSERT_TRUE(pb());
    // 8 base, 15 spot and 24 gradient parameters.
    EXPECT_EQ(pb()->NumParams(), 47);
    EXPECT_EQ(pb()->Count(sb_vertGradPos), 2);
    EXPECT_EQ(pb()->GetFloat(sb_radGradPos, 0, 1), 1.0f);
    EXPECT_EQ(pb()->GetPoint3(sb_horizGradCol, 0, 0).x, 0.0f);
    ASSERT_EQ(pb()->Count(sb_frameGradPos), 3);
    EXPECT_FLOAT_EQ(pb()->GetFloat(sb_frameGradPos, 0, 1), 0.85f);
    EXPECT_EQ(pb()->GetPoint3(sb_frameGradCol, 0, 2).y, 0.0f);
    EXPECT_EQ(pb()->GetInt(sb_frameNoiseLevels), 3);
    EXPECT_FLOAT_EQ(pb()->GetFloat(sb_spotsInnerRadius), 0.4f);
    MSTR name;
    map->GetClassName(name);
    EXPECT_EQ(name, "LumoSoftbox");
    EXPECT_EQ(map->SubAnimName(1), "Base");
    EXPECT_EQ(map->SubAnimName(2), "???");
}

TEST_F(SoftboxTest, DefaultsAreWhiteAndMapsOffIsTransparentBlack) {
    EXPECT_EQ(at(0.3f, 0.8f), AColor(1, 1, 1, 1));
    // The call to at() above has already updated the map, so it can be evaluated directly here.
    sc.doMaps = 0;
    EXPECT_EQ(map->EvalColor(sc), AColor(0, 0, 0, 0));
}

TEST_F(SoftboxTest, BaseTintMultiplierAndGamma) {
    pb()->SetValue(sb_baseColor, 0, Color(0.5f, 0.5f, 0.5f));
    set(sb_baseGamma, 2.2f);
    // The exponent is 1 / gamma: 0.5 to the power 1 / 2.2 is 0.72974.
    EXPECT_NEAR(at(0.5f, 0.5f).g, 0.72974f, 1e-5);

    set(sb_baseGamma, 1.0000005f);  // within 1e-6 of 1: no clamp, no power
    set(sb_baseMultiplier, -2.0f);
    // 0.5 * -2 = -1, kept negative.
    EXPECT_FLOAT_EQ(at(0.5f, 0.5f).r, -1.0f);

    set(sb_baseMultiplier, 1.0f);
    pb()->SetValue(sb_baseTint, 0, Color(1, 0, 0));
    set(sb_baseTintOn, 1);
    set(sb_baseTintStrength, 0.5f);
    // The tint multiplies, weighted by its strength: red stays at 0.5 * 1, green falls to 0.5 * (1
    // - 0.5) = 0.25.
    AColor c = at(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);

    set(sb_baseTexOn, 1);  // no texture in the slot: a black base
    EXPECT_EQ(at(0.5f, 0.5f), AColor(0, 0, 0, 1));
}

TEST_F(SoftboxTest, HotAndDarkSpots) {
    set(sb_spotsOn, 1);
    // The falloff runs on squared distance. At 0.45 from the centre, with radii 0.4 and 0.5, it is
    // (0.25 - 0.2025) / (0.25 - 0.16) = 0.527778, added to the white base.
    EXPECT_NEAR(at(0.95f, 0.5f).r, 1.527778f, 1e-5);
    EXPECT_FLOAT_EQ(at(0.5f, 0.5f).r, 2.0f);
    // The corner is about 0.707 from the centre, beyond the outer radius.
    EXPECT_FLOAT_EQ(at(0.0f, 0.0f).r, 1.0f);

    set(sb_spotsExponents, 0.0f);  // the whole annulus at full strength
    EXPECT_FLOAT_EQ(at(0.95f, 0.5f).r, 2.0f);

    set(sb_spotsInnerRadius, 0.5f);
    set(sb_spotsOuterRadius, 0.3f);  // inner past outer: a hard edge at the inner radius
    EXPECT_FLOAT_EQ(at(0.95f, 0.5f).r, 2.0f);
    // A distance of exactly 0.5 already counts as outside.
    EXPECT_FLOAT_EQ(at(1.0f, 0.5f).r, 1.0f);

    set(sb_spotsMode, 1);
    set(sb_spotsMultiplier, 100.0f);
    EXPECT_EQ(at(0.5f, 0.5f), AColor(0, 0, 0, 1)) << "a dark spot clamps at black";
}

TEST_F(SoftboxTest, TiledSpotsRepeatWithPeriodOne) {
    set(sb_spotsOn, 1);
    set(sb_spotsUTilingOn, 1);
    set(sb_spotsVTilingOn, 1);
    set(sb_spotsUTiling, 3.0f);
    // Offsets 0.3 and 1.3 differ by one whole period and must give the same colour; the tolerance
    // covers float rounding.
    for (float u : {0.1f, 0.42f, 0.77f}) {
        set(sb_spotsUOffset, 0.3f);
        const float a = at(u, 0.4f).r;
        set(sb_spotsUOffset, 1.3f);
        EXPECT_NEAR(at(u, 0.4f).r, a, 1e-5) << u;
    }
}

TEST_F(SoftboxTest, VignettesMultiplyAndFlip) {
    set(sb_vertGradOn, 1);
    // The default ramp goes from black at 0 to white at 1, so V = 0.25 gives 0.25, and flipping it
    // gives 0.75. U plays no part.
    EXPECT_NEAR(at(0.1f, 0.25f).r, 0.25f, 1e-5);
    set(sb_vertGradFlip, 1);
    EXPECT_NEAR(at(0.1f, 0.25f).r, 0.75f, 1e-5);
    set(sb_vertGradOn, 0);
    set(sb_horizGradOn, 1);
    EXPECT_NEAR(at(0.3f, 0.9f).r, 0.3f, 1e-5);
    set(sb_horizGradOn, 0);
    set(sb_radGradOn, 1);
    // The radial ramp reaches its end at distance 0.5, so 0.2 from the centre reads 0.2 / 0.5 =
    // 0.4.
    EXPECT_NEAR(at(0.5f, 0.7f).r, 0.4f, 1e-5);
    EXPECT_NEAR(at(0.5f, 0.5f).r, 0.0f, 1e-6);
}

TEST_F(SoftboxTest, FrameKeepsTheInsideAndFallsToBlackAtTheRim) {
    set(sb_frameGradOn, 1);
    EXPECT_FLOAT_EQ(at(0.5f, 0.5f).r, 1.0f);
    // Exactly on the middle knot at 0.85, where the frame is still white.
    EXPECT_FLOAT_EQ(at(0.5f + 0.85f / 2, 0.5f).g, 1.0f);
    // Here the frame position is 2 * 0.4625 = 0.925, halfway from the knot at 0.85 to the rim. A
    // straight blend would give 0.5, so 0.625 pins the curved one.
    EXPECT_NEAR(at(0.9625f, 0.5f).r, 0.625f, 1e-5);
    EXPECT_NEAR(at(0.5f, 0.0375f).r, 0.625f, 1e-5);
    EXPECT_NEAR(at(1.0f, 0.5f).b, 0.0f, 1e-6);
    pb()->SetValue(sb_frameTint, 0, Color(0, 0, 1));
    set(sb_frameTintOn, 1);
    set(sb_frameTintStrength, 1.0f);
    // The tint reaches the inside of the frame too, not just its rim.
    EXPECT_EQ(at(0.5f, 0.5f), AColor(0, 0, 1, 1));
}

TEST_F(SoftboxTest, EmptiedOrUnevenTablesNeverReadPastTheirEnd) {
    set(sb_frameGradOn, 1);
    pb()->SetCount(sb_frameGradPos, 0);
    EXPECT_EQ(at(0.99f, 0.5f), AColor(1, 1, 1, 1)) << "no knots: no vignette";
    set(sb_vertGradOn, 1);
    pb()->SetCount(sb_vertGradCol, 1);  // positions 0, 1 but one colour
    EXPECT_EQ(at(0.5f, 0.9f), AColor(0, 0, 0, 1)) << "the one knot both tables hold";
}

TEST_F(SoftboxTest, FrameNoiseAmountThresholdAndPhaseSlices) {
    set(sb_frameNoiseSize, 3.7f);
    set(sb_frameNoiseAmount, 0.001f);
    // The threshold itself still counts as no noise; only an amount above 0.001 gives some.
    EXPECT_EQ(noiseAt(0.31f, 0.52f, 0.1f), 0.0);
    set(sb_frameNoiseAmount, 0.0011f);
    EXPECT_NE(noiseAt(0.31f, 0.52f, 0.1f), 0.0);

    set(sb_frameNoiseAmount, 1.0f);
    set(sb_frameNoisePhase, 2.0f);
    const double two = noiseAt(0.31f, 0.52f, 0.1f);
    set(sb_frameNoisePhase, 3.0f);
    const double three = noiseAt(0.31f, 0.52f, 0.1f);
    set(sb_frameNoisePhase, 2.5f);
    // Noise is taken at whole phases and blended linearly between them, so phase 2.5 is the mean
    // of 2 and 3.
    EXPECT_NEAR(noiseAt(0.31f, 0.52f, 0.1f), (two + three) / 2, 1e-9);
    EXPECT_NE(two, three);
}

TEST_F(SoftboxTest, FrameNoiseScalesWithSizeAndOneFractalLevelIsPlainNoise) {
    set(sb_frameNoiseAmount, 0.5f);
    set(sb_frameNoiseSize, 2.0f);
    const double big = noiseAt(0.31f, 0.52f, 0.1f);
    set(sb_frameNoiseSize, 1.0f);
    // Coordinates are divided by the size, so half the point at size 1 equals the full point at
    // size 2. Halving a float is exact, which allows the strict comparison.
    EXPECT_DOUBLE_EQ(noiseAt(0.31f / 2, 0.52f / 2, 0.1f / 2), big);

    set(sb_frameNoiseSize, 3.7f);
    set(sb_frameNoisePhase, 1.25f);
    const double plain = noiseAt(0.2f, 0.7f, 0.3f);
    set(sb_frameNoiseFractal, 1);
    set(sb_frameNoiseLevels, 1);
    EXPECT_NE(plain, 0.0);
    EXPECT_NEAR(noiseAt(0.2f, 0.7f, 0.3f), plain, 1e-12);
    set(sb_frameNoiseLevels, 10);
    EXPECT_NE(noiseAt(0.2f, 0.7f, 0.3f), plain);
}

TEST_F(SoftboxTest, ExtremeNoiseSettingsStayFinite) {
    set(sb_frameGradOn, 1);
    set(sb_frameNoiseAmount, 1.0f);
    set(sb_frameNoiseFractal, 1);
    set(sb_frameNoiseLevels, 10);
    set(sb_frameNoiseSize, 0.001f);
    set(sb_frameNoisePhase, 1000.0f);
    // At size 0.001 the U of 0.77 becomes a noise coordinate of about 770.
    AColor c = at(0.77f, 0.12f, 0.5f);
    EXPECT_TRUE(std::isfinite(c.r));
    EXPECT_GE(c.r, 0.0f);
    EXPECT_LE(c.r, 1.0f);
}

TEST_F(SoftboxTest, RenderThreadsEvaluatingAtOnceAgreeWithOneThread) {
    for (ParamID on :
         {sb_spotsOn, sb_vertGradOn, sb_radGradOn, sb_frameGradOn, sb_frameNoiseFractal})
        set(on, 1);
    set(sb_frameNoiseAmount, 0.3f);
    set(sb_frameNoiseSize, 5.0f);
    set(sb_frameNoisePhase, 0.5f);
    Interval valid = FOREVER;
    // One update before the threads start. They must not go through at(), which updates the map
    // and writes the fixture's shared context.
    map->Update(0, valid);
    constexpr int kPoints = 2000, kThreads = 8;
    auto evaluate = [this](int i) {
        UVContext local;
        // A 50 by 40 grid over the unit square; i / 50 is an integer division that gives the row,
        // 0 to 39.
        local.uvw = {(i % 50) / 49.0f, (i / 50) / 39.0f, 0.1f};
        return map->EvalColor(local);
    };
    std::vector<AColor> expected(kPoints);
    for (int i = 0; i < kPoints; ++i)
        expected[i] = evaluate(i);
    // Sized in advance, and each thread writes only its own row, so no lock is needed.
    std::vector<std::vector<AColor>> got(kThreads, std::vector<AColor>(kPoints));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread starts 97 points after the one before, so they work on different points
            // at the same moment.
            for (int i = 0; i < kPoints; ++i)
                got[t][i] = evaluate((i + t * 97) % kPoints);
        });
    for (std::thread& th : threads)
        th.join();
    // Undoes the same shift and asks for exact equality, since the same input must give the same
    // colour on each thread.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPoints; ++i)
            ASSERT_EQ(got[t][i], expected[(i + t * 97) % kPoints]) << t << " " << i;
}

}  // namespace
