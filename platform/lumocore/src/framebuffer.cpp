/*
 * Holds the image as one RGBA plane plus a colour plane per channel, and converts the RGBA plane
 * to 8-bit pixels.
 */
#include "lumocore/framebuffer.h"

#include <algorithm>
#include <cmath>

namespace LumoUtils {

Framebuffer::Framebuffer(int width, int height, int channels)
    : width_(std::max(0, width)), height_(std::max(0, height)), channels_(std::max(0, channels)) {
    // Sizes come from the clamped members, so a negative dimension gives an empty image; pixels
    // start transparent black.
    rgba_.assign(std::size_t(width_) * height_, AColor(0, 0, 0, 0));
    planes_.assign(std::size_t(channels_) * width_ * height_, Color());
}

namespace {

std::uint8_t encode(float v) {
    // Written as a negation so that NaN also gives 0.
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    // The sRGB curve: 0.5 becomes about 0.735, stored as 188, while encodeLinear stores an alpha
    // of 0.5 as 128.
    float s = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return std::uint8_t(std::lround(s * 255.0f));
}

std::uint8_t encodeLinear(float v) {
    if (!(v > 0))
        return 0;
    return v >= 1 ? 255 : std::uint8_t(std::lround(v * 255.0f));
}

}  // namespace

std::vector<std::uint8_t> Framebuffer::toRgba8() const {
    std::vector<std::uint8_t> out(rgba_.size() * 4);
    for (std::size_t i = 0; i < rgba_.size(); ++i) {
        out[4 * i + 0] = encode(rgba_[i].r);
        out[4 * i + 1] = encode(rgba_[i].g);
        out[4 * i + 2] = encode(rgba_[i].b);
        out[4 * i + 3] = encodeLinear(rgba_[i].a);
    }
    return out;
}

std::vector<std::uint8_t> Framebuffer::toOpaqueRgba8() const {
    std::vector<std::uint8_t> out = toRgba8();
    // Only the alpha bytes change; colours are not blended with a background.
    for (std::size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

}  // namespace LumoUtils
