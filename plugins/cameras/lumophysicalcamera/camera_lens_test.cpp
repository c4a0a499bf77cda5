/*
 * Checks the lens model against values worked out by hand, using small records in place of a real
 * camera fill. The lens helper builds a record with consistent derived fields, and ray sends one
 * film point through it with a fixed upright frame. The tests cover field of view, focus surface,
 * aperture sampling, vignetting and automatic shift, including inputs that yield no usable ray.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "physical_camera_params.h"

namespace LumoUtils {
namespace {

constexpr double kDeg = 180 / 3.14159265358979;
const float kUp[2] = {0, 1}, kView[3] = {0, 0, 1};

// A record as a fill leaves it: derived fields from film, focal length, focus and f-number.
PhysicalCameraParams lens(float film = 36, float focal = 40, float focus = 200, float f = 8) {
    PhysicalCameraParams p;
    p.filmWidth = film;
    p.focalLength = focal;
    p.focusDistance = focus;
    p.fNumber = f;
    p.apertureDiameter = focal / f;
    p.imageDistance = focus * focal / (focus - focal);
    p.vignettingAmount = 0;
    return p;
}

// With u and v at zero the ray starts at the lens centre, so a test sees the film mapping without
// aperture offsets.
CameraSpaceRay ray(const PhysicalCameraParams& p, double a, double b, double u = 0, double v = 0,
                   int* valid = nullptr, float* colour = nullptr) {
    return cameraSpaceRay(a, b, u, v, valid, p.imageDistance, p, colour, kUp, kView);
}

TEST(CameraLens, FieldOfViewOfTheFilmAndImageDistance) {
    // Half the film over the image distance is 18 / 50 = 0.36, and twice its arctangent is 39.598
    // degrees. A focal length of 50 moves the image to 66.67, giving 0.27 and 30.219 degrees.
    EXPECT_NEAR(fieldOfView(lens()) * kDeg, 39.598, 1e-3);
    EXPECT_NEAR(fieldOfView(lens(36, 50)) * kDeg, 30.219, 1e-3);
    // Focused far away the image distance is the focal length.
    EXPECT_NEAR(fieldOfView(lens(36, 40, 1e7f)) * kDeg, 2 * std::atan(18.0 / 40) * kDeg, 1e-3);
    // Film this wide would reach almost pi, so the cap decides the result.
    EXPECT_NEAR(fieldOfView(lens(1e6f)), 3.1101768f, 1e-7);
}

TEST(CameraLens, AllApertureSamplesMeetOnTheFocusPlane) {
    PhysicalCameraParams p = lens(36, 40, 200, 2);
    for (double a : {0.0, 0.3, -0.45})
        for (double b : {0.0, 0.2}) {
            CameraSpaceRay c = ray(p, a, b);
            for (auto uv : {std::pair{0.9, 0.1}, std::pair{0.5, 0.7}}) {
                CameraSpaceRay r = ray(p, a, b, uv.first, uv.second);
                // Makes sure the sample really lies off the lens centre; otherwise the comparison
                // below would hold trivially.
                EXPECT_GT(std::hypot(r.origin[0], r.origin[1]), 1e-3);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(r.origin[k] + r.dir[k], c.origin[k] + c.dir[k], 1e-4);
            }
            EXPECT_NEAR(c.dir[2], -200, 1e-3);
        }
    // A pixel right of the centre has a negative film a and looks to the camera's +x.
    EXPECT_GT(ray(p, -0.3, 0).dir[0], 0);
    EXPECT_GT(ray(p, 0, -0.3).dir[1], 0);
}

TEST(CameraLens, FocusSurfaceDepthByDistortionType) {
    // At a = 0.5 the doubled film coordinate is 1, so the cubic solves with kappa = -1 / amount.
    // Amount 0.1 gives -10, whose smallest positive root 1.1535 puts the depth at 200 / 1.1535 =
    // 173.39; amount 0.5 gives -2, whose only real root is negative. Quadratic 8 leaves 40000 - 8
    // * 5184, below zero.
    struct Case {
        int type;
        float amount;
        double depth;  // 0: invalid
    } cases[] = {
        {PhysicalCameraParams::kCubic, 0.1f, 173.39},
        {PhysicalCameraParams::kCubic, -0.5f, 259.43},
        {PhysicalCameraParams::kCubic, 0.5f, 0},
        {PhysicalCameraParams::kCubic, 0, 200},
        {PhysicalCameraParams::kLensFile, 0.5f, 200},
        {PhysicalCameraParams::kTexture, 0.5f, 200},
        // O = -200/50 * 0.5 * 36 = -72: Q = 200² - 2 * 72².
        {PhysicalCameraParams::kQuadratic, 2, std::sqrt(40000.0 - 2 * 72 * 72)},
        {PhysicalCameraParams::kQuadratic, 8, 0},
    };
    for (const Case& c : cases) {
        PhysicalCameraParams p = lens();
        p.distortionType = c.type;
        p.distortionAmount = c.amount;
        // Starts at a value that matches neither outcome, so a call that never writes the flag
        // fails the test.
        int valid = -1;
        CameraSpaceRay r = ray(p, 0.5, 0, 0, 0, &valid);
        EXPECT_EQ(valid, c.depth > 0) << c.type << " " << c.amount;
        if (c.depth > 0) {
            EXPECT_NEAR(-r.dir[2], c.depth, 0.01) << c.type << " " << c.amount;
        }
    }
}

TEST(CameraLens, NoImageDistanceGivesAnInvalidZeroRay) {
    PhysicalCameraParams p = lens();
    p.imageDistance = 0;
    // Preset to valid, so the check proves that the early return clears it.
    int valid = 1;
    CameraSpaceRay r = ray(p, 0.1, 0.1, 0.5, 0.5, &valid);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(r.dir[2], 0);
    EXPECT_EQ(r.origin[0], 0);
}

TEST(CameraLens, ApertureShapes) {
    PhysicalCameraParams p = lens(36, 40, 200, 2);  // diameter 20
    p.blades = 6;
    p.bladesRotation = 0.3f;
    const double kPi = 3.14159265358979;
    // At u = 1 the point lies on the rim, and v = i / 6 lands on corner i, 60 degrees apart and
    // turned by the rotation of 0.3.
    for (int i = 0; i < 6; ++i) {
        float x, y;
        aperturePoint(1, i / 6.0, p, x, y);
        EXPECT_NEAR(x, 10 * std::cos(i * kPi / 3 + 0.3), 1e-4);
        EXPECT_NEAR(y, 10 * std::sin(i * kPi / 3 + 0.3), 1e-4);
        // Between two corners the point lies on the straight edge, at the apothem.
        aperturePoint(1, (i + 0.5) / 6.0, p, x, y);
        // Projects the point onto the direction of the edge's middle, where the distance must be
        // 10 * cos(30 degrees) = 8.66 rather than the full radius.
        double along =
            x * std::cos((i + 0.5) * kPi / 3 + 0.3) + y * std::sin((i + 0.5) * kPi / 3 + 0.3);
        EXPECT_NEAR(along, 10 * std::cos(kPi / 6), 1e-4);
    }
    PhysicalCameraParams round = lens(36, 40, 200, 2);
    float x, y;
    aperturePoint(0.25, 0, round, x, y);
    EXPECT_NEAR(x, 5, 1e-5);  // r = sqrt(u) without bias
    round.centerBias = 1;     // towards the rim: u^(1/2)
    aperturePoint(0.25, 0, round, x, y);
    EXPECT_NEAR(x, 10 * std::sqrt(0.5), 1e-4);
    round.centerBias = -1;  // towards the centre: u^2
    aperturePoint(0.25, 0, round, x, y);
    EXPECT_NEAR(x, 10 * 0.25, 1e-5);
    round.centerBias = 0;
    // Anisotropy 0.5 doubles x from 10 to 20 and halves y from 10 to 5.
    round.anisotropy = 0.5f;
    aperturePoint(1, 0, round, x, y);
    EXPECT_NEAR(x, 20, 1e-4);
    aperturePoint(1, 0.25, round, x, y);
    EXPECT_NEAR(y, 5, 1e-4);
}

TEST(CameraLens, VignettingIsCosineToTheFourth) {
    PhysicalCameraParams p = lens();
    p.vignettingAmount = 1;
    for (double a : {0.0, 0.25, 0.5}) {
        // Unequal channels show that one common factor scales the colour.
        float colour[3] = {1, 0.5f, 2};
        ray(p, a, 0, 0, 0, nullptr, colour);
        // The film offset over the image distance of 50 is the tangent of the angle: a = 0.5 gives
        // 18 / 50 and a factor of 0.784.
        double cosine = std::cos(std::atan(a * 36 / 50));
        EXPECT_NEAR(colour[0], std::pow(cosine, 4), 1e-5) << a;
        EXPECT_NEAR(colour[2], 2 * std::pow(cosine, 4), 1e-5) << a;
    }
    p.vignettingAmount = 0;
    float colour[3] = {1, 1, 1};
    ray(p, 0.5, 0.3, 0, 0, nullptr, colour);
    // Exact equality holds because a zero amount skips the multiplication altogether.
    EXPECT_EQ(colour[0], 1);
}

TEST(CameraLens, AutomaticShiftStaysFiniteForAFrameWithoutVerticals) {
    // The level frame has Q = 1 and so no finite shift; the tilted one has Q = 0.64 and a shift of
    // 0.8 / 0.6. Turning the view's z positive flips only the sign.
    const float level[2] = {0, 1}, tilted[2] = {0, 0.8f}, view[3] = {0, -0.6f, -0.8f};
    EXPECT_EQ(automaticLensShift(level, view), 0);
    EXPECT_NEAR(automaticLensShift(tilted, view), 0.8 / 0.6, 1e-6);
    const float back[3] = {0, -0.6f, 0.8f};
    EXPECT_NEAR(automaticLensShift(tilted, back), -0.8 / 0.6, 1e-6);
    PhysicalCameraParams p = lens();
    p.autoShift = 1;
    EXPECT_TRUE(std::isfinite(fieldOfView(p)));
    // fieldOfView passes a level frame of its own, so switching the automatic shift on must not
    // change the angle.
    EXPECT_NEAR(fieldOfView(p), fieldOfView(lens()), 1e-7);
}

}  // namespace
}  // namespace LumoUtils
