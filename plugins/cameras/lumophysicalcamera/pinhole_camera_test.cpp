/*
 * Checks the camera by going round in circles: rays are made for known pixels, points are taken
 * along them, and the projections must return the same pixels. Most cases share one camera whose
 * view runs along +y, so a ray's y component is its share of depth and expected values follow from
 * simple trigonometry. The later cases add a lens, then compare the analytic derivatives with
 * finite differences and bundles with single rays.
 */
#include "pinhole_camera.h"

#include <cmath>

#include <gtest/gtest.h>

namespace LumoUtils {
namespace {

constexpr double kPi = 3.14159265358979;

// At (10, 20, 30) looking along +y with +z up, 60 degrees over 200 x 100 pixels.
PinholeCamera makeCamera() {
    PinholeCamera c;
    const double eye[3] = {10, 20, 30}, target[3] = {10, 120, 30};
    // Forward is (0, 1, 0), so right comes out as (1, 0, 0) and up as (0, 0, 1).
    c.setFrame(eye, target, Point3(0, 0, 1));
    c.setFov(float(kPi / 3));
    c.setImageSize(200, 100);
    return c;
}

Point3 dirOf(const RayRecord& r) {
    return Point3(r.dir[0], r.dir[1], r.dir[2]);
}

void along(const RayRecord& r, double t, double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = r.origin[i] + t * r.dir[i];
}

TEST(PinholeCamera, StartsAsAQuarterTurnOver320By400LookingDownZ) {
    PinholeCamera c;
    EXPECT_FLOAT_EQ(c.fov(), float(kPi / 4));
    EXPECT_EQ(c.forward(), Point3(0, 0, -1));
    RayRecord r;
    // x = 320 is the full width and y = 200 half the height, so the ray has no vertical part and
    // its angle is half the field of view.
    ASSERT_EQ(c.getScreenRay(320, 200, 0.5f, 0.5f, r, nullptr), 1);
    EXPECT_NEAR(std::atan(r.dir[0] / -r.dir[2]), kPi / 8, 1e-6) << "the right edge";
}

TEST(PinholeCamera, RaysGoThroughTheirPixelsAndProjectBack) {
    PinholeCamera c = makeCamera();
    EXPECT_EQ(c.right(), Point3(1, 0, 0));
    EXPECT_EQ(c.up(), Point3(0, 0, 1));
    RayRecord r;
    ASSERT_EQ(c.getScreenRay(100, 50, 0.5f, 0.5f, r, nullptr), 1);
    EXPECT_EQ(dirOf(r), Point3(0, 1, 0));
    EXPECT_EQ(r.origin[0], 10);
    // The film offset is 100 * 0.0057735 = 0.57735, and 0.57735 / sqrt(1 + 0.57735^2) = 0.5.
    ASSERT_EQ(c.getScreenRay(200, 50, 0.5f, 0.5f, r, nullptr), 1);
    EXPECT_NEAR(r.dir[0], 0.5, 1e-6) << "30 degrees at the right edge";
    ASSERT_EQ(c.getScreenRay(100, 0, 0.5f, 0.5f, r, nullptr), 1);
    EXPECT_GT(r.dir[2], 0) << "the top row looks up";

    ASSERT_EQ(c.getScreenRay(150, 20, 0.5f, 0.5f, r, nullptr), 1);
    double p[3];
    // 50 is a distance along the slanted ray, so the depth is smaller: 50 times the ray's forward
    // component, about 47.4.
    along(r, 50, p);
    EXPECT_NEAR(c.depth(p), 50.0 * r.dir[1], 1e-5);
    float px[2];
    EXPECT_NEAR(c.screenPosition(p, px), 1 / (50.0 * r.dir[1]), 1e-8);
    EXPECT_NEAR(px[0], 150, 1e-3);
    EXPECT_NEAR(px[1], 20, 1e-3);
    // Its depth is 0 - 20 = -20, which takes the failure branch.
    const double behind[3] = {10, 0, 30};
    EXPECT_LE(c.screenPosition(behind, px), 0);
    EXPECT_EQ(px[0], -1);

    // A frame given by its axes: looking down -x, up +z.
    const double eye[3] = {0, 0, 0};
    c.setFrame(eye, Point3(0, -1, 0), Point3(0, 0, 1), Point3(-1, 0, 0));
    // The centre pixel has zero film offsets, so its ray is the forward axis just as it was handed
    // in.
    ASSERT_EQ(c.getScreenRay(100, 50, 0.5f, 0.5f, r, nullptr), 1);
    EXPECT_EQ(dirOf(r), Point3(-1, 0, 0));
}

TEST(PinholeCamera, ALensKeepsOnlyThePlaneInFocusSharp) {
    PinholeCamera c = makeCamera();
    c.setLens(2, 80);
    const float samples[][2] = {{0.1f, 0.2f}, {0.9f, 0.7f}, {0.5f, 0.5f}, {0.99f, 0.01f}};
    double focus[3] = {0, 0, 0};
    for (int s = 0; s < 4; ++s) {
        RayRecord r;
        ASSERT_EQ(c.getScreenRay(150, 20, samples[s][0], samples[s][1], r, nullptr), 1);
        EXPECT_NEAR(Length(dirOf(r)), 1, 1e-6);
        double p[3];
        // Dividing the remaining depth by the forward component gives the distance at which the
        // ray meets the plane in focus.
        along(r, (80 - c.depth(r.origin)) / r.dir[1], p);
        if (s == 0)
            for (int i = 0; i < 3; ++i)
                focus[i] = p[i];
        // Each sample should arrive at film offset times 80 from the position: 23.094 right and
        // 13.856 up, which is (33.094, 100, 43.856) in the world.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], focus[i], 1e-4) << "sample " << s << " meets the others";
        float px[2];
        ASSERT_EQ(c.worldToScreenDOF(p, samples[s][0], samples[s][1], px), 1);
        EXPECT_NEAR(px[0], 150, 1e-3);
        EXPECT_NEAR(px[1], 20, 1e-3);
    }
    // Nearer than the focus a point shows at its pixel only through the sample that saw it.
    RayRecord r;
    c.getScreenRay(150, 20, 0.9f, 0.7f, r, nullptr);
    double nearP[3];
    // The plane in focus is at least 80 away along the ray, so 40 is well in front of it.
    along(r, 40, nearP);
    float px[2];
    c.worldToScreenDOF(nearP, 0.9f, 0.7f, px);
    EXPECT_NEAR(px[0], 150, 1e-3);
    c.worldToScreenDOF(nearP, 0.1f, 0.2f, px);
    EXPECT_GT(std::hypot(px[0] - 150, px[1] - 20), 1);
    const double behind[3] = {10, 0, 30};
    EXPECT_EQ(c.worldToScreenDOF(behind, 0.5f, 0.5f, px), 0);

    // Six blades: the rim's corners lie at the radius, the middles of its sides nearer.
    c.setBlades(6, 0, 0);
    // u = 1 puts the sample on the rim. Right is world x and up is world z, so the origin's offset
    // in those two is its distance from the lens centre.
    auto rim = [&](float v) {
        c.getScreenRay(100, 50, 1, v, r, nullptr);
        return std::hypot(r.origin[0] - 10, r.origin[2] - 30);
    };
    EXPECT_NEAR(rim(0), 2, 1e-5);
    // Each of the six sides spans 60 degrees and v = 0.5 / 6 stops halfway along the first, 30
    // degrees from a corner: 2 * cos(30 degrees) = 1.732.
    EXPECT_NEAR(rim(0.5f / 6), 2 * std::cos(kPi / 6), 1e-5);
}

TEST(PinholeCamera, DerivativesAndBundlesAgreeWithSingleRays) {
    PinholeCamera c = makeCamera();
    c.setLens(1.5f, 60);
    const double x = 37.25, y = 81.5, h = 1e-3;
    RayRecord r, rx, ry;
    float d[6];
    ASSERT_EQ(c.getScreenRay(x, y, 0.3f, 0.6f, r, d), 1);
    c.getScreenRay(x + h, y, 0.3f, 0.6f, rx, nullptr);
    c.getScreenRay(x, y + h, 0.3f, 0.6f, ry, nullptr);
    // The directions are floats, so rounding alone can put about 6e-8 / 1e-3 = 6e-5 into the
    // difference quotient; the tolerance leaves room for that.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(d[i], (rx.dir[i] - r.dir[i]) / h, 2e-4) << i;
        EXPECT_NEAR(d[3 + i], (ry.dir[i] - r.dir[i]) / h, 2e-4) << i;
    }

    CameraRayBundle b;
    b.count = 3;
    const double xs[3] = {x, 0, 199}, ys[3] = {y, 0, 99};
    const float us[3] = {0.3f, 0, 0.99f}, vs[3] = {0.6f, 0.5f, 0.25f};
    ASSERT_EQ(c.getScreenRayBundle(b, xs, ys, us, vs), 1);
    for (int i = 0; i < 3; ++i) {
        RayRecord one;
        float od[6];
        c.getScreenRay(xs[i], ys[i], us[i], vs[i], one, od);
        // Exact equality holds because the bundle obtains its rays from getScreenRay with the same
        // arguments.
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(b.origin[a][i], one.origin[a]);
            EXPECT_EQ(b.dir[a][i], one.dir[a]);
            EXPECT_EQ(b.colour[a][i], 1);
            EXPECT_EQ(b.derivatives[a][i], 0) << "the origin stays with the lens point";
            EXPECT_EQ(b.derivatives[6 + a][i], od[a]);
            EXPECT_EQ(b.derivatives[9 + a][i], od[3 + a]);
        }
        EXPECT_EQ(b.nearT[i], 0);
        EXPECT_EQ(b.farT[i], kUnclippedFar);
    }
}

}  // namespace
}  // namespace LumoUtils
