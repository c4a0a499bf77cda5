// lumohost render through the physical camera, read back by numbers: exposure, natural
// vignetting, the measured lens, depth of field, the image's orientation and a lens file that
// cannot be read. The camera looks from (0, -200, 0) along +y at a wall 200 units away, at
// 0.001 m a unit, so its defaults (film 36 mm, lens 40 mm, focus at the 200-unit target
// distance) give an image distance of 50 units.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

const char kWall[] = R"(
    {"name": "wall", "class": "Plane", "params": {"length": 2000, "width": 2000},
     "rotation": [-90, 0, 0], "material": "white"},)";

// The wall faces the camera and the light shines along the view, so every point of the wall
// is lit alike and what differs across the image is the camera's.
std::string wallScene(const std::string& cameraParams, const char* objects = kWall) {
    return R"({
  "units": {"metresPerUnit": 0.001},
  "render": {"width": 320, "height": 240, "spp": 4, "camera": "cam", "background": [0, 0, 0]},
  "materials": [{"name": "white", "class": "Standard", "params": {"diffuse": [0.5, 0.5, 0.5]}}],
  "objects": [)" +
           std::string(objects) +
           R"(
    {"name": "light", "class": "Directional", "params": {"multiplier": 1},
     "position": [0, -200, 0], "target": [0, 0, 0]},
    {"name": "cam", "class": "LumoPhysicalCamera", "params": )" +
           cameraParams + R"(, "position": [0, -200, 0], "target": [0, 0, 0]}
  ]
})";
}

// The brightest column of row y.
int brightestColumn(const Image& img, int y) {
    int best = 0;
    for (int x = 1; x < img.width; ++x)
        if (img.luma(x, y) > img.luma(best, y))
            best = x;
    return best;
}

class LumohostCamera : public LumohostTest {
  protected:
    LumohostCamera() : LumohostTest("lumohost_camera_") {}

    bool render(const std::string& scene, Image& img, const std::string& options = "") {
        fs::path file = write("scene.json", scene);
        fs::path out = dir_ / "out.png";
        int rc = run("render \"" + file.string() + "\" -o \"" + out.string() + "\" " + options);
        EXPECT_EQ(rc, 0) << errors;
        return rc == 0 && readPng(out, img);
    }
};

TEST_F(LumohostCamera, ExposureScalesTheImageByItsMultiplier) {
    // ISO 2500 at the defaults: 2500 * 1500 / pi * (1/120) / 10^2 * (0.15 / 30) = 0.497359.
    Image off, on;
    ASSERT_TRUE(render(wallScene(R"({"exposure": false, "vignetting": false})"), off));
    ASSERT_TRUE(render(wallScene(R"({"ISO": 2500, "vignetting": false,
        "whiteBalance": [1, 1, 1]})"),
                       on));
    float a = off.linear(160, 120, 0), b = on.linear(160, 120, 0);
    ASSERT_GT(a, 0.1f);
    EXPECT_NEAR(b / a, 0.497359f, 0.02f * 0.497359f);
    EXPECT_EQ(on.at(160, 120)[3], 255) << "alpha is not exposed";
}

TEST_F(LumohostCamera, CornersDarkenByTheFourthPowerOfTheCosine) {
    Image img;
    ASSERT_TRUE(render(wallScene(R"({"exposure": false})"), img));
    float centre = img.linear(160, 120, 0);
    ASSERT_GT(centre, 0.1f);
    // The corner is 22.5 units off the axis on the 50-unit image distance: cos^4 = 0.6916.
    EXPECT_NEAR(img.linear(0, 0, 0) / centre, 0.693f, 0.01f);
    EXPECT_NEAR(img.linear(319, 239, 0) / centre, 0.693f, 0.01f);
}

