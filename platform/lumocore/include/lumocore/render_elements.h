// Render elements as the renderer sees them: the element interface a host render element
// answers, the pixel-callback protocol of a channel, the channel table elements append their
// callbacks to and the chain of intersection hooks they put in front of the renderer's
// shading. RenderElementSet is the renderer object handed to registerChannel.
#pragma once

#include <memory>
#include <vector>

#include "host/point3.h"
#include "lumocore/channels.h"
#include "lumocore/shade_interfaces.h"

namespace LumoUtils {

class LumoContext;
class LumoCore;
class Framebuffer;
struct RendererChannelInfo;
class SummingChannelCallback;
struct FrameData;

// GetInterface id of the renderer-side part of a render element.
constexpr unsigned long kRenderElementInterfaceID = 0x42db2d43;
// Channel aliases: a plug-in's own colour channel, and the renderer's bump-normal channel.
constexpr int kElementChannelAlias = 1000;
constexpr int kBumpNormalAlias = 131;

// Channel value types and their sizes in bytes.
int channelDataSize(int dataType);

// A pixel's values, as fetchValue reads them.
class PixelSource {
  public:
    virtual ~PixelSource() = default;
    virtual void readValue(int channel, void* out) = 0;
};
// The unfiltered sum of a pixel's samples, with the weight they add up to.
class PixelAccumulator : public PixelSource {
  public:
    float weight = 0;
};

class ColorMapper {
  public:
    virtual ~ColorMapper() = default;
    virtual Color mapColor(const Color& c, double arg, void* extra, int flags) = 0;
};

// One channel's pixel operations. The renderer clears a value, adds each sample's value,
// weights and scales the sums, and fetches the pixel through these.
class RegionChannelCallback : public virtual RenderPlugin {
  public:
    virtual void clearBuffer(void* buffer, int count);
    virtual void clearValue(void* value) = 0;
    virtual void addValue(void* dst, const void* src) = 0;
    virtual void accumulateValue(void* dst, const void* src, const Color* weight, void* unused,
                                 int passMode) = 0;
    virtual void scaleValue(void* dst, const Color* weight, int passMode) = 0;
    virtual void reservedStep() {}
    virtual void colorMapValue(float* color, void* unused, ColorMapper* mapper, void* unused2,
                               double arg, void* extra) = 0;
    virtual void fetchValue(void* unused, void* unused2, float* out, PixelAccumulator* unfiltered,
                            PixelSource* filtered, void* unused3, int channel) = 0;
    virtual int getDataType() = 0;
    virtual int getAlias() = 0;
    virtual const char* getChannelName() = 0;
    virtual int reservedQuery() { return 0; }
    virtual AColor* getDefaultColor(AColor* out, const void* value);
};

// The renderer's intersection hook. An element's hook first runs the hook it replaced (or the
// renderer's own shading at the chain's end), then writes its values.
class LumoIntersectionShader {
  public:
    virtual ~LumoIntersectionShader();
    virtual void shade(LumoContext& ctx);
};

// The end of the hook chain: the renderer's own shading of the context's hit.
class ShadeChainEnd {
  public:
    virtual ~ShadeChainEnd() = default;
    virtual void shadeDefault(LumoContext& ctx) = 0;
};

// What a render element's renderer-side part answers (GetInterface(kRenderElementInterfaceID)).
class RenderElementSet;
class LumoRenderElementBase {
  public:
    virtual void registerChannel(RenderElementSet& renderer) = 0;
    virtual int isEnabled() = 0;
    virtual void renderBegin() = 0;
    virtual void renderEnd() = 0;
    virtual void frameBegin(const FrameData* frame) = 0;
    virtual void frameEnd(const FrameData* frame) = 0;
    virtual void setPassFlag() = 0;
    virtual void clearPassFlag() = 0;

  protected:
    ~LumoRenderElementBase() = default;
};

// The channel table: count, grow step, capacity and the callbacks.
struct ChannelTable {
    int count = 0;
    int step = 0;
    int capacity = 0;
    RegionChannelCallback** entries = nullptr;

    // Appends with the renderer's growth rule; answers the new entry's index.
    int append(RegionChannelCallback* cb);
    void freeMem();
};

// The renderer object of the element protocol for one render: the channel table, the head of
// the hook chain, and the per-thread pixel state that turns sample values into pixels.
class RenderElementSet {
  public:
    explicit RenderElementSet(int growStep = 0);
    ~RenderElementSet();
    RenderElementSet(const RenderElementSet&) = delete;
    RenderElementSet& operator=(const RenderElementSet&) = delete;

    int rendererWord = 0;
    ChannelTable channels;
    LumoIntersectionShader* hookChainHead = nullptr;

    // Reserves the ids of the frame's existing channels, so table indices are channel ids.
    void reserveFrameChannels(const FrameData& frame);
    // Appends a channel of the renderer's own, with a callback the set owns; answers its id.
    int addRendererChannel(const RendererChannelInfo& info);
    // Appends a channel for every registered callback to the frame's channel list and sizes
    // the per-thread pixel state; call once every element has registered.
    void publish(FrameData& frame, int threads);

    // Runs the hook chain for the context's hit; the chain ends in the renderer's shading
    // followed by the renderer's own channel values (the bump normal).
    void shadeSample(LumoCore& core, LumoContext& ctx);

    // Sets the writer's value size of every callback channel; beginPixel does it once per
    // thread.
    void configureWriter(ChannelWriter& writer) const;

    // Per pixel: begin, one addSample per sample taken, then finish writes the channels'
    // pixel values into the framebuffer's planes.
    void beginPixel(int thread, ChannelWriter& writer);
    void addSample(int thread, const ChannelWriter& writer);
    void finishPixel(int thread, Framebuffer& image, int x, int y);

    // The callback of a channel id, or null for the renderer's own plain channels.
    RegionChannelCallback* callback(int channel) const {
        return channel >= 0 && channel < channels.count ? channels.entries[channel] : nullptr;
    }

  private:
    class Wrapper;
    struct PixelState;
    std::vector<std::unique_ptr<Wrapper>> wrappers_;
    std::vector<std::unique_ptr<SummingChannelCallback>> rendererChannels_;
    std::vector<std::unique_ptr<PixelState>> pixels_;
    std::vector<int> bump_;   // channels of the renderer's bump normal
    std::vector<int> sizes_;  // bytes of each channel's sample value
    std::unique_ptr<ShadeChainEnd> chainEnd_;
    int firstCallback_ = 0;
};

}  // namespace LumoUtils
