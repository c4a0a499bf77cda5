/*
 * Pins down the softbox noise: its fixed tables, its zeros and range, its period, and the octave
 * sum's relation to single samples. The literal rows repeat the stored ones on purpose, so a
 * change to the tables that would alter existing scenes fails here.
 */
#include "softbox_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TEST(SoftboxNoiseTables, BeginWithTheStoredRowsAndHoldUnitGradientsAndAPermutation) {
    SoftboxNoise n;
    const float first[3][3] = {{-0.21515f, -0.946627f, -0.240017f},
                               {-0.779977f, -0.409386f, -0.473328f},
                               {0.498366f, -0.800667f, 0.332512f}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(n.gradient(i)[c], first[i][c]);
    const int perm[16] = {160, 255, 147, 103, 61, 86, 90, 116, 230, 19, 104, 70, 225, 173, 32, 169};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(n.permutation(i), perm[i]);
    std::set<int> seen;
    for (int i = 0; i < 256; ++i) {
        const float* g = n.gradient(i);
        EXPECT_NEAR(std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]), 1.0, 1e-6) << i;
        seen.insert(n.permutation(i));
    }
    // 256 distinct values with least 0 and greatest 255 can only be a permutation of 0..255.
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
    // Every build makes the same tables.
    SoftboxNoise again;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(again.permutation(i), n.permutation(i));
        EXPECT_EQ(again.gradient(i)[2], n.gradient(i)[2]);
    }
}

TEST(SoftboxNoise, IsZeroOnTheLatticeAndBoundedBetween) {
    SoftboxNoise n;
    // 255 and 256 lie on either side of the table's wrap, and the negative values go through the
    // separate rule for cells below zero.
    for (float x : {0.0f, 3.0f, -2.0f, 255.0f, 256.0f, -700.0f})
        EXPECT_EQ(n.noise(x, 1.0f, -5.0f, 1.0f), 0.0) << x;
    double lo = 0, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        double v = n.noise(i * 0.137f, i * 0.071f - 30, i * 0.013f, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, -0.1);
    EXPECT_GT(hi, 0.1);
    EXPECT_GT(lo, -1.5);
    EXPECT_LT(hi, 1.5);
}

TEST(SoftboxNoise, RepeatsEvery256CellsAndSurvivesHugeCoordinates) {
    SoftboxNoise n;
    EXPECT_NEAR(n.noise(0.3f, 0.6f, 0.2f, 1.0f), n.noise(256.3f, 0.6f, 0.2f, 1.0f), 1e-4);
    // -0.7 lies in cell -1 at fraction 0.3, and 255.3 in cell 255 at the same fraction; both wrap
    // to index 255.
    EXPECT_NEAR(n.noise(-0.7f, 0.6f, 0.2f, 1.0f), n.noise(255.3f, 0.6f, 0.2f, 1.0f), 1e-4);
    // Phase 1000 over size 0.001 with ten octaves: far past the range of an int.
    for (float x : {5e13f, -5e13f, 3e38f})
        EXPECT_TRUE(std::isfinite(n.noise(x, x, x, 1.0f))) << x;
    EXPECT_EQ(n.noise(NAN, 0, 0, 1.0f), 0.0);
}

TEST(SoftboxNoise, OctaveSumOfOneOctaveIsTheNoiseAndAbsoluteModesAreNonNegative) {
    SoftboxNoise n;
    SoftboxNoiseSettings s;
    s.octaves = 1;
    EXPECT_DOUBLE_EQ(n.octaveSum(0.3f, 0.4f, 0.5f, s), n.noise(0.3f, 0.4f, 0.5f, 1.0f));
    s.octaves = 2;
    // Default gain and divisor keep both weights at 1, and lacunarity 2 doubles the second
    // octave's coordinates, so the result is a plain average.
    EXPECT_NEAR(n.octaveSum(0.3f, 0.4f, 0.5f, s),
                (n.noise(0.3f, 0.4f, 0.5f, 1.0f) + n.noise(0.6f, 0.8f, 1.0f, 1.0f)) / 2, 1e-12);
    s.mode = 2;
    for (int i = 0; i < 50; ++i)
        EXPECT_GE(n.octaveSum(i * 0.31f, 0.4f, 0.5f, s), 0.0);
}

}  // namespace
