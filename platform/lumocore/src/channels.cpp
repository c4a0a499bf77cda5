/*
 * Keeps the render channels of a shading sample as fixed-size float slots, each with a written
 * flag, and maps channel aliases to slot indices. resize sets the slot count and drops the
 * aliases, so setAliases has to follow it. beginSample then opens each sample by clearing the
 * flags, and later writes fill slots by index or through the sorted alias list. Writes are dropped
 * unless the mode is CHANNEL_WRITE.
 */
#include "lumocore/channels.h"

#include <algorithm>
#include <cstring>

#include "lumocore/frame_data.h"

namespace LumoUtils {

void ChannelWriter::resize(int channels) {
    channels = std::max(0, channels);
    values_.assign(kChannelValueFloats * std::size_t(channels), 0.0f);
    written_.assign(std::size_t(channels), 0);
    sizes_.assign(std::size_t(channels), 3);
    aliased_.clear();
}

void ChannelWriter::setValueSize(int channel, int floats) {
    if (channel >= 0 && channel < channelCount())
        sizes_[channel] = std::uint8_t(std::clamp(floats, 1, kChannelValueFloats));
}

void ChannelWriter::setValue(int channel, const void* value) {
    if (mode_ != CHANNEL_WRITE || channel < 0 || channel >= channelCount() || !value)
        return;
    std::memcpy(&values_[kChannelValueFloats * std::size_t(channel)], value,
                sizeof(float) * sizes_[channel]);
    written_[channel] = 1;
}

float* ChannelWriter::valuePointer(int channel) {
    // Null for a slot not yet written in this sample, since its floats may still be those of an
    // earlier one.
    if (mode_ != CHANNEL_WRITE || channel < 0 || channel >= channelCount() || !written_[channel])
        return nullptr;
    return &values_[kChannelValueFloats * std::size_t(channel)];
}

void ChannelWriter::beginSample() {
    std::fill(written_.begin(), written_.end(), 0);
    mode_ = CHANNEL_WRITE;
    flag_ = 0;
}

void ChannelWriter::writeChannel(int channel, float a, float b, float c) {
    if (mode_ != CHANNEL_WRITE || channel < 0 || channel >= channelCount())
        return;
    float* v = &values_[kChannelValueFloats * std::size_t(channel)];
    v[0] = a;
    v[1] = b;
    v[2] = c;
    written_[channel] = 1;
}

void ChannelWriter::addToChannel(int channel, const Color& c) {
    if (mode_ != CHANNEL_WRITE || channel < 0 || channel >= channelCount())
        return;
    float* v = &values_[kChannelValueFloats * std::size_t(channel)];
    // beginSample clears only the flags, so the slot may hold an old colour. The first add of a
    // sample starts from zero and later ones accumulate.
    if (!written_[channel])
        v[0] = v[1] = v[2] = 0;
    v[0] += c.r;
    v[1] += c.g;
    v[2] += c.b;
    written_[channel] = 1;
}

bool ChannelWriter::addAlias(int alias, const Color& c) {
    // Index -1 sorts before every real channel, so the search lands on the first entry of this
    // alias. With entries (4,0), (7,1) and (7,3), alias 7 starts at (7,1) and the colour goes to
    // channels 1 and 3.
    auto it = std::lower_bound(aliased_.begin(), aliased_.end(), std::pair(alias, -1));
    bool any = false;
    for (; it != aliased_.end() && it->first == alias; ++it) {
        addToChannel(it->second, c);
        any = true;
    }
    return any;
}

void ChannelWriter::setAliases(const std::vector<RenderChannel*>& channels) {
    aliased_.clear();
    for (int c = 0; c < int(channels.size()) && c < channelCount(); ++c)
        if (channels[c])
            aliased_.emplace_back(channels[c]->getAlias(), c);
    std::sort(aliased_.begin(), aliased_.end());
}

bool ChannelWriter::writeAlias(int alias, float a, float b, float c) {
    auto it = std::lower_bound(aliased_.begin(), aliased_.end(), std::pair(alias, -1));
    bool any = false;
    for (; it != aliased_.end() && it->first == alias; ++it) {
        writeChannel(it->second, a, b, c);
        any = true;
    }
    return any;
}

bool ChannelWriter::hasAlias(int alias) const {
    auto it = std::lower_bound(aliased_.begin(), aliased_.end(), std::pair(alias, -1));
    return it != aliased_.end() && it->first == alias;
}

int FrameData::findChannel(int alias) const {
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i] && channels[i]->getAlias() == alias)
            return int(i);
    return -1;
}

}  // namespace LumoUtils
