#include "lumocore/channels.h"

#include <algorithm>

#include "lumocore/frame_data.h"

namespace LumoUtils {

void ChannelWriter::resize(int channels) {
    channels = std::max(0, channels);
    values_.assign(3 * std::size_t(channels), 0.0f);
    written_.assign(std::size_t(channels), 0);
}

void ChannelWriter::beginSample() {
    std::fill(written_.begin(), written_.end(), 0);
    mode_ = CHANNEL_WRITE;
}

void ChannelWriter::writeChannel(int channel, float a, float b, float c) {
    if (mode_ != CHANNEL_WRITE || channel < 0 || channel >= channelCount())
        return;
    float* v = &values_[3 * std::size_t(channel)];
    v[0] = a;
    v[1] = b;
    v[2] = c;
    written_[channel] = 1;
}

int FrameData::findChannel(int alias) const {
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i] && channels[i]->getAlias() == alias)
            return int(i);
    return -1;
}

}  // namespace LumoUtils
