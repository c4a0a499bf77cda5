// The Fast SSS 2 scene rendered by lumohost as a user renders it: the same bytes on one thread
// and on six, the light map written at frame 7 and read back for the same image, the LumoSSS2
// layer where the subsurface spheres are (and their direct light out of the renderer's lighting
// channel), and a damaged light map reported with exit status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "exr_test_support.h"
#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

class SSS2Render : public LumohostTest {
  protected:
    SSS2Render() : LumohostTest("lumohost_sss2_") {}
    void SetUp() override {
        LumohostTest::SetUp();
        std::ifstream in(std::string(LUMO_SCENES) + "/sss2.json");
        scene_.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(scene_.empty());
    }
    // The scene with its prepass mode replaced.
    fs::path sceneWithMode(int mode) {
        std::string s = scene_;
        const std::string from = "\"prepass_mode\": 1",
                          to = "\"prepass_mode\": " + std::to_string(mode);
        for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
            s.replace(at, from.size(), to);
        return write("sss2_mode" + std::to_string(mode) + ".json", s);
    }
    int render(const fs::path& scene, const fs::path& png, int threads, const fs::path& exr = {}) {
        std::string cmd = "render \"" + scene.string() + "\" --size 160x100 --spp 1 --threads " +
                          std::to_string(threads) + " -o \"" + png.string() + "\"";
        if (!exr.empty())
            cmd += " --elements \"" + exr.string() + "\"";
        return run(cmd);
    }
    // Mean luma (sum of the channels) of a box of the image.
    static double luma(const Image& img, int x0, int y0, int x1, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += img.luma(x, y);
        return sum / ((x1 - x0) * (y1 - y0));
    }
    std::string scene_;
};

TEST_F(SSS2Render, ThreadIndependentFileRoundTripLayerAndShadowSide) {
    fs::path one = dir_ / "one.png", six = dir_ / "six.png", exr = dir_ / "six.exr";
    fs::path autosave = sceneWithMode(1);
    ASSERT_EQ(render(autosave, one, 1), 0) << errors;
    ASSERT_TRUE(fs::exists(dir_ / "sss20007.lxsssmap")) << "the frame-7 light map";
    ASSERT_EQ(render(autosave, six, 6, exr), 0) << errors;
    EXPECT_TRUE(slurp(one) == slurp(six)) << "the same bytes whatever the thread count";

    fs::path fromFile = dir_ / "from_file.png";
    ASSERT_EQ(render(sceneWithMode(2), fromFile, 6), 0) << errors;
    EXPECT_TRUE(slurp(fromFile) == slurp(six)) << "the map read back gives the same image";

    Exr layers = readExr(exr);
    ASSERT_TRUE(layers.channels.count("sss.R")) << "the LumoSSS2 layer";
    EXPECT_GT(layers.at("sss.R", 31, 48), 0.0f) << "on the skin sphere";
    EXPECT_GT(layers.at("sss.G", 96, 48), 0.0f) << "on the milk sphere";
    EXPECT_EQ(layers.at("sss.R", 80, 92), 0.0f) << "none on the floor";
    EXPECT_EQ(layers.at("sss.R", 128, 48), 0.0f) << "none on the Standard sphere";
    // The renderer's lighting channel: the subsurface layers' direct light is taken out of it
    // (the sss layer has it), the Standard sphere's and the floor's stays.
    for (auto [x, y] : {std::pair{31, 48}, {96, 48}, {60, 48}})
        EXPECT_NEAR(layers.at("Lighting.R", x, y), 0.0f, 1e-4f) << x << "," << y;
    EXPECT_GT(layers.at("Lighting.R", 128, 48), 0.1f) << "on the Standard sphere";
    EXPECT_GT(layers.at("Lighting.G", 80, 92), 0.1f) << "on the floor";

    // The skin sphere's side away from the key light stays brighter than the Standard one's.
    Image img;
    ASSERT_TRUE(readPng(six, img));
    EXPECT_GT(luma(img, 29, 59, 35, 61), 1.5 * luma(img, 129, 59, 135, 61));
}

TEST_F(SSS2Render, ADamagedLightMapIsReportedAndTheImageStillWritten) {
    fs::path scene = sceneWithMode(2);
    fs::path png = dir_ / "missing.png";
    EXPECT_EQ(render(scene, png, 2), 1);
    EXPECT_NE(errors.find("Unable to read SSS irradiance map file"), std::string::npos) << errors;
    EXPECT_NE(errors.find("sss20007.lxsssmap"), std::string::npos) << errors;
    EXPECT_TRUE(fs::exists(png));

    // A truncated file: the same message, the same exit status.
    ASSERT_EQ(render(sceneWithMode(1), dir_ / "a.png", 2), 0) << errors;
    fs::path map = dir_ / "sss20007.lxsssmap";
    fs::resize_file(map, fs::file_size(map) / 2);
    EXPECT_EQ(render(scene, png, 2), 1);
    EXPECT_NE(errors.find("Unable to read SSS irradiance map file"), std::string::npos) << errors;
}

}  // namespace
