// The Fast SSS scene rendered by lumohost as a user renders it: the same bytes on one thread and
// on six, light past the terminator where a plain diffuse sphere is dark, the red rim the back
// scattering adds on the "Fast" sphere, the LumoSSS2 layer on the spheres only, and parameters
// of the wrong type or name refused before anything is rendered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "exr_test_support.h"
#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

class FastSSSRender : public LumohostTest {
  protected:
    FastSSSRender() : LumohostTest("lumohost_fastsss_") {}
    void SetUp() override {
        LumohostTest::SetUp();
        std::ifstream in(std::string(LUMO_SCENES) + "/fastsss.json");
        scene_.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(scene_.empty());
    }
    // The scene with every occurrence of each `from` replaced by its `to`.
    fs::path variant(const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& edits) {
        std::string s = scene_;
        for (const auto& [from, to] : edits) {
            EXPECT_NE(s.find(from), std::string::npos) << from;
            for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
                s.replace(at, from.size(), to);
        }
        return write(name, s);
    }
    int render(const fs::path& scene, const fs::path& png, int threads, const fs::path& exr = {}) {
        std::string cmd = "render \"" + scene.string() + "\" --size 240x120 --spp 1 --threads " +
                          std::to_string(threads) + " -o \"" + png.string() + "\"";
        if (!exr.empty())
            cmd += " --elements \"" + exr.string() + "\"";
        return run(cmd);
    }
    // Mean of channel c (or of the three channels' sum, c = -1) over a box of the image.
    static double mean(const Image& img, int x0, int y0, int x1, int y1, int c = -1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += c < 0 ? img.luma(x, y) : img.at(x, y)[c];
        return sum / ((x1 - x0) * (y1 - y0));
    }
    Image rendered(const fs::path& scene, const std::string& name) {
        Image img;
        EXPECT_EQ(render(scene, dir_ / name, 4), 0) << errors;
        EXPECT_TRUE(readPng(dir_ / name, img));
        return img;
    }
    std::string scene_;
};

TEST_F(FastSSSRender, ThreadIndependentLitPastTheTerminatorAndTheLayerOnTheSpheres) {
    fs::path scene = write("fastsss.json", scene_);
    fs::path one = dir_ / "one.png", six = dir_ / "six.png", exr = dir_ / "six.exr";
    ASSERT_EQ(render(scene, one, 1), 0) << errors;
    ASSERT_EQ(render(scene, six, 6, exr), 0) << errors;
    EXPECT_TRUE(slurp(one) == slurp(six)) << "the same bytes whatever the thread count";

    Exr layers = readExr(exr);
    ASSERT_TRUE(layers.channels.count("sss.R")) << "the LumoSSS2 layer";
    EXPECT_GT(layers.at("sss.R", 60, 56), 0.0f) << "on the Naive sphere";
    EXPECT_GT(layers.at("sss.R", 170, 56), 0.0f) << "on the Fast sphere";
    EXPECT_EQ(layers.at("sss.R", 120, 100), 0.0f) << "none on the floor";

    // Past the terminator, where a Standard sphere of the diffuse colour S + D' is dark,
    // light scattered from the lit side still reaches both.
    Image sss;
    ASSERT_TRUE(readPng(six, sss));
    Image plain =
        rendered(variant("plain.json", {{"\"material\": \"waxNaive\"", "\"material\": \"plain\""},
                                        {"\"material\": \"waxFast\"", "\"material\": \"plain\""},
                                        {"{\"name\": \"floor\"",
                                         "{\"name\": \"plain\", \"class\": \"Standard\", "
                                         "\"params\": {\"diffuse\": [0.9232, 0.584, 0.357]}},"
                                         "{\"name\": \"floor\""}}),
                 "plain.png");
    EXPECT_GT(mean(sss, 75, 54, 81, 59), 1.3 * mean(plain, 75, 54, 81, 59)) << "Naive";
    EXPECT_GT(mean(sss, 185, 54, 193, 59), 1.3 * mean(plain, 185, 54, 193, 59)) << "Fast";
}

TEST_F(FastSSSRender, BackScatteringAddsARedRimOnTheFastSphere) {
    Image deep = rendered(write("fastsss.json", scene_), "deep.png");
    Image none =
        rendered(variant("none.json", {{"\"backscatter_depth\": 5", "\"backscatter_depth\": 0"}}),
                 "none.png");
    // The top of the Fast sphere, where the light behind it comes through.
    EXPECT_GT(mean(deep, 176, 20, 192, 27, 0), mean(none, 176, 20, 192, 27, 0) + 10);
    EXPECT_NEAR(mean(deep, 176, 20, 192, 27, 2), mean(none, 176, 20, 192, 27, 2), 1) << "red only";
    // The Naive sphere does not read the depth.
    EXPECT_EQ(mean(deep, 40, 20, 100, 100), mean(none, 40, 20, 100, 100));
}

TEST_F(FastSSSRender, ParametersOfTheWrongTypeOrNameAreRefused) {
    struct Case {
        std::string from, to, names;
    } cases[] = {
        {"\"subdivs\": 4", "\"subdivs\": \"four\"", "subdivs"},
        {"\"subdivs\": 4", "\"subdivs\": 4, \"shallow_colour\": [1, 1, 1]", "shallow_colour"},
        {"\"backscatter_depth\": 5", "\"backscatter_depth\": [5]", "backscatter_depth"},
    };
    for (const Case& c : cases) {
        fs::path png = dir_ / "refused.png";
        EXPECT_EQ(render(variant("bad.json", {{c.from, c.to}}), png, 2), 1) << c.to;
        EXPECT_NE(errors.find(c.names), std::string::npos) << errors;
        EXPECT_NE(errors.find("wax"), std::string::npos) << "names the material: " << errors;
        EXPECT_FALSE(fs::exists(png)) << "nothing rendered";
    }
}

}  // namespace
