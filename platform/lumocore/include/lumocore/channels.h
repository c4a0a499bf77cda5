// Render channels: the frame's channel list and the per-sample writer that shading and
// intersection hooks write channel values through.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/point3.h"

namespace LumoUtils {

// The alias of the channels that show light scattered under a surface.
constexpr int kSubsurfaceChannelAlias = 133;

// An entry of the frame's channel list; its index is its channel id.
class RenderChannel {
  public:
    virtual ~RenderChannel() = default;
    // The renderer's alias of the channel (1000 for a plug-in's own colour channel).
    virtual int getAlias() const = 0;
    virtual const char* getChannelName() const { return ""; }
};

// A channel with a fixed alias and name; the renderer's own channels are of this kind.
class NamedRenderChannel : public RenderChannel {
  public:
    NamedRenderChannel(int alias, const char* name) : alias_(alias), name_(name) {}
    int getAlias() const override { return alias_; }
    const char* getChannelName() const override { return name_; }

  private:
    int alias_;
    const char* name_;
};

enum ChannelWriteMode {
    CHANNEL_WRITE = 0,   // values written are kept for the sample
    CHANNEL_IGNORE = 1,  // secondary shading: values written are dropped
};

// Floats of one channel value slot: room for the largest value a channel keeps per sample.
constexpr int kChannelValueFloats = 8;

// One sample's channel values. Sized once per frame and reused: writing never allocates.
class ChannelWriter {
  public:
    void resize(int channels);
    int channelCount() const { return static_cast<int>(written_.size()); }
    void beginSample();

    // Out-of-range ids are ignored.
    void writeChannel(int channel, float a, float b, float c);
    // Adds to what the sample holds in the channel (nothing written yet counts as black).
    void addToChannel(int channel, const Color& c);
    // Copies a value of the channel's size (three floats unless set otherwise).
    void setValue(int channel, const void* value);
    // The sample's stored value of the channel, or null when nothing was written to it.
    float* valuePointer(int channel);
    // How many floats setValue copies for the channel (1 to kChannelValueFloats).
    void setValueSize(int channel, int floats);
    // The aliases of the frame's channels, from its channel list; a writer without them
    // knows no alias.
    void setAliases(const std::vector<RenderChannel*>& channels);
    // Writes the value to every channel that carries the alias, and to nothing else; answers
    // whether any channel carries it.
    bool writeAlias(int alias, float a, float b, float c);
    // Adds the colour to every channel that carries the alias; answers whether any does.
    bool addAlias(int alias, const Color& c);
    bool hasAlias(int alias) const;
    void setWriteMode(int mode) { mode_ = mode; }
    int writeMode() const { return mode_; }
    // A material marks the sample as one whose shading it has taken over (it wrote the result
    // block itself). The writer keeps the mark for the sample and drops no value for it.
    void setFlag(int flag) { flag_ = flag; }
    int flag() const { return flag_; }

    bool written(int channel) const { return written_[channel] != 0; }
    const float* value(int channel) const { return &values_[kChannelValueFloats * channel]; }

  private:
    std::vector<float> values_;
    std::vector<std::uint8_t> written_;
    std::vector<std::uint8_t> sizes_;
    // (alias, channel) of every channel with an alias, by alias.
    std::vector<std::pair<int, int>> aliased_;
    int mode_ = CHANNEL_WRITE;
    int flag_ = 0;
};

}  // namespace LumoUtils
