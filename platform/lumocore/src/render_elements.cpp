#include "lumocore/render_elements.h"

#include <algorithm>
#include <cstring>

#include "lumocore/context.h"
#include "lumocore/core.h"
#include "lumocore/frame_data.h"
#include "lumocore/framebuffer.h"
#include "lumocore/renderer_channels.h"

namespace LumoUtils {

namespace {

constexpr int kDataSizes[] = {0, 4, 12, 8, 4, 12};
// The renderer keeps six floats per sample of its bump-normal channel: the working value that
// hooks may rewrite in place, then the value the sample commits once every hook has run.
constexpr int kBumpValueFloats = 6;

}  // namespace

int channelDataSize(int dataType) {
    return dataType >= 0 && dataType < int(std::size(kDataSizes)) ? kDataSizes[dataType] : 0;
}

void RegionChannelCallback::clearBuffer(void* buffer, int count) {
    if (buffer && count > 0)
        std::memset(buffer, 0, std::size_t(count) * std::size_t(channelDataSize(getDataType())));
}

AColor* RegionChannelCallback::getDefaultColor(AColor* out, const void*) {
    if (out)
        *out = AColor(0, 0, 0, 0);
    return out;
}

LumoIntersectionShader::~LumoIntersectionShader() = default;

void LumoIntersectionShader::shade(LumoContext& ctx) {
    if (ctx.chainEnd)
        ctx.chainEnd->shadeDefault(ctx);
}

int ChannelTable::append(RegionChannelCallback* cb) {
    int n = count + 1;
    if (n > capacity) {
        int cap;
        if (step > 0)
            cap = n + step - n % step;
        else if (capacity <= 0)
            cap = n;
        else
            for (cap = capacity; cap < n;)
                cap *= 2;
        auto** grown = new RegionChannelCallback*[std::size_t(cap)];
        std::fill(grown, grown + cap, nullptr);
        if (count > 0)
            std::copy(entries, entries + count, grown);
        delete[] entries;
        entries = grown;
        capacity = cap;
    }
    entries[count] = cb;
    count = n;
    return count - 1;
}

void ChannelTable::freeMem() {
    delete[] entries;
    entries = nullptr;
    count = capacity = 0;
}

// The frame's view of a callback channel.
class RenderElementSet::Wrapper : public RenderChannel {
  public:
    explicit Wrapper(RegionChannelCallback* cb) : cb_(cb), alias_(cb->getAlias()) {}
    int getAlias() const override { return alias_; }
    const char* getChannelName() const override {
        const char* name = cb_->getChannelName();
        return name ? name : "";
    }

  private:
    RegionChannelCallback* cb_;
    int alias_;
};

namespace {

// A pixel's per-channel values, read by the callbacks' fetchValue.
class ValueRows : public PixelAccumulator {
  public:
    std::vector<float> values;
    std::vector<int> bytes;
    void readValue(int channel, void* out) override {
        if (out && channel >= 0 && channel < int(bytes.size()))
            std::memcpy(out, &values[std::size_t(channel) * kChannelValueFloats],
                        std::size_t(bytes[channel]));
    }
    float* at(int channel) { return &values[std::size_t(channel) * kChannelValueFloats]; }
};

class ElementChainEnd : public ShadeChainEnd {
  public:
    explicit ElementChainEnd(const std::vector<int>& bump) : bump_(bump) {}
    void shadeDefault(LumoContext& ctx) override {
        if (ctx.core)
            ctx.core->shadeHit(ctx);
        if (!ctx.channelWriter)
            return;
        // The renderer's bump normal, in world space, for whichever hook converts it; unless
        // shading wrote that channel itself (a normal bake does).
        const Point3& n = ctx.shadingNormal;
        float v[kBumpValueFloats] = {n.x, n.y, n.z, n.x, n.y, n.z};
        for (int c : bump_)
            if (!ctx.channelWriter->valuePointer(c))
                ctx.channelWriter->setValue(c, v);
    }