TEST_F(LumohostCamera, TheMeasuredLensMovesAMarkerAlongItsRadius) {
    write("k05.lxlens",
          "version 0.1\n# Calibration photo #1 begin\nfocalLength=40\nflags=1\nk1=0.5\n"
          "# Calibration photo #1 end\n");
    // A thin strip where the undistorted image shows column 272.5: 0.3516 of the film right of
    // the centre, times 36 * 200 / 50 on the wall's plane.
    const char strip[] = R"(
    {"name": "strip", "class": "Plane", "params": {"length": 2000, "width": 1.5},
     "rotation": [-90, 0, 0], "position": [50.625, 0, 0], "material": "white"},)";
    Image plain, bent;
    ASSERT_TRUE(render(wallScene(R"({"exposure": false, "vignetting": false})", strip), plain));
    EXPECT_NEAR(brightestColumn(plain, 120), 272, 1);
    ASSERT_TRUE(render(wallScene(R"({"exposure": false, "vignetting": false,
        "distortion_type": 2, "lens_file": "k05.lxlens"})",
                                 strip),
                       bent));
    // Pixel 260 sits 0.5 of the half diagonal out; 0.5 (1 + 0.5 * 0.25) = 0.5625 is 272.5.
    EXPECT_NEAR(brightestColumn(bent, 120), 260, 1);
}

TEST_F(LumohostCamera, AnObjectOnTheCamerasRightIsInTheRightHalf) {
    const char ball[] = R"(
    {"name": "ball", "class": "Sphere", "params": {"radius": 10}, "position": [40, 0, 0],
     "material": "white"},)";
    Image img;
    ASSERT_TRUE(render(wallScene(R"({"exposure": false})", ball), img));
    int column = brightestColumn(img, 120);
    EXPECT_GT(column, 160);
    EXPECT_EQ(img.luma(320 - 1 - column, 120), 0);
}

TEST_F(LumohostCamera, AnUnreadableLensFileIsReportedAndTheFrameStillRenders) {
    fs::path file = write("scene.json", wallScene(R"({"exposure": false, "distortion_type": 2,
        "lens_file": "missing.lxlens"})"));
    fs::path out = dir_ / "out.png";
    EXPECT_EQ(run("render \"" + file.string() + "\" -o \"" + out.string() + "\""), 1);
    EXPECT_NE(errors.find("cam: lens file"), std::string::npos) << errors;
    EXPECT_NE(errors.find("missing.lxlens"), std::string::npos) << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    EXPECT_GT(img.linear(160, 120, 0), 0.1f);
}

// The 10-90% width, in pixels, of a dark-to-bright edge across the image's columns, from the
// rows' mean linear red (the mean keeps the aperture's sampling noise out of the width).
float edgeWidth(const Image& img) {
    std::vector<double> column(std::size_t(img.width), 0.0);
    for (int y = img.height / 4; y < img.height * 3 / 4; ++y)
        for (int x = 0; x < img.width; ++x)
            column[std::size_t(x)] += img.linear(x, y, 0);
    double lo = column[std::size_t(img.width / 8)], hi = column[std::size_t(img.width * 7 / 8)];
    auto crossing = [&](double level) {
        double v = lo + (hi - lo) * level;
        for (int x = 1; x < img.width; ++x)
            if (column[std::size_t(x)] >= v) {
                double a = column[std::size_t(x - 1)], b = column[std::size_t(x)];
                return float(x - 1 + (v - a) / (b - a));
            }
        return float(img.width);
    };
    return crossing(0.9) - crossing(0.1);
}

