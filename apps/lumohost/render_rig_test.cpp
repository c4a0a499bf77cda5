// The stereo rig through lumohost: the example scene's rig, made by two clicks, renders the
// marker below it right of centre through the left camera, centred through the rig's centre
// and left of centre through the right camera, by the parallax of the cameras' spacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

class LumohostRig : public LumohostTest {
  protected:
    LumohostRig() : LumohostTest("lumohost_rig_") {}
    // The middle of the marker's disc: between its leftmost and rightmost reddish pixels.
    double markerColumn(const std::string& camera) {
        const fs::path scene = fs::path(LUMO_SCENES) / "stereo_rig.json";
        fs::path out = dir_ / (camera + ".png");
        EXPECT_EQ(run("render \"" + scene.string() + "\" --camera " + camera + " --spp 1 -o \"" +
                      out.string() + "\""),
                  0)
            << errors;
        Image img;
        if (!readPng(out, img))
            return -1;
        int lo = img.width, hi = -1;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const unsigned char* p = img.at(x, y);
                if (int(p[0]) - int(p[2]) > 20) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
        return hi >= 0 ? 0.5 * (lo + hi + 1) : -1;
    }
};

TEST_F(LumohostRig, CamerasSeeTheMarkerByTheirParallax) {
    // Cameras 3 units to either side, 50 above the marker, 45 degrees over 320 pixels.
    const double expected = 3.0 / 50.0 / std::tan(22.5 * 3.14159265358979 / 180) * 160;
    const double left = markerColumn("left"), centre = markerColumn("rig"),
                 right = markerColumn("right");
    ASSERT_GT(centre, 0);
    EXPECT_NEAR(centre, 160, 1);
    EXPECT_NEAR(left - centre, expected, 1);
    EXPECT_NEAR(right - centre, -expected, 1);
}

TEST_F(LumohostRig, CreationMistakesAreRefused) {
    struct Case {
        const char* create;
        const char* message;
    } cases[] = {
        {R"([{"class": "Sphere", "clicks": [[0, 0]]}])", "can't be created by clicks"},
        {R"([{"class": "LumoStereoRig", "clicks": []}])", "\"clicks\" expects"},
        {R"([{"class": "LumoStereoRig", "clicks": [[0, "a"]]}])", "\"clicks\" expects"},
        {R"([{"class": "LumoStereoRig", "clicks": [[0, 0], [0, 1]], "names": ["m"]}])",
         "the name \"m\" is taken"},
        {R"([{"class": "LumoStereoRig", "clicks": [[0, 0]], "colour": 1}])", "unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.create);
        fs::path scene =
            write("bad.json",
                  std::string(R"({"objects": [{"name": "m", "class": "Sphere"}], "create": )") +
                      c.create + "}");
        EXPECT_EQ(run("render \"" + scene.string() + "\" -o \"" + (dir_ / "x.png").string() + "\""),
                  1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

}  // namespace
