/*
 * Describes the renderer's built-in image channels and handles channel values as plain runs of
 * floats, which are cleared, summed, weighted and scaled in place. The descriptions sit in one
 * constant table that lookups point into, so those results stay valid for the whole run. Shading
 * adds its light through an alias on the context's writer, and the final pixel is read from a
 * filtered source.
 */
#include "lumocore/renderer_channels.h"

#include <algorithm>
#include <iterator>

#include "lumocore/channels.h"
#include "lumocore/context.h"

namespace LumoUtils {

namespace {

constexpr RendererChannelInfo kChannels[] = {
    {"lighting", kLightingChannelAlias, "Lighting", 2},
    {"reflection", kReflectionChannelAlias, "Reflection", 2},
    {"reflectionFilter", kReflectionFilterChannelAlias, "ReflectionFilter", 2},
    {"rawReflection", kRawReflectionChannelAlias, "RawReflection", 2},
};

float* F(void* p) {
    return static_cast<float*>(p);
}
const float* F(const void* p) {
    return static_cast<const float*>(p);
}

}  // namespace

std::span<const RendererChannelInfo> rendererChannels() {
    return kChannels;
}

// Compares keys exactly, including case, and returns null when none matches.
const RendererChannelInfo* findRendererChannel(std::string_view key) {
    auto it = std::find_if(std::begin(kChannels), std::end(kChannels),
                           [&](const RendererChannelInfo& c) { return key == c.key; });
    return it != std::end(kChannels) ? &*it : nullptr;
}

RendererChannelInfo lightChannelInfo(const char* layerName) {
    return {"", kNoChannelAlias, layerName, 2};
}

std::string lightLayerName(const char* nodeName) {
    return std::string("light ") + (nodeName ? nodeName : "");
}

void addSurfaceLighting(LumoContext& ctx, const Color& direct) {
    // A context without a writer simply drops the light.
    if (ctx.channelWriter)
        ctx.channelWriter->addAlias(kLightingChannelAlias, direct);
}

void SummingChannelCallback::clearValue(void* value) {
    std::fill_n(F(value), floats(), 0.0f);
}

void SummingChannelCallback::addValue(void* dst, const void* src) {
    for (int i = 0; i < floats(); ++i)
        F(dst)[i] += F(src)[i];
}

void SummingChannelCallback::accumulateValue(void* dst, const void* src, const Color* weight, void*,
                                             int) {
    // A null weight counts as 1. Otherwise float i takes colour component i, so floats() must not
    // exceed three: 0.5 under a weight of 0.2 adds 0.1.
    for (int i = 0; i < floats(); ++i)
        F(dst)[i] += F(src)[i] * (weight ? (*weight)[i] : 1.0f);
}

void SummingChannelCallback::scaleValue(void* dst, const Color* weight, int) {
    if (weight)
        for (int i = 0; i < floats(); ++i)
            F(dst)[i] *= (*weight)[i];
}

void SummingChannelCallback::fetchValue(void*, void*, float* out, PixelAccumulator*,
                                        PixelSource* filtered, void*, int channel) {
    // Zeroed first, so a pixel without a filtered source comes out black.
    std::fill_n(out, 3, 0.0f);
    if (filtered)
        filtered->readValue(channel, out);
}

}  // namespace LumoUtils
