// The render loop's camera path: rays one by one or in bundles, the aperture, clipping, ray
// colours, failed rays, derivatives and the exposure multiplier.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "lumocore/camera.h"
#include "lumocore/context.h"
#include "lumocore/core.h"
#include "lumocore/render_loop.h"
#include "test_primitives.h"

namespace LumoUtils {
namespace {

// Equals the default tile size in Scene::render, so a tile row spans the whole image; the bundle
// size check depends on that.
constexpr int kSize = 32;

// The core's pinhole seen through the interface, with switches for what a camera plug-in does.
class ScriptedCamera : public LumoCamera {
  public:
    // Identity matrix: the eye sits at the origin looking down -z. The plain pinhole in the first
    // test must use the same matrix and angle for its image to match.
    ScriptedCamera() : pinhole_(Matrix3(), 0.9f, kSize, kSize) {}

    int getScreenRay(double x, double y, double time, float u, float v, RayRecord& out,
                     double* nearT, double* farT, float derivatives[12], float colour[3]) override {
        {
            // Render threads call this at the same time, so the list needs the lock. Recording
            // comes before the failure switch, so failed rays are counted too.
            std::lock_guard<std::mutex> lock(mutex_);
            apertures.push_back({u, v});
        }
        if (failLeftHalf && x < kSize / 2)
            return 0;
        int ok = pinhole_.getScreenRay(x, y, time, u, v, out, nearT, farT, derivatives, colour);
        // The overrides follow the pinhole call so that they win over anything it wrote. Each
        // output pointer may be null.
        if (nearT)
            *nearT = nearClip;
        if (farT)
            *farT = farClip;
        if (colour)
            for (int c = 0; c < 3; ++c)
                colour[c] = rayColour[c];
        // The values 1 to 12 differ in every slot, so a swapped or misplaced derivative shows up
        // in the comparison.
        if (derivatives && fixedDerivatives)
            for (int k = 0; k < 12; ++k)
                derivatives[k] = float(k + 1);
        return ok;
    }

    int getScreenRayBundle(CameraRayBundle& b, const double x[], const double y[], const float u[],
                           const float v[]) override {
        largestBundle = std::max(largestBundle.load(), b.count);
        // Comes back to getScreenRay for each sample, so the switches and the aperture list work
        // the same in both modes.
        return screenRaysIntoBundle(*this, b, x, y, u, v);
    }

    int wantsRayBundles() override { return bundles; }
    Color getExposureMultiplier() override { return exposure; }

    bool bundles = false, failLeftHalf = false, fixedDerivatives = false;
    double nearClip = 0, farClip = kUnclippedFar;
    float rayColour[3] = {1, 1, 1};
    Color exposure = Color(1, 1, 1);
    std::atomic<int> largestBundle{0};
    std::mutex mutex_;
    std::vector<std::pair<float, float>> apertures;

