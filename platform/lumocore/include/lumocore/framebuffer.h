// The image a frame renders into: linear RGBA per pixel and one colour plane per render
// channel, each the mean of the pixel's samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/point3.h"

namespace LumoUtils {

class Framebuffer {
  public:
    Framebuffer(int width, int height, int channels = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    int channelCount() const { return channels_; }

    AColor& pixel(int x, int y) { return rgba_[std::size_t(y) * width_ + x]; }
    const AColor& pixel(int x, int y) const { return rgba_[std::size_t(y) * width_ + x]; }
    Color& channel(int c, int x, int y) {
        return planes_[(std::size_t(c) * height_ + y) * width_ + x];
    }
    const Color& channel(int c, int x, int y) const {
        return planes_[(std::size_t(c) * height_ + y) * width_ + x];
    }

    // 8-bit RGBA, clamped and encoded with the sRGB curve.
    std::vector<std::uint8_t> toRgba8() const;
    // The same with every alpha 255: the beauty image as viewers should show it, the
    // background in its colour rather than see-through.
    std::vector<std::uint8_t> toOpaqueRgba8() const;

  private:
    int width_, height_, channels_;
    std::vector<AColor> rgba_;
    std::vector<Color> planes_;
};

// Writes 8-bit RGBA rows as a PNG file; false with a message on failure.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error = nullptr);

}  // namespace LumoUtils
