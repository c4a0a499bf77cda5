// How filtered Ptex channels become a colour: which channels are red, green, blue and alpha,
// the alpha rule and the colour-space conversion of red, green and blue.
#pragma once

#include <host/point3.h>

namespace LumoUtils {

enum class ColorSpace { Linear = 0, Gamma = 1, SRGB = 2 };
enum class AlphaType { Solid = 0, FromTexture = 1, FromLuminance = 2 };

struct PtexChannelSettings {
    // As the parameters give them.
    int red = 0, green = 0, blue = 0, alpha = 0;
    bool autoColor = true, autoAlpha = true;
    AlphaType alphaType = AlphaType::Solid;
};

struct PtexColorRule {
    int red = 0, green = 1, blue = 2, alpha = -1;  // -1: none
    int first = 0, last = 2;                       // the channels a filter call reads
    AlphaType alphaType = AlphaType::Solid;
    ColorSpace space = ColorSpace::Linear;
    bool applyPower = false;
    float power = 1.0f;

    // The colour of filtered values; values[0] is channel `first`. The usual rule (linear
    // colour, solid alpha) is answered here, once per lookup, without a call.
    AColor color(const float* values) const {
        if (space == ColorSpace::Linear && alphaType == AlphaType::Solid)
            return AColor(values[red - first], values[green - first], values[blue - first], 1.0f);
        return convertedColor(values);
    }
    AColor convertedColor(const float* values) const;
};

// Chooses the channels for a texture of n channels whose alpha channel is textureAlpha (-1
// when none), clamping every index into the texture (an alpha out of range means none).
void chooseChannels(const PtexChannelSettings& s, int n, int textureAlpha, PtexColorRule& rule);
// gammaType: 0 none (linear), 1 the given inverse gamma, 2 the host's display gamma when its
// gamma correction is on.
void chooseColorSpace(int gammaType, int colorSpace, float inverseGamma, PtexColorRule& rule);

float srgbToLinear(float c);

}  // namespace LumoUtils