TEST_F(LumohostCamera, DepthOfFieldKeepsTheFocusPlaneSharpAndBlursByTheApertureBehindIt) {
    // f/2 at 40 mm on a 1 cm unit: a 2-unit aperture focused at 70. A half plane whose edge
    // lies on the axis, at distance d: in focus at 70; at 140 its image forms 0.125 units
    // before the film, a blur disc of 5.4 pixels across, whose edge rises 10-90% over 0.687
    // of its diameter, 3.7 pixels.
    auto halfPlaneAt = [](int d) {
        return R"({
  "units": {"metresPerUnit": 0.01},
  "render": {"width": 320, "height": 240, "spp": 16, "camera": "cam", "background": [0, 0, 0]},
  "materials": [{"name": "white", "class": "Standard", "params": {"diffuse": [0.8, 0.8, 0.8]}}],
  "objects": [
    {"name": "half", "class": "Plane", "params": {"length": 400, "width": 200},
     "rotation": [-90, 0, 0], "position": [100, )" +
               std::to_string(d) + R"(, 0], "material": "white"},
    {"name": "light", "class": "Directional", "params": {"multiplier": 1},
     "position": [0, -100, 0], "target": [0, 0, 0]},
    {"name": "cam", "class": "LumoPhysicalCamera", "params": {"exposure": false,
     "vignetting": false, "specify_focus": true, "focus_distance": 70, "f_number": 2,
     "use_dof": true}, "position": [0, 0, 0], "target": [0, 100, 0]}
  ]
})";
    };
    Image sharp, blurred;
    ASSERT_TRUE(render(halfPlaneAt(70), sharp));
    ASSERT_TRUE(render(halfPlaneAt(140), blurred));
    EXPECT_LE(edgeWidth(sharp), 1.5f);
    EXPECT_NEAR(edgeWidth(blurred), 3.7f, 0.7f);
}

TEST_F(LumohostCamera, ExampleSceneRenders) {
    fs::path out = dir_ / "pc.png";
    ASSERT_EQ(run("render \"" + std::string(LUMO_SCENES) + "/physical_camera.json\" --spp 2 -o \"" +
                  out.string() + "\""),
              0)
        << errors;
    Image img;
    ASSERT_TRUE(readPng(out, img));
    // The middle sphere, in focus, is bright at its centre.
    EXPECT_GT(img.luma(160, 110), 100);
}

TEST_F(LumohostCamera, ViewportFromASecondCameraShowsTheSelectedCamerasCone) {
    std::string scene = std::string(LUMO_SCENES) + "/physical_camera.json";
    auto drawnPixels = [&](const std::string& extra) {
        fs::path out = dir_ / "view.png";
        EXPECT_EQ(run("viewport \"" + scene + "\" --camera overview " + extra + " -o \"" +
                      out.string() + "\""),
                  0)
            << errors;
        Image img;
        EXPECT_TRUE(readPng(out, img));
        // Pixels off the viewport's grey: the camera's icon, target line and surfaces.
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                n += std::abs(img.at(x, y)[2] - img.at(x, y)[0]) > 40;
        return n;
    };
    int plain = drawnPixels("");
    int selected = drawnPixels("--select cam");
    EXPECT_GT(plain, 0);
    EXPECT_GT(selected, plain + 200);
    EXPECT_EQ(run("viewport \"" + scene + "\" --camera ground"), 1);
    EXPECT_NE(errors.find("not a camera"), std::string::npos) << errors;
}

// Seen from straight above, the camera's line to its target runs right across the middle
// row: a click on it picks the camera with its target, unless only the selection may be
// picked and the target is not in it.
TEST_F(LumohostCamera, PickingTheTargetLinePicksTheCameraWithItsTarget) {
    fs::path scene = write("pick.json", R"({
  "units": {"metresPerUnit": 0.001},
  "render": {"width": 320, "height": 240, "camera": "overview"},
  "objects": [
    {"name": "cam", "class": "LumoPhysicalCamera", "params": {"show_camera_cone": 2},
     "position": [0, 0, 0], "target": [100, 0, 0]},
    {"name": "overview", "class": "TargetCamera", "params": {"fov": 60},
     "position": [50, -1, 500], "target": [50, 0, 0]}
  ]
})");
    struct Case {
        int row;
        std::string options, picked;
    };
    const Case cases[] = {
        {120, "", "cam\ncam.Target\n"},
        {140, "", ""},  // 20 pixels off the line
        {120, "--select cam --selected-only", ""},
        {120, "--select cam cam.Target --selected-only", "cam\ncam.Target\n"},
    };
    for (const Case& c : cases) {
        // 10 units right of the view's centre, 500 below the eye: 5.5 pixels right.
        ASSERT_EQ(run("viewport \"" + scene.string() + "\" --pick 166 " + std::to_string(c.row) +
                      " " + c.options),
                  0)
            << errors;
        EXPECT_EQ(output, c.picked) << c.row << " " << c.options;
    }
}

}  // namespace
