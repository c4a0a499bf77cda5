/*
 * Turns filtered texture values into a colour by a rule fixed beforehand. chooseChannels picks the
 * channel indices and the span a filter call reads, while chooseColorSpace picks the conversion
 * and its power. They write different fields of one PtexColorRule, so their order does not matter.
 * convertedColor then applies that rule to values that start at the rule's first channel.
 */
#include "ptex_color.h"

#include <algorithm>
#include <cmath>

#include <host/assetmanagement.h>

namespace LumoUtils {

float srgbToLinear(float c) {
    return c < 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

AColor PtexColorRule::convertedColor(const float* values) const {
    auto at = [&](int channel) { return values[channel - first]; };
    float r = at(red), g = at(green), b = at(blue);
    float a = 1.0f;
    // FromTexture with no alpha channel (alpha is -1) falls through to the luminance, so a grey of
    // 0.5 gets alpha 0.5; Solid keeps 1.
    if (alphaType == AlphaType::FromTexture && alpha >= 0)
        a = at(alpha);
    else if (alphaType != AlphaType::Solid)
        a = 0.3f * r + 0.59f * g + 0.11f * b;  // before the colour is converted
    auto convert = [&](float c) {
        // Values up to 0.001, negative ones included, pass unchanged: a negative base with a
        // fractional power would give NaN.
        if (space == ColorSpace::Gamma)
            return applyPower && c > 0.001f ? std::pow(c, power) : c;
        if (space == ColorSpace::SRGB)
            return srgbToLinear(c);
        return c;
    };
    return AColor(convert(r), convert(g), convert(b), a);
}

void chooseChannels(const PtexChannelSettings& s, int n, int textureAlpha, PtexColorRule& rule) {
    rule.red = s.red;
    rule.green = s.green;
    rule.blue = s.blue;
    rule.alpha = s.alpha;
    rule.alphaType = s.alphaType;
    if (s.autoColor) {
        int a = textureAlpha;
        if (a == -1) {
            // Three or more channels give 0, 1, 2; one or two give 0, 0, 0, a grey from the first
            // channel.
            int c = n > 2 ? 1 : 0;
            rule.red = 0, rule.green = c, rule.blue = 2 * c;
        } else if (n == 4) {
            int k[3], i = 0;
            for (int ch = 0; ch < 4; ++ch)
                if (ch != a && i < 3)
                    k[i++] = ch;
            rule.red = k[0], rule.green = k[1], rule.blue = k[2];
        } else if (n == 2) {
            rule.red = rule.green = rule.blue = a == 0 ? 1 : 0;
        } else if (n > 4) {
            rule.red = 0, rule.green = 1, rule.blue = 2;
        }
        rule.alpha = s.autoAlpha ? a : s.alpha;
        if (rule.alpha < 0 || rule.alpha >= n)
            rule.alpha = -1;
    }
    // Every channel is kept inside the texture, alpha too: an alpha past it would make the
    // filter write past the values it reads.
    int top = std::max(0, n - 1);
    rule.red = std::clamp(rule.red, 0, top);
    rule.green = std::clamp(rule.green, 0, top);
    rule.blue = std::clamp(rule.blue, 0, top);
    if (rule.alpha >= n)
        rule.alpha = top;
    if (rule.alpha < 0)
        rule.alpha = -1;
    bool withAlpha = rule.alphaType == AlphaType::FromTexture && rule.alpha >= 0;
    // Alpha widens the span only when it is read: colour 1, 2, 3 with alpha 0 gives 0 to 3.
    rule.first = std::min({rule.red, rule.green, rule.blue});
    rule.last = std::max({rule.red, rule.green, rule.blue});
    if (withAlpha) {
        rule.first = std::min(rule.first, rule.alpha);
        rule.last = std::max(rule.last, rule.alpha);
    }
}

void chooseColorSpace(int gammaType, int colorSpace, float inverseGamma, PtexColorRule& rule) {
    rule.space = static_cast<ColorSpace>(std::clamp(colorSpace, 0, 2));
    if (gammaType == 0) {
        rule.space = ColorSpace::Linear;
    } else if (gammaType == 2) {
        if (gammaMgr.enable && gammaMgr.dispGamma > 0)
            inverseGamma = 1.0f / gammaMgr.dispGamma;
        else
            rule.space = ColorSpace::Linear;
    }
    // An inverse gamma of 0 has no reciprocal and one of 1 changes nothing, so both skip the
    // power; 0.4545 gives about 2.2.
    rule.applyPower = std::abs(inverseGamma - 1.0f) > 0.000001f && inverseGamma != 0;
    rule.power = rule.applyPower ? 1.0f / inverseGamma : 1.0f;
}

}  // namespace LumoUtils
