/*
 * Checks the derived constants against known numbers, the albedo table against the reflectance
 * formula it inverts, and both at inputs where the formulas would divide by zero or leave their
 * range. Each case builds its own snapshot through paramsAt.
 */
#include "sss_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace LumoUtils {
namespace {

// One snapshot per call site is enough; each holds a light map, so they are not copied.
std::unique_ptr<FastSSS2Params> paramsAt(float ior, float g, int singleScatter, float mfp = 1) {
    auto holder = std::make_unique<FastSSS2Params>();
    FastSSS2Params& p = *holder;
    p.IOR = ior;
    p.phaseFunction = g;
    p.singleScatter = singleScatter;
    for (float& m : p.meanFreePath)
        m = mfp;
    // Must come after the inputs are set, since the table is computed from them here.
    p.updateDerived();
    return holder;
}

TEST(FastSSS2Params, DerivedValuesAtIOR13) {
    auto holder = paramsAt(1.3f, 0, 0);
    const FastSSS2Params& p = *holder;
    EXPECT_NEAR(p.Fdr, 0.444845f, 1e-6f);
    EXPECT_NEAR(p.A, 2.602597f, 1e-5f);
    EXPECT_NEAR(p.K, 0.129963f, 1e-6f);
    EXPECT_NEAR(p.albedoTable[64][0], 0.9725876f, 1e-7f);
    // The table inverts the dipole: every entry reflects j/128 within the search band.
    const float B = p.A * -1.3333334f;
    // Single scattering is off in this snapshot, so the bare dipole formula is the exact
    // counterpart of the search. The end rows are reached through the lookups below.
    for (int j = 1; j < kAlbedoTableRows - 1; ++j)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dipoleReflectance(p.albedoTable[j][c], B), j / 128.0f, 2e-5f) << j;
    EXPECT_EQ(p.albedoTable[0][0], p.reducedAlbedo(0, 0));
    // 1e-7 lies under the lower limit of 1e-6, so the first row is returned without interpolation.
    EXPECT_EQ(p.albedoTable[0][1], p.reducedAlbedo(1e-7f, 1));
    EXPECT_EQ(std::min(p.albedoTable[128][2], kMaxReducedAlbedo), p.reducedAlbedo(0.9999995f, 2));
    EXPECT_NEAR(p.reducedAlbedo(0.5f + 0.5f / 128, 0),
                0.5f * (p.albedoTable[64][0] + p.albedoTable[65][0]), 1e-7f);
}

TEST(FastSSS2Params, IORAtOneAndOutOfTheFormulasRange) {
    auto oneHolder = paramsAt(1.0f, 0, 0);
    const FastSSS2Params& one = *oneHolder;
    EXPECT_NEAR(one.Fdr, 0.0017f, 1e-5f);
    EXPECT_NEAR(one.K, 2 * 0.07385602593421936f, 1e-7f);
    // The first two are raised to kMinIOR; from 3.9 on the fit exceeds 1 and is held at kMaxFdr,
    // which keeps A positive.
    for (float ior : {0.0f, 1e-9f, 3.9f, 50.0f, 100.0f}) {
        auto holder = paramsAt(ior, 0, 1);
        const FastSSS2Params& p = *holder;
        EXPECT_TRUE(std::isfinite(p.Fdr) && std::isfinite(p.A) && std::isfinite(p.K)) << ior;
        EXPECT_LE(p.Fdr, kMaxFdr) << ior;
        EXPECT_GT(p.A, 0) << ior;
        for (int j = 0; j < kAlbedoTableRows; ++j)
            EXPECT_TRUE(std::isfinite(p.albedoTable[j][0])) << ior;
    }
}

TEST(FastSSS2Params, SingleScatterTermStaysFiniteAtGOneAndZeroPath) {
    for (auto [g, mfp] : {std::pair{1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}}) {
        auto holder = paramsAt(1.3f, g, 1, mfp);
        const FastSSS2Params& p = *holder;
        // 0.5 is the first guess of the search. A NaN reflectance fails both band comparisons and
        // would stop there in every row, so many entries of exactly 0.5 reveal it.
        int half = 0;
        for (int j = 0; j < kAlbedoTableRows; ++j)
            half += p.albedoTable[j][0] == 0.5f;
        EXPECT_LT(half, 3) << "g " << g << " mfp " << mfp;
        // More reflectance asks for more albedo.
        EXPECT_LT(p.albedoTable[32][0], p.albedoTable[96][0]);
    }
    // The single-scatter term only adds reflectance: less albedo for the same target.
    EXPECT_LT(paramsAt(1.3f, 0, 1)->albedoTable[100][0], paramsAt(1.3f, 0, 0)->albedoTable[100][0]);
}

}  // namespace
}  // namespace LumoUtils
