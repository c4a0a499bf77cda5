// What the tests that run lumohost as a user runs it share: a scratch folder per test, the
// command run with its output kept, and the files it writes read back. LUMOHOST_EXE names the
// program.
#pragma once

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lumohost_test {

namespace fs = std::filesystem;

// 8-bit RGBA pixels, rows top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
    int luma(int x, int y) const { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2]; }
    // The pixel's colour undone from the sRGB curve the beauty is written with.
    float linear(int x, int y, int c) const {
        float v = at(x, y)[c] / 255.0f;
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    }
};

inline bool readPng(const fs::path& path, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGBA;
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
}

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh folder per test, named by the prefix, the run's seed and the test, removed after it.
class LumohostTest : public ::testing::Test {
  protected:
    explicit LumohostTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        // The process id keeps runs of the same test apart (several builds' test runs share
        // the machine's temporary folder; a seed alone repeats).
        dir_ = fs::temp_directory_path() /
               (prefix_ + std::to_string(::getpid()) + "_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p;
    }
    // Exit status of lumohost with these arguments, -1 when it did not exit; its stdout and
    // stderr are kept in output and errors.
    int run(const std::string& args) {
        std::string cmd = std::string("\"") + LUMOHOST_EXE + "\" " + args + " > \"" +
                          (dir_ / "stdout.txt").string() + "\" 2> \"" +
                          (dir_ / "stderr.txt").string() + "\"";
        int rc = std::system(cmd.c_str());
        output = slurp(dir_ / "stdout.txt");
        errors = slurp(dir_ / "stderr.txt");
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    fs::path dir_;
    std::string output, errors;

  private:
    std::string prefix_;
};

}  // namespace lumohost_test