  private:
    const std::vector<int>& bump_;
};

}  // namespace

struct RenderElementSet::PixelState {
    ValueRows sums;
    ValueRows filtered;
    ValueRows sample;  // one sample's value as its callback's addValue makes it
    int samples = 0;
    bool writerReady = false;
};

RenderElementSet::RenderElementSet(int growStep) {
    channels.step = growStep;
}

RenderElementSet::~RenderElementSet() {
    channels.freeMem();
}

void RenderElementSet::reserveFrameChannels(const FrameData& frame) {
    while (channels.count < int(frame.channels.size()))
        channels.append(nullptr);
    firstCallback_ = channels.count;
}

int RenderElementSet::addRendererChannel(const RendererChannelInfo& info) {
    rendererChannels_.push_back(std::make_unique<SummingChannelCallback>(info));
    return channels.append(rendererChannels_.back().get());
}

void RenderElementSet::publish(FrameData& frame, int threads) {
    wrappers_.clear();
    bump_.clear();
    for (int c = firstCallback_; c < channels.count; ++c) {
        RegionChannelCallback* cb = channels.entries[c];
        if (!cb)
            continue;
        if (cb->getAlias() == kBumpNormalAlias)
            bump_.push_back(c);
        while (int(frame.channels.size()) < c)
            frame.channels.push_back(nullptr);
        wrappers_.push_back(std::make_unique<Wrapper>(cb));
        if (int(frame.channels.size()) == c)
            frame.channels.push_back(wrappers_.back().get());
        else
            frame.channels[c] = wrappers_.back().get();
    }
    sizes_.assign(std::size_t(channels.count), 3);
    for (int c = 0; c < channels.count; ++c)
        if (RegionChannelCallback* cb = channels.entries[c])
            sizes_[c] = cb->getAlias() == kBumpNormalAlias
                            ? kBumpValueFloats * 4
                            : std::max(4, channelDataSize(cb->getDataType()));
    // A pixel's value is of its channel's type, whatever the writer keeps per sample: readers
    // get that many bytes, never the bump normal's six floats.
    std::vector<int> pixelBytes(std::size_t(channels.count), 12);
    for (int c = 0; c < channels.count; ++c)
        if (RegionChannelCallback* cb = channels.entries[c])
            pixelBytes[c] = channelDataSize(cb->getDataType());
    pixels_.clear();
    for (int t = 0; t < std::max(1, threads); ++t) {
        auto p = std::make_unique<PixelState>();
        for (ValueRows* rows : {&p->sums, &p->filtered, &p->sample}) {
            rows->values.assign(std::size_t(channels.count) * kChannelValueFloats, 0.0f);
            rows->bytes = pixelBytes;
        }
        pixels_.push_back(std::move(p));
    }
    chainEnd_ = std::make_unique<ElementChainEnd>(bump_);
}

void RenderElementSet::configureWriter(ChannelWriter& writer) const {
    for (int c = firstCallback_; c < channels.count && c < int(sizes_.size()); ++c)
        if (channels.entries[c])
            writer.setValueSize(c, (sizes_[c] + 3) / 4);
}

void RenderElementSet::shadeSample(LumoCore& core, LumoContext& ctx) {
    if (!chainEnd_) {
        core.shadeHit(ctx);
        return;
    }
    ctx.chainEnd = chainEnd_.get();
    if (hookChainHead)
        hookChainHead->shade(ctx);
    else
        chainEnd_->shadeDefault(ctx);
    if (!ctx.channelWriter)
        return;
    for (int c : bump_)
        if (float* v = ctx.channelWriter->valuePointer(c))
            std::copy(v, v + 3, v + 3);
}

void RenderElementSet::beginPixel(int thread, ChannelWriter& writer) {
    PixelState& p = *pixels_[std::size_t(thread)];
    if (!p.writerReady) {
        configureWriter(writer);
        p.writerReady = true;
    }
    p.samples = 0;
    for (int c = firstCallback_; c < channels.count; ++c)
        if (RegionChannelCallback* cb = channels.entries[c])
            cb->clearValue(p.sums.at(c));
}

void RenderElementSet::addSample(int thread, const ChannelWriter& writer) {
    PixelState& p = *pixels_[std::size_t(thread)];
    ++p.samples;
    int n = std::min(channels.count, writer.channelCount());
    // A callback's addValue makes the sample's value (some copy rather than add), which is
    // then summed with weight 1: callbacks that add and those that copy both sum correctly.
    const Color one(1, 1, 1);
    for (int c = firstCallback_; c < n; ++c)
        if (RegionChannelCallback* cb = channels.entries[c])
            if (writer.written(c)) {
                cb->clearValue(p.sample.at(c));
                cb->addValue(p.sample.at(c), writer.value(c));
                cb->accumulateValue(p.sums.at(c), p.sample.at(c), &one, nullptr, 0);
            }
}

void RenderElementSet::finishPixel(int thread, Framebuffer& image, int x, int y) {
    PixelState& p = *pixels_[std::size_t(thread)];
    p.sums.weight = float(p.samples);
    // A box filter over the pixel: the filtered value is the sum weighted by 1/samples.
    float w = p.samples > 0 ? 1.0f / float(p.samples) : 0.0f;
    Color weight(w, w, w);
    // Every channel is filtered before any is fetched: a callback may read another channel
    // of the same pixel (object select divides by its alpha).
    for (int c = firstCallback_; c < channels.count; ++c)
        if (RegionChannelCallback* cb = channels.entries[c]) {
            cb->clearValue(p.filtered.at(c));
            cb->accumulateValue(p.filtered.at(c), p.sums.at(c), &weight, nullptr, 0);
        }
    for (int c = firstCallback_; c < channels.count; ++c) {
        RegionChannelCallback* cb = channels.entries[c];
        if (!cb)
            continue;
        float out[kChannelValueFloats] = {};
        cb->fetchValue(nullptr, nullptr, out, &p.sums, &p.filtered, nullptr, c);
        if (c < image.channelCount())
            image.channel(c, x, y) = Color(out[0], out[1], out[2]);
    }
}

}  // namespace LumoUtils
