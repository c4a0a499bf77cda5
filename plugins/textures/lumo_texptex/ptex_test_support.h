// What the Ptex map's tests share: a scratch folder per test and the box texture.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_writer.h"

namespace LumoUtils::testing {

namespace fs = std::filesystem;

class ScratchFolder {
  public:
    ScratchFolder() {
        // The process id keeps runs of the same test from several builds apart (they share the
        // machine's temporary folder, and the seed repeats between runs).
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("lumoptex_" + std::to_string(::getpid()) + "_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                info->test_suite_name() + "_" + info->name());
        fs::create_directories(dir_);
    }
    ~ScratchFolder() { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& text) const {
        fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    fs::path dir_;
};

// The example scene's texture: six 8x8 quad faces, red = u, green = v, blue = face / 5.
inline Ptex::Testing::TestFile boxTexture() {
    Ptex::Testing::TestFile file;
    file.mesh = Ptex::MeshType::Quad;
    file.type = Ptex::DataType::Float;
    file.nchan = 3;
    file.reductions = true;
    for (int face = 0; face < 6; ++face) {
        Ptex::Testing::TestFace f;
        f.info.ulog2 = f.info.vlog2 = 3;
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) {
                f.texels.push_back((float(u) + 0.5f) / 8.0f);
                f.texels.push_back((float(v) + 0.5f) / 8.0f);
                f.texels.push_back(float(face) / 5.0f);
            }
        file.faces.push_back(f);
    }
    return file;
}

// The scene's second texture, for frames 2 and 3 of its image file list: red = v, green = u,
// blue = 1.
inline Ptex::Testing::TestFile boxTextureLater() {
    Ptex::Testing::TestFile file = boxTexture();
    for (Ptex::Testing::TestFace& f : file.faces)
        for (std::size_t i = 0; i + 2 < f.texels.size(); i += 3) {
            std::swap(f.texels[i], f.texels[i + 1]);
            f.texels[i + 2] = 1.0f;
        }
    return file;
}

}  // namespace LumoUtils::testing
