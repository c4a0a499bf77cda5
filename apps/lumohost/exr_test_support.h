// Reading back the OpenEXR files lumohost writes with --elements, for the tests that run it.
#pragma once

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lumohost_test {

// The float channels of an EXR file by full name ("matte.R").
struct Exr {
    int width = 0, height = 0;
    std::map<std::string, std::vector<float>> channels;
    float at(const std::string& name, int x, int y) const {
        return channels.at(name)[std::size_t(y) * width + x];
    }
};

inline Exr readExr(const std::filesystem::path& path) {
    Exr exr;
    Imf::InputFile file(path.c_str());
    Imath::Box2i dw = file.header().dataWindow();
    exr.width = dw.max.x - dw.min.x + 1;
    exr.height = dw.max.y - dw.min.y + 1;
    Imf::FrameBuffer fb;
    for (auto it = file.header().channels().begin(); it != file.header().channels().end(); ++it) {
        auto& plane = exr.channels[it.name()];
        plane.resize(std::size_t(exr.width) * exr.height);
        fb.insert(it.name(), Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(plane.data()),
                                        sizeof(float), sizeof(float) * exr.width));
    }
    file.setFrameBuffer(fb);
    file.readPixels(dw.min.y, dw.max.y);
    return exr;
}

}  // namespace lumohost_test
