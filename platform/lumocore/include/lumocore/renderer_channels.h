// The renderer's own channels, which a scene asks for by name. Shading writes them through
// their alias like any channel (the light loop adds each sample's direct light to "lighting");
// the renderer owns their pixel callbacks, so they need no render element.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "lumocore/plugin_base.h"
#include "lumocore/render_elements.h"

namespace LumoUtils {

class LumoContext;

constexpr int kLightingChannelAlias = 107;
// A light's own channel is written by its id, through no alias.
constexpr int kNoChannelAlias = -1;
// The reflection channels: the reflected colour, the filter it was weighted by, and the
// reflection before that weight (reflection = filter * raw reflection).
constexpr int kReflectionChannelAlias = 102;
constexpr int kReflectionFilterChannelAlias = 118;
constexpr int kRawReflectionChannelAlias = 119;

struct RendererChannelInfo {
    const char* key;   // the scene's name of the channel
    int alias;         // what shading writes it through
    const char* name;  // the channel's name, and its EXR layer's
    int dataType;      // 1: one float, 2: a colour
};

// Every channel a scene can ask for.
std::span<const RendererChannelInfo> rendererChannels();
// The channel of that scene name, or null.
const RendererChannelInfo* findRendererChannel(std::string_view key);

// The channel of one light's direct light, its layer "light NAME" (NAME: the light's node).
RendererChannelInfo lightChannelInfo(const char* layerName);
// "light " followed by the node's name.
std::string lightLayerName(const char* nodeName);

// The light loop's total at a surface the context shades goes to the lighting channel. Only
// the surface's own loop adds it: the direct-light service that layers and volumes call for
// light along other paths (single scattering, light maps) does not.
void addSurfaceLighting(LumoContext& ctx, const Color& direct);

// A renderer channel's pixel callback: a pixel's samples add up and its value is their
// box-filtered mean, as for a colour element. A sample that writes nothing counts as zero.
class SummingChannelCallback : public PluginBase, public RegionChannelCallback {
  public:
    // The name is copied: a light's channel is named after its node for this render only.
    explicit SummingChannelCallback(const RendererChannelInfo& info)
        : info_(info), name_(info.name ? info.name : "") {}
    void clearValue(void* value) override;
    void addValue(void* dst, const void* src) override;
    void accumulateValue(void* dst, const void* src, const Color* weight, void*, int) override;
    void scaleValue(void* dst, const Color* weight, int) override;
    void colorMapValue(float*, void*, ColorMapper*, void*, double, void*) override {}
    void fetchValue(void*, void*, float* out, PixelAccumulator*, PixelSource* filtered, void*,
                    int channel) override;
    int getDataType() override { return info_.dataType; }
    int getAlias() override { return info_.alias; }
    const char* getChannelName() override { return name_.c_str(); }

  private:
    int floats() const { return channelDataSize(info_.dataType) / 4; }
    RendererChannelInfo info_;
    std::string name_;
};

}  // namespace LumoUtils
