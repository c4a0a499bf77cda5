/*
 * Checks the illumination tree on small hand-made sample sets: the shape and sums of its nodes,
 * its dipole lookup against reference results, and its behaviour on degenerate input. A test
 * encodes samples, builds a tree, then passes the root to accumulateDipole, which adds to the
 * caller's sum and weight rather than replacing them. The quotient of the two is the weighted mean
 * irradiance that the accuracy tests compare.
 */
#include "illumination_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace LumoUtils {
namespace {

// Value initialisation zeroes the remaining fields before the position and the encoded irradiance
// are filled in.
IrradianceSample at(float x, float y, float z, Color e) {
    IrradianceSample s{};
    s.position[0] = x;
    s.position[1] = y;
    s.position[2] = z;
    encodeIrradiance(e, s);
    return s;
}

// The channels differ in every coefficient, so a lookup that mixed up two channels would give a
// wrong number.
DipoleCoefficients skinLike() {
    DipoleCoefficients k;
    k.reducedAlbedo = Color(0.9f, 0.8f, 0.7f);
    k.effectiveTransport = Color(1, 2, 3);
    k.realSourceDepth = Color(0.3f, 0.2f, 0.1f);
    k.virtualSourceDepth = Color(0.9f, 0.6f, 0.3f);
    return k;
}

TEST(IlluminationTree, LeavesBoxesAndSums) {
    IlluminationMap tree;
    tree.build(std::vector<IrradianceSample>{});
    EXPECT_EQ(tree.root(), nullptr);
    Color sum, w;
    // An empty tree has a null root, and the lookup must accept it and leave the sum as it was.
    tree.accumulateDipole(tree.root(), Point3(), sum, w, skinLike());
    EXPECT_EQ(sum.r, 0.0f);

    tree.build({at(1, 2, 3, Color(1, 1, 1))});
    ASSERT_NE(tree.root(), nullptr);
    EXPECT_EQ(tree.root()->left, nullptr);
    EXPECT_EQ(tree.root()->boxMin[0], 1.0f);
    EXPECT_EQ(tree.root()->boxMax[2], 3.0f);

    // Two samples: split on the longest axis at its middle, sums of both.
    tree.build({at(0, 0, 0, Color(1, 1, 1)), at(0, 4, 0, Color(0.5f, 0.5f, 0.5f))});
    const IlluminationNode* r = tree.root();
    ASSERT_NE(r->left, nullptr);
    EXPECT_EQ(r->sampleCount, 2);
    // A child's box ends at the split plane, not at its samples: y runs from 0 to 4, so both
    // halves meet at 2 although the samples lie at 0 and 4.
    EXPECT_EQ(r->left->boxMax[1], 2.0f);
    EXPECT_EQ(r->right->boxMin[1], 2.0f);
    // The expected weights are a little above the irradiance, 1.001 for 1 and 0.501 for 0.5, while
    // the irradiance sum below is plain: 1 + 0.5.
    EXPECT_NEAR(r->weightSum, 1.001f + 0.501f, 1e-6f);
    EXPECT_NEAR(r->irradianceSum[0], 1.5f, 1e-6f);
    EXPECT_NEAR(r->left->irradianceSum[0], 1.0f, 1e-6f);
}

// The tree against the plain sum over every sample: opening more nodes moves it closer.
TEST(IlluminationTree, AccumulateMatchesThePlainSumOverAllSamples) {
    // The fixed seed gives the same engine sequence on each run.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<IrradianceSample> samples;
    for (int i = 0; i < 3000; ++i) {
        float x = u(rng), y = u(rng);
        samples.push_back(at(x, y, 0.1f * x * y, Color(1 + x, 1, 1 - 0.5f * y)));
    }
    DipoleCoefficients k = skinLike();
    // A one-sample tree per sample leaves nothing to approximate by grouping. The results add up
    // because each lookup continues the same sum and w.
    auto plain = [&](const Point3& p, Color& sum, Color& w) {
        for (const IrradianceSample& s : samples) {
            IlluminationMap one;
            one.build({s});
            one.accumulateDipole(one.root(), p, sum, w, k);
        }
    };
    for (float accuracy : {1.0f, 4.0f}) {
        IlluminationMap tree(accuracy);
        tree.build(samples);
        for (Point3 p : {Point3(0, 0, 0), Point3(0.5f, -0.3f, 0.01f), Point3(-0.9f, 0.9f, 0)}) {
            Color s1, w1, s2, w2;
            tree.accumulateDipole(tree.root(), p, s1, w1, k);
            plain(p, s2, w2);
            // The tolerance is relative, two percent of the reference mean, and applies to the
            // mean rather than to the raw sums.
            EXPECT_NEAR(s1.r / w1.r, s2.r / w2.r, 0.02f * s2.r / w2.r) << accuracy;
            EXPECT_NEAR(s1.b / w1.b, s2.b / w2.b, 0.02f * s2.b / w2.b) << accuracy;
        }
    }
}

// One node taken whole adds the profile's value of each channel, computed as written, to the
// bit, on top of what the sums held.
TEST(IlluminationTree, ANodeTakenWholeAddsTheDipoleOfEachChannel) {
    // The guards return 0 for a source at distance 0, where the formula would divide by zero, and
    // the clamp keeps a negative albedo from subtracting light.
    auto profile = [](float r2, float alpha, float sigma, float zr, float zv) {
        float dr = std::sqrt(zr * zr + r2), dv = std::sqrt(zv * zv + r2);
        float real = dr > 0 ? zr * (sigma * dr + 1) * std::exp(-sigma * dr) / (dr * dr * dr) : 0;
        float virt = dv > 0 ? zv * (sigma * dv + 1) * std::exp(-sigma * dv) / (dv * dv * dv) : 0;
        return std::max(0.0f, alpha * 0.25f * (real + virt));
    };
    DipoleCoefficients zeroDepths = skinLike();
    zeroDepths.realSourceDepth = Color(0, 0.2f, 0);
    zeroDepths.virtualSourceDepth = Color(0, 0.6f, 0.3f);
    DipoleCoefficients negative = skinLike();
    negative.reducedAlbedo = Color(-0.5f, 0.8f, 0.7f);
    for (const DipoleCoefficients& k : {skinLike(), zeroDepths, negative})
        for (Point3 p : {Point3(1, 2, 3), Point3(1.5f, 2, 3), Point3(4, -2, 3), Point3(90, 0, 0)}) {
            IlluminationMap tree;
            tree.build({at(1, 2, 3, Color(0.75f, 0.5f, 2))});
            Color sum(0.125f, 1, 3), w(1, 2, 0);
            tree.accumulateDipole(tree.root(), p, sum, w, k);
            // From the node's representative point, its weighted position sum over its weight.
            const IlluminationNode* n = tree.root();
            // Multiplying by the reciprocal can round differently from dividing, which matters
            // because the results below are compared exactly.
            float inv = 1.0f / n->weightSum;
            float dx = p.x - n->positionSum[0] * inv, dy = p.y - n->positionSum[1] * inv,
                  dz = p.z - n->positionSum[2] * inv;
            float r = std::sqrt(dx * dx + dy * dy + dz * dz);
            // The expected irradiance also goes through encoding and decoding, so any rounding in
            // the stored form is on both sides.
            const Color e = decodeIrradiance(at(1, 2, 3, Color(0.75f, 0.5f, 2)));
            for (int c = 0; c < 3; ++c) {
                float R = profile(r * r, k.reducedAlbedo[c], k.effectiveTransport[c],
                                  k.realSourceDepth[c], k.virtualSourceDepth[c]);
                EXPECT_EQ(sum[c], Color(0.125f, 1, 3)[c] + e[c] * R) << "channel " << c;
                EXPECT_EQ(w[c], Color(1, 2, 0)[c] + R) << "channel " << c;
            }
        }
}

// Halving a box of no extent can never separate 20000 equal positions, so the build has to end by
// another rule than reaching single samples.
TEST(IlluminationTree, SamplesAtOneSpotAndZeroDepthsStayFinite) {
    std::vector<IrradianceSample> same(20000, at(1, 1, 1, Color(1, 1, 1)));
    same.push_back(at(NAN, 0, 0, Color(1, 1, 1)));
    IlluminationMap tree;
    tree.build(same);
    ASSERT_NE(tree.root(), nullptr);
    EXPECT_EQ(tree.root()->sampleCount, 20000) << "a sample with no position is left out";
    DipoleCoefficients k = skinLike();
    k.realSourceDepth = Color();  // z_r 0 at r^2 0
    Color sum, w;
    tree.accumulateDipole(tree.root(), Point3(1, 1, 1), sum, w, k);
    EXPECT_TRUE(std::isfinite(sum.r) && std::isfinite(w.r));
    EXPECT_GT(w.r, 0);
    // Each sample holds irradiance 1, so the weighted mean must be close to 1 whatever the
    // profile's value is.
    EXPECT_NEAR(sum.r / w.r, 1.0f, 0.02f);
}

}  // namespace
}  // namespace LumoUtils
