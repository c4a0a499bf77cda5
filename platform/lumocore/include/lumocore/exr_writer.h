// The render channels of a frame as one multi-layer OpenEXR file: each channel is a layer
// named after it ("name.R", "name.G", "name.B", or "name.A" for one-float channels), as
// compositing applications read them.
#pragma once

#include <string>
#include <vector>

namespace LumoUtils {

class Framebuffer;
struct FrameData;

// The layer's channel that stands for the image itself: its float colours and alpha, before
// the 8-bit picture clamps them.
constexpr int kBeautyLayerChannel = -1;

struct ExrLayer {
    std::string name;
    int channel = 0;     // plane of the framebuffer, or kBeautyLayerChannel
    int components = 3;  // 1 or 3; the beauty has 4 (R, G, B, A)
};

// The beauty as a layer of its own.
ExrLayer beautyLayer();

// One layer per channel of the frame that the framebuffer holds a plane of, named after it
// (or "channel<id>" when it has no name; repeated names, and the beauty's, get a numeric
// suffix).
std::vector<ExrLayer> frameLayers(const FrameData& frame, const Framebuffer& image);

// Writes the layers as 32-bit float channels; false with a message when the file cannot be
// written (nothing is left claiming success).
bool writeLayersExr(const std::string& path, const Framebuffer& image,
                    const std::vector<ExrLayer>& layers, std::string* error = nullptr);

}  // namespace LumoUtils