  private:
    CorePinholeCamera pinhole_;
};

// Keeps the differentials of the camera ray of the image's centre pixel.
class DiffRecorder : public SurfaceShader {
  public:
    void shade(LumoContext& ctx) override {
        ctx.resultColor = Color(0.5f, 0.5f, 0.5f);
        // Limiting the store to one pixel keeps threads that shade other pixels from overwriting
        // the result.
        if (ctx.pixelX == kSize / 2 && ctx.pixelY == kSize / 2)
            diffs = ctx.diffs;
    }
    RayDifferentials diffs;
};

struct Scene {
    Scene(bool depthOfField = false) {
        core.frameData().renderThreads = 4;
        core.settings().background = Color(0.1f, 0.2f, 0.3f);
        core.sequenceSettings().depthOfField = depthOfField;
        core.beginFrame();
        core.addTriangleMesh(makeSphereMesh(Point3(0, 0, -5), 1.5f, 24, 48));
        core.compileScene();
    }
    // Can be called repeatedly on one compiled scene, which lets a test compare cameras with
    // everything else unchanged.
    Framebuffer render(LumoCamera& camera, int spp = 3, int tileSize = 32) {
        Framebuffer image(kSize, kSize);
        RenderOptions options;
        options.samplesPerPixel = spp;
        options.tileSize = tileSize;
        EXPECT_TRUE(renderFrame(core, camera, image, options));
        return image;
    }
    LumoCore core;
};

const AColor& centre(const Framebuffer& f) {
    return f.pixel(kSize / 2, kSize / 2);
}

TEST(CameraPath, BundledRaysGiveTheImageOfSingleRays) {
    Scene scene;
    ScriptedCamera single, bundled;
    bundled.bundles = true;
    std::vector<std::uint8_t> a = scene.render(single).toRgba8();
    std::vector<std::uint8_t> b = scene.render(bundled).toRgba8();
    EXPECT_EQ(a, b);
    // A tile row of 32 pixels at 3 samples is one full bundle and a part.
    EXPECT_EQ(bundled.largestBundle.load(), kCameraBundleSize);
    // Zero shows that the loop never used the bundle entry point for a camera that did not ask for
    // it.
    EXPECT_EQ(single.largestBundle.load(), 0);
    // The bare pinhole must give the same image, which shows that the scripted wrapper changes
    // nothing while its switches are off.
    CorePinholeCamera pinhole(Matrix3(), 0.9f, kSize, kSize);
    EXPECT_EQ(scene.render(pinhole).toRgba8(), a);
}

TEST(CameraPath, ApertureIsTheCentreWithoutDepthOfField) {
    for (bool dof : {false, true}) {
        Scene scene(dof);
        ScriptedCamera camera;
        // Varies together with depth of field, so single rays are checked with it off and bundles
        // with it on.
        camera.bundles = dof;
        scene.render(camera, 2);
        // True for an empty list as well; the size check below rules that out.
        bool allCentre = std::all_of(camera.apertures.begin(), camera.apertures.end(),
                                     [](auto p) { return p.first == 0 && p.second == 0; });
        EXPECT_EQ(allCentre, !dof);
        // One getScreenRay call per sample: 32 * 32 * 2 = 2048, whether or not bundles are used.
        EXPECT_EQ(camera.apertures.size(), std::size_t(kSize * kSize * 2));
    }
}

TEST(CameraPath, ClippingColourFailureAndExposure) {
    for (bool bundles : {false, true}) {
        Scene scene;
        ScriptedCamera plain;
        plain.bundles = bundles;
        AColor ref = centre(scene.render(plain));
        AColor sky = scene.render(plain).pixel(0, 0);
        // The later checks scale or compare this pixel, so they mean something only if the centre
        // really hits the sphere.
        ASSERT_GT(ref.a, 0.99f);

        ScriptedCamera shortFar;
        shortFar.bundles = bundles;
        // Ends the ray before the sphere's front at about 3.5, so the centre has no coverage.
        shortFar.farClip = 2;
        EXPECT_FLOAT_EQ(centre(scene.render(shortFar)).a, 0) << bundles;
        ScriptedCamera farNear;
        farNear.bundles = bundles;
        // Starts the ray beyond the sphere's back at about 6.5, so the centre shows the background
        // blue.
        farNear.nearClip = 10;
        EXPECT_FLOAT_EQ(centre(scene.render(farNear)).b, sky.b) << bundles;

        ScriptedCamera tinted;
        tinted.bundles = bundles;
        // Half, full and zero in the three channels show that the ray colour applies per channel;
        // alpha must stay as it was.
        tinted.rayColour[0] = 0.5f;
        tinted.rayColour[2] = 0;
        AColor t = centre(scene.render(tinted));
        EXPECT_FLOAT_EQ(t.r, ref.r * 0.5f);
        EXPECT_FLOAT_EQ(t.g, ref.g);
        EXPECT_FLOAT_EQ(t.b, 0);
        EXPECT_FLOAT_EQ(t.a, ref.a);

        ScriptedCamera exposed;
        exposed.bundles = bundles;
        exposed.exposure = Color(2, 0.5f, 0.25f);
        Framebuffer e = scene.render(exposed);
        EXPECT_FLOAT_EQ(centre(e).r, ref.r * 2);
        EXPECT_FLOAT_EQ(centre(e).g, ref.g * 0.5f);
        EXPECT_FLOAT_EQ(centre(e).b, ref.b * 0.25f);
        EXPECT_FLOAT_EQ(centre(e).a, ref.a);
        // Exposure scales the background too, not just shaded hits.
        EXPECT_FLOAT_EQ(e.pixel(0, 0).b, sky.b * 0.25f);

        // A failed ray is black and transparent, not the background.
        ScriptedCamera failing;
        failing.bundles = bundles;
        failing.failLeftHalf = true;
        Framebuffer f = scene.render(failing, 1);
        EXPECT_EQ(f.pixel(0, 0).r, 0);
        EXPECT_EQ(f.pixel(0, 0).b, 0);
        EXPECT_EQ(f.pixel(0, 0).a, 0);
        // The right end of the same row still shows the background, so a failure stays confined to
        // its own rays.
        EXPECT_FLOAT_EQ(f.pixel(kSize - 1, 0).b, sky.b);
    }
}

TEST(CameraPath, DerivativesBecomeTheRayDifferentials) {
    for (bool bundles : {false, true}) {
        Scene scene;
        DiffRecorder shader;
        scene.core.setSurfaceShader(&shader);
        ScriptedCamera camera;
        camera.bundles = bundles;
        camera.fixedDerivatives = true;
        // One sample per pixel, so the recorded differentials come from a single camera ray.
        scene.render(camera, 1);
        const RayDifferentials& d = shader.diffs;
        // The twelve values arrive unscaled in groups of three: origin by x, origin by y,
        // direction by x, direction by y. Small whole numbers are exact in float, so plain
        // equality works.
        EXPECT_EQ(d.dOdx, Point3(1, 2, 3));
        EXPECT_EQ(d.dOdy, Point3(4, 5, 6));
        EXPECT_EQ(d.dDdx, Point3(7, 8, 9));
        EXPECT_EQ(d.dDdy, Point3(10, 11, 12));
    }
}

}  // namespace
}  // namespace LumoUtils
