/*
 * Holds the lens model, the pixel normalisation, the choice of coefficients by focal length and
 * the start of the fit's random sequence to fixed numbers. The model cases call
 * applyDistortionModel directly. The others build a MeasuredCameraDistortion in memory and append
 * records to its table, so no lens file is read, and then look at the set that
 * selectForFocalLength left current.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "measured_distortion.h"

namespace LumoUtils {
namespace {

// k2 mirrors k1, so a blend that missed one of them would show. In these tests flags 1 lets a
// record take part in blending, while 0 leaves it to exact matches.
LensCalibration record(float focal, int flags, double k1) {
    LensCalibration r;
    r.focalLength = focal;
    r.flags = flags;
    r.coefficients.k1 = k1;
    r.coefficients.k2 = -k1;
    return r;
}

TEST(LensModel, TermsWeighTheirAxesAsStored) {
    struct Case {
        LensCoefficients c;
        double in[2], out[2];
    } cases[] = {
        {{}, {0.3, -0.7}, {0.3, -0.7}},
        {{2, 0, 0, 1, 0, 0}, {0.5, 0.25}, {1.0, 0.5}},
        // k1 at radius 1 on x; squeeze does not touch k0.
        {{1, 0.1, 0, 3, 0, 0}, {1, 0}, {1.1, 0}},
        {{1, 0.1, 0, 3, 0, 0}, {0, 1}, {0, 1.3}},
        // lambda_x inside the x factor only, lambda_y inside the y factor only.
        {{1, 1, 0, 1, 1, 0}, {1, 1}, {1 * (1 + 2 + 1), 1 * (1 + 1 + 1)}},
        {{1, 1, 0, 1, 0, 1}, {1, 1}, {1 * (1 + 1 + 1), 1 * (1 + 2 + 1)}},
        // k2 with the fourth power of the radius.
        {{1, 0, 0.5, 2, 0, 0}, {0.5, 0.5}, {0.5 * (1 + 0.125), 0.5 * (2 * 0.125 + 1)}},
    };
    for (const Case& c : cases) {
        double out[2];
        applyDistortionModel(out, c.in, c.c);
        EXPECT_DOUBLE_EQ(out[0], c.out[0]);
        EXPECT_DOUBLE_EQ(out[1], c.out[1]);
    }
}

TEST(LensModel, PixelsAreNormalisedToTheHalfDiagonal) {
    MeasuredCameraDistortion d;
    d.setImageSize(640, 480);
    // Half of 640 x 480 is 320 x 240, whose diagonal is 400.
    EXPECT_FLOAT_EQ(d.scale, 400.0f);
    LensCoefficients c;
    c.k1 = 0.1;
    // 720 lies 400 pixels right of the centre, which is radius 1: the factor 1.1 gives 440 + 320 =
    // 760.
    double in[2] = {720, 240}, out[2];
    d.distortPixel(out, in, c);
    EXPECT_NEAR(out[0], 760, 1e-4);
    EXPECT_NEAR(out[1], 240, 1e-4);
    LensCoefficients identity;
    for (double px : {0.0, 13.25, 639.5}) {
        double p[2] = {px, 479 - px / 2}, q[2];
        d.distortPixel(q, p, identity);
        // The normalisation is single precision.
        EXPECT_NEAR(q[0], p[0], 1e-4);
        EXPECT_NEAR(q[1], p[1], 1e-4);
    }
}

TEST(LensModel, FocalLengthSelectsExactBlendedOrNearestRecord) {
    MeasuredCameraDistortion d;
    d.calibrations.append(record(24, 1, 0.24));
    d.calibrations.append(record(35, 0, 0.35));
    d.calibrations.append(record(50, 1, 0.50));
    struct Case {
        float focal;
        double k1;
    } cases[] = {{35, 0.35}, {37, 0.5 * 0.24 + 0.5 * 0.50}, {10, 0.24}, {60, 0.50}, {24, 0.24}};
    // 37 lies halfway between 24 and 50; the nearer 35 has flags 0 and is passed over. 10 and 60
    // have usable neighbours on one side only and take the nearest unchanged.
    for (const Case& c : cases) {
        d.selectForFocalLength(c.focal);
        LensCoefficients got;
        d.copyCoefficients(got);
        EXPECT_NEAR(got.k1, c.k1, 1e-12) << c.focal;
        EXPECT_NEAR(got.k2, -c.k1, 1e-12) << c.focal;
        EXPECT_EQ(got.k0, 1.0);
    }
}

TEST(LensModel, EqualDistanceBelowTakesTheEarlierRecord) {
    MeasuredCameraDistortion d;
    d.calibrations.append(record(30, 1, 0.1));
    d.calibrations.append(record(30, 1, 0.2));
    // Both records are 10 below.
    d.selectForFocalLength(40);
    EXPECT_DOUBLE_EQ(d.coefficients.k1, 0.1);
}

TEST(LensModel, NoUsableRecordKeepsTheCurrentSet) {
    MeasuredCameraDistortion d;
    d.selectForFocalLength(50);
    EXPECT_EQ(d.coefficients.k0, 1.0);
    EXPECT_EQ(d.coefficients.k1, 0.0);
    d.coefficients.k1 = 0.3;
    // Flags 0 and no exact match: the record must not count.
    d.calibrations.append(record(24, 0, 0.24));
    d.selectForFocalLength(50);
    EXPECT_EQ(d.coefficients.k1, 0.3);
}

TEST(LensModel, FitStartDrawsAreFixed) {
    LensFitRandom r;
    const float expected[] = {0.48562118f, 0.10253368f, 0.86580908f, 0.45794508f};
    for (float e : expected)
        EXPECT_FLOAT_EQ(r.next(), e);
    LensFitRandom again;
    EXPECT_FLOAT_EQ(again.next(), expected[0]);
}

}  // namespace
}  // namespace LumoUtils
