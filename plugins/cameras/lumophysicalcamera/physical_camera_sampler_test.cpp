/*
 * Checks the camera's frame set-up, time blending, field-of-view fit, rays, derivatives, clipping
 * and projection, largely against values worked out by hand. TestCamera supplies the settings, and
 * Frame owns a core with a 320 by 240 image at frame time 1600. A test adjusts base where needed,
 * runs Frame::setup, which calls frameBegin, and then asks the camera for samples, rays or
 * projections. The field-of-view fit needs no set-up and calls its method directly.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <host/point3.h>

#include "lumocore/core.h"
#include "lumocore/progress_log.h"
#include "physical_camera_sampler.h"

namespace LumoUtils {
namespace {

// A parameter source of fixed settings, whose focus distance grows with time so that blends
// show; it keeps the times it was asked for.
class TestCamera : public PhysicalCameraSampler {
  public:
    TestCamera() {
        base.filmWidth = 36;
        base.focalLength = base.focalLengthMm = 40;
        base.focusDistance = 200;
        base.fNumber = 8;
        base.vignettingAmount = 0;
    }
    // Derives aperture and image distance from the focal length, after any override, so the fit
    // sees a consistent lens. With the base settings the aperture is 40 / 8 = 5 and the image
    // distance 200 * 40 / (200 - 40) = 50, numbers several tests build on.
    void fillCameraParams(double t, PhysicalCameraParams& out, LumoCore*,
                          float focalOverride) override {
        times.push_back(t);
        out = base;
        out.focusDistance = base.focusDistance + float(t - 1600) * focusPerTick;
        if (focalOverride != 0)
            out.focalLength = out.focalLengthMm = focalOverride;
        out.apertureDiameter = out.focalLength / out.fNumber;
        out.imageDistance =
            out.focusDistance * out.focalLength / (out.focusDistance - out.focalLength);
    }
    int getCameraType() override { return type; }
    int getClipMode() override { return clip; }
    float getClipNear(double) override { return 10; }
    float getClipFar(double) override { return 1000; }
    float getTicksPerFrame() override { return 160; }
    float getMetersPerUnit() override { return 0.001f; }
    const char* cameraName() override { return "cam"; }

    PhysicalCameraParams base;
    float focusPerTick = 0;
    int type = 0, clip = 0;
    std::vector<double> times;
};

// The sink that drops every line keeps log output away from the test run; a test that checks
// messages puts its own in place.
struct Frame {
    explicit Frame(bool motionBlur = false, int samples = 2) {
        core.frameData().motionBlur = motionBlur;
        core.frameData().geometrySamples = samples;
        core.frameData().frameTime = 1600;
        CameraData& cam = core.cameraData();
        cam.imageWidth = 320;
        cam.imageHeight = 240;
        cam.shutterOpen = 1600;
        cam.shutterClose = 1680;
        core.progressLog().setSink([](const LogLine&) {});
    }
    // Clearing first makes times hold the requests of this set-up alone. The camera keeps a
    // pointer to core, so the Frame must outlive its use.
    void setup(TestCamera& camera) {
        camera.times.clear();
        camera.frameBegin(&core);
    }
    LumoCore core;
};

// With 160 ticks a frame, the still camera's 0.12 frames are 19.2 ticks after 1600, and the video
// camera's 1.6 frames are 256 ticks before it. Entry 0 of times is the fill that reads the shutter
// length, so the samples start at entry 1.
TEST(PhysicalCameraSampler, ShutterByCameraType) {
    struct Case {
        int type;
        float length, offset;
        double start, end;
    } cases[] = {
        {1, 0.5f, 0.25f, 1640, 1720},  // movie: angle 180, offset 90
        {0, 0.12f, 0, 1600, 1619.2},   // still
        {2, 1.6f, 0, 1344, 1600},      // video: ends at the frame time
    };
    for (const Case& c : cases) {
        Frame f(true, 3);
        TestCamera camera;
        camera.type = c.type;
        camera.base.shutterLength = c.length;
        camera.base.shutterOffset = c.offset;
        f.setup(camera);
        const SequenceSettings& s = f.core.sequenceSettings();
        EXPECT_FLOAT_EQ(s.shutterLength, c.length);
        EXPECT_NEAR(s.shutterCentre, (c.start + c.end) / 2 - 1600, 1e-3);
        EXPECT_EQ(s.videoFactor, c.type == 2 ? 1.0f : 0.0f);
        ASSERT_EQ(camera.timeSamples.count(), 3);
        // The shutter's fit, then the three samples, then the frame's field of view.
        ASSERT_GE(camera.times.size(), 4u);
        EXPECT_NEAR(camera.times[1], c.start, 1e-3);
        EXPECT_NEAR(camera.times[2], (c.start + c.end) / 2, 1e-3);
        EXPECT_NEAR(camera.times[3], c.end, 1e-3);
    }
}

// The second sample is altered after set-up so that blended and copied fields can be told apart:
// the multiplier goes from 1 to 3 and is 2 halfway, while the blade count stays 5 until time 1,
// where the last sample is returned whole.
TEST(PhysicalCameraSampler, BlendsBetweenTimeSamples) {
    Frame f(true, 2);
    TestCamera camera;
    camera.focusPerTick = 1;
    camera.base.blades = 5;
    f.setup(camera);
    camera.timeSamples[1].blades = 7;
    camera.timeSamples[1].exposureMultiplier[1] = 3;
    PhysicalCameraParams mid, end;
    camera.interpolateParams(0.5, mid);
    camera.interpolateParams(1, end);
    const PhysicalCameraParams& a = camera.timeSamples[0];
    const PhysicalCameraParams& b = camera.timeSamples[1];
    EXPECT_FLOAT_EQ(mid.focusDistance, (a.focusDistance + b.focusDistance) / 2);
    EXPECT_FLOAT_EQ(mid.imageDistance, (a.imageDistance + b.imageDistance) / 2);
    EXPECT_FLOAT_EQ(mid.exposureMultiplier[1], 2);
    EXPECT_EQ(mid.blades, 5);
    EXPECT_EQ(end.blades, 7);
    EXPECT_FLOAT_EQ(end.focusDistance, b.focusDistance);

    // Without motion blur there is one sample, so the time must make no difference even though the
    // focus would change with it.
    Frame still;
    TestCamera one;
    one.focusPerTick = 1;
    still.setup(one);
    ASSERT_EQ(one.timeSamples.count(), 1);
    for (double t : {0.0, 0.3, 1.0}) {
        PhysicalCameraParams p;
        one.interpolateParams(t, p);
        EXPECT_EQ(p.focusDistance, one.timeSamples[0].focusDistance);
    }
}

TEST(PhysicalCameraSampler, FrameSetupPublishesLensAndAperture) {
    Frame f;
    f.core.sequenceSettings().depthOfField = true;
    TestCamera camera;
    camera.base.blades = 6;
    camera.base.anisotropy = 0.25f;
    f.setup(camera);
    const CameraData& cam = f.core.cameraData();
    EXPECT_NEAR(cam.fov, 2 * std::atan(18.0 / 50), 1e-6);
    EXPECT_FLOAT_EQ(cam.focusDistance, 200);
    EXPECT_FLOAT_EQ(cam.apertureDiameter, 5);
    EXPECT_FLOAT_EQ(cam.lensReport.filmWidthMm, 36);
    EXPECT_FLOAT_EQ(cam.lensReport.focalLengthMm, 40);
    EXPECT_FLOAT_EQ(cam.lensReport.fNumber, 8);
    EXPECT_TRUE(f.core.sequenceSettings().bladed);
    EXPECT_EQ(f.core.sequenceSettings().blades, 6);
    EXPECT_FLOAT_EQ(f.core.sequenceSettings().anisotropy, 0.25f);
}

// Focus at a million units makes the image distance practically equal to the focal length, so the
// answer has a closed form: 18 / tan(30 degrees), about 31.18.
TEST(PhysicalCameraSampler, FieldOfViewFitFindsTheFocalLength) {
    Frame f;
    TestCamera camera;
    camera.base.specifyFov = 1;
    camera.base.fov = float(60 * 3.14159265358979 / 180);
    camera.base.focusDistance = 1e6f;
    PhysicalCameraParams p;
    camera.fillParamsFitFov(0, p, &f.core);
    EXPECT_NEAR(fieldOfView(p), camera.base.fov, 1e-5);
    EXPECT_NEAR(p.focalLength, 18 / std::tan(3.14159265358979 / 6), 0.01);
}

// Takes a point 300 units along each ray and projects it back, so an error in sign or scale in
// just one of the two directions shows up as a different pixel.
TEST(PhysicalCameraSampler, RaysAreUprightAndProjectBackToTheirPixel) {
    Frame f;
    TestCamera camera;
    f.setup(camera);
    for (auto [x, y] : {std::pair{200.5, 60.25}, std::pair{10.0, 230.0}, std::pair{160.0, 120.0}}) {
        RayRecord r;
        float d[12];
        ASSERT_EQ(camera.getScreenRay(x, y, 0, 0, 0, r, nullptr, nullptr, d, nullptr), 1);
        double p[3] = {r.origin[0] + 300 * r.dir[0], r.origin[1] + 300 * r.dir[1],
                       r.origin[2] + 300 * r.dir[2]};
        float s[2];
        unsigned char valid = 0;
        camera.projectToScreen(s, p, &valid);
        EXPECT_EQ(valid, 1);
        EXPECT_NEAR(s[0], x, 1e-2);
        EXPECT_NEAR(s[1], y, 1e-2);
        // Column 160 and row 120 are the middle of the image: columns beyond it look towards +x,
        // rows below it towards -y. The centre pixel itself must give neither sign.
        EXPECT_EQ(r.dir[0] > 0, x > 160) << x;
        EXPECT_EQ(r.dir[1]<0, y> 120) << y;
        // A pixel to the right moves the direction to +x.
        EXPECT_GT(d[6], 0);
        // Entry 10 is the y part of the direction's change per row, negative because a row further
        // down looks lower.
        EXPECT_LT(d[10], 0);
    }
    double behind[3] = {0, 0, 5};
    float s[2];
    unsigned char valid = 1;
    camera.projectToScreen(s, behind, &valid);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(s[0], -1);
    camera.worldToScreen(s, behind);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 0);
}

// Two cameras differ only in a bend of 1e-12, so any gap between their results comes from the way
// the derivatives are found. Shifts, an offset and an aperture sample other than (0, 0) make sure
// those terms take part.
TEST(PhysicalCameraSampler, DerivativesOfAnAffineLensMatchTheFiniteDifferences) {
    Frame f;
    TestCamera affine, bent;
    affine.base.lensHorShift = 0.2f;
    affine.base.lensShift = -0.1f;
    affine.base.horizontalOffset = 0.05f;
    bent.base = affine.base;
    // A bend too small to see keeps the five-ray differences.
    bent.base.distortionAmount = 1e-12f;
    f.setup(affine);
    f.setup(bent);
    for (auto [x, y] : {std::pair{30.5, 200.25}, std::pair{300.0, 10.0}}) {
        RayRecord r;
        float a[12], b[12];
        ASSERT_EQ(affine.getScreenRay(x, y, 0, 0.3f, 0.6f, r, nullptr, nullptr, a, nullptr), 1);
        ASSERT_EQ(bent.getScreenRay(x, y, 0, 0.3f, 0.6f, r, nullptr, nullptr, b, nullptr), 1);
        for (int k = 0; k < 12; ++k)
            EXPECT_NEAR(a[k], b[k], 1e-6) << k;
    }
}

// Passing null for the derivatives makes direction trace a single ray, so the reference does not
// depend on the code under test. The lens is checked to be active first; otherwise the comparison
// would run on an unbent image.
TEST(PhysicalCameraSampler, DerivativesThroughAMeasuredLensMatchTheFiniteDifferences) {
    Frame f;
    TestCamera camera;
    camera.base.distortionType = PhysicalCameraParams::kLensFile;
    camera.base.lensFilePath = LUMO_SOURCE_ROOT "/scenes/lens/barrel.lxlens";
    camera.base.lensShift = 0.1f;
    f.setup(camera);
    ASSERT_EQ(camera.lensModelActive, 1);
    auto direction = [&](double x, double y) {
        RayRecord r;
        EXPECT_EQ(camera.getScreenRay(x, y, 0, 0.3f, 0.6f, r, nullptr, nullptr, nullptr, nullptr),
                  1);
        return Point3(r.dir[0], r.dir[1], r.dir[2]);
    };
    for (auto [x, y] : {std::pair{30.5, 200.25}, std::pair{300.0, 10.0}, std::pair{160.0, 120.0}}) {
        RayRecord r;
        float d[12];
        ASSERT_EQ(camera.getScreenRay(x, y, 0, 0.3f, 0.6f, r, nullptr, nullptr, d, nullptr), 1);
        // Neighbours 0.02 pixel apart are scaled by 50. That also enlarges the rounding of the
        // float directions, about 6e-8, to some 3e-6, which the tolerances below must allow for.
        Point3 dx = (direction(x + 0.01, y) - direction(x - 0.01, y)) * 50.0f;
        Point3 dy = (direction(x, y + 0.01) - direction(x, y - 0.01)) * 50.0f;
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(d[a], 0);
            EXPECT_NEAR(d[6 + a], dx[a], 2e-5 * (1 + std::fabs(dx[a]))) << x << " " << a;
            EXPECT_NEAR(d[9 + a], dy[a], 2e-5 * (1 + std::fabs(dy[a]))) << y << " " << a;
        }
    }
}

// The image distance is 50 and half the film 50 * tan(60 degrees), so the ray at column 0 has a
// cosine of 0.5 and meets the near plane at 10 / 0.5 = 20. The centre ray runs along the axis and
// gets the plane distances themselves.
TEST(PhysicalCameraSampler, ClippingDistancesAlongTheRay) {
    Frame f;
    TestCamera camera;
    camera.clip = 1;
    // The image's left edge is 60 degrees off the axis.
    camera.base.filmWidth = float(2 * 50 * std::tan(3.14159265358979 / 3));
    f.setup(camera);
    RayRecord r;
    double n = -1, fr = -1;
    camera.getScreenRay(160, 120, 0, 0, 0, r, &n, &fr, nullptr, nullptr);
    EXPECT_NEAR(n, 10, 1e-4);
    EXPECT_NEAR(fr, 1000, 1e-2);
    camera.getScreenRay(0, 120, 0, 0, 0, r, &n, &fr, nullptr, nullptr);
    EXPECT_NEAR(n, 20, 1e-3);
}

// A bundle of the rays through columns x0 and x1 of row 120, at time 0 and the aperture's
// sample (0, 0).
int twoRaysOfRow120(TestCamera& camera, CameraRayBundle& b, double x0, double x1) {
    b.count = 2;
    b.time[0] = b.time[1] = 0;
    double x[2] = {x0, x1}, y[2] = {120, 120};
    float u[2] = {0, 0}, v[2] = {0, 0};
    return camera.getScreenRayBundle(b, x, y, u, v);
}

// With an amount of 8 the bent image reaches at most 1 / sqrt(8) = 0.354 image distances from the
// axis, while column 0 lies at 18 / 50 = 0.36, so its ray fails. The good ray beside it must keep
// its own range and colour.
TEST(PhysicalCameraSampler, ABundleMarksItsFailedRays) {
    Frame f;
    TestCamera camera;
    camera.base.distortionType = PhysicalCameraParams::kQuadratic;
    camera.base.distortionAmount = 8;  // the focus surface ends before the image's edge
    f.setup(camera);
    CameraRayBundle b;
    EXPECT_EQ(twoRaysOfRow120(camera, b, 160, 0), 0);
    EXPECT_EQ(b.nearT[0], 0);
    EXPECT_EQ(b.farT[0], kUnclippedFar);
    EXPECT_EQ(b.colour[0][0], 1);
    EXPECT_EQ(b.nearT[1], kFailedCameraRay);
    EXPECT_EQ(b.farT[1], kFailedCameraRay);
    EXPECT_EQ(b.colour[1][1], 0);
}

// Moves pixels 10 to the right, and fails left of column 100.
struct ShiftingMapper : DistortionMapper {
    // The outputs are written even on failure, so a caller has to go by the return value.
    int map(double x, double y, double* outX, double* outY, int, int) override {
        *outX = x + 10, *outY = y;
        return x >= 100;
    }
    int inverseMap(double x, double y, double* outX, double* outY, int, int) override {
        *outX = x, *outY = y;
        return 1;
    }
};

// Pixel 200 through the mapper must equal pixel 210 without it. Asking for derivatives sends all
// five film points through the map, and column 50 shows that a refusal there fails the whole
// request.
TEST(PhysicalCameraSampler, ATextureMapMovesThePixelAndItsFailureFailsTheRay) {
    Frame f;
    TestCamera plain;
    f.setup(plain);
    TestCamera mapped;
    ShiftingMapper mapper;
    mapped.base.distortionType = PhysicalCameraParams::kTexture;
    mapped.base.distortionMapper = &mapper;
    f.setup(mapped);
    RayRecord a, b;
    float d[12];
    ASSERT_EQ(mapped.getScreenRay(200, 120, 0, 0, 0, a, nullptr, nullptr, d, nullptr), 1);
    ASSERT_EQ(plain.getScreenRay(210, 120, 0, 0, 0, b, nullptr, nullptr, nullptr, nullptr), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a.dir[i], b.dir[i], 1e-6);
    EXPECT_EQ(mapped.getScreenRay(50, 120, 0, 0, 0, a, nullptr, nullptr, d, nullptr), 0);

    CameraRayBundle bundle;
    EXPECT_EQ(twoRaysOfRow120(mapped, bundle, 200, 50), 0);
    EXPECT_EQ(bundle.farT[0], kUnclippedFar);
    EXPECT_EQ(bundle.farT[1], kFailedCameraRay);
    // Colour is indexed by channel and then by ray, so this is the failed second ray.
    EXPECT_EQ(bundle.colour[0][1], 0);
}

// A failed load must leave the camera working without the lens and log exactly one line. The
// second set-up then uses a readable file, which shows that the failure does not carry over to the
// next frame.
TEST(PhysicalCameraSampler, AnUnreadableLensFileIsLoggedAndLeftOut) {
    Frame f;
    std::vector<LogLine> lines;
    f.core.progressLog().setSink([&](const LogLine& l) { lines.push_back(l); });
    TestCamera camera;
    camera.base.distortionType = PhysicalCameraParams::kLensFile;
    camera.base.lensFilePath = "/nonexistent/lens.lxlens";
    f.setup(camera);
    EXPECT_EQ(camera.lensModelActive, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].code, kLogUnreadableFile);
    EXPECT_EQ(lines[0].text,
              "cam: lens file \"/nonexistent/lens.lxlens\": Cannot open input file "
              "`/nonexistent/lens.lxlens'");

    camera.base.lensFilePath = LUMO_SOURCE_ROOT "/scenes/lens/barrel.lxlens";
    f.setup(camera);
    ASSERT_EQ(camera.lensModelActive, 1);
    EXPECT_DOUBLE_EQ(camera.timeSamples[0].lensCoefficients.k1, 0.1);
    // The ray of pixel 272.5 leaves through the undistorted position further out.
    RayRecord bent, straight;
    camera.getScreenRay(272.5, 120, 0, 0, 0, bent, nullptr, nullptr, nullptr, nullptr);
    // filmPoint looks at this flag for each ray, so clearing it gives the straight ray without
    // another set-up.
    camera.lensModelActive = 0;
    camera.getScreenRay(272.5, 120, 0, 0, 0, straight, nullptr, nullptr, nullptr, nullptr);
    EXPECT_GT(bent.dir[0], straight.dir[0]);
}

// The middle multiplier is left alone and must come back as its default of 1.
TEST(PhysicalCameraSampler, ExposureMultiplierOfTheFirstTimeSample) {
    Frame f;
    TestCamera camera;
    camera.base.exposureMultiplier[0] = 0.5f;
    camera.base.exposureMultiplier[2] = 0.25f;
    f.setup(camera);
    Color e = camera.getExposureMultiplier();
    EXPECT_FLOAT_EQ(e.r, 0.5f);
    EXPECT_FLOAT_EQ(e.g, 1);
    EXPECT_FLOAT_EQ(e.b, 0.25f);
}

}  // namespace
}  // namespace LumoUtils
