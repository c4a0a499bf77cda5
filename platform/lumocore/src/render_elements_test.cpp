/*
 * Checks how per-sample channel values become pixels: the channel table's growth, the order of
 * shading hooks, the writer's per-sample slots and alias writes, and the averaging done by the
 * element set. The larger tests follow the render order: channels are appended, publish builds the
 * per-thread state and the chain end, beginPixel clears the sums, beginSample starts each sample,
 * addSample accumulates it and finishPixel writes the average to the image.
 */
#include "lumocore/render_elements.h"

#include <gtest/gtest.h>

#include <string>

#include "lumocore/context.h"
#include "lumocore/core.h"
#include "lumocore/exr_writer.h"
#include "lumocore/frame_data.h"
#include "lumocore/framebuffer.h"
#include "lumocore/renderer_channels.h"

namespace LumoUtils {
namespace {

TEST(ChannelTable, GrowsByStepOrDoubling) {
    // Every case starts full, so one append must grow the table. With a step, the new capacity is
    // the next multiple of it: step 3 and count 4 need 5 entries, and 5 + 3 - 5 % 3 gives 6.
    // Without one, capacity doubles from 3 to 6, or becomes 1 when it was 0.
    struct Case {
        int step, capacity, count, expected;
    } cases[] = {{0, 0, 0, 1}, {10, 10, 10, 20}, {0, 3, 3, 6}, {10, 0, 0, 10}, {3, 4, 4, 6}};
    for (const Case& c : cases) {
        ChannelTable t;
        t.step = c.step;
        t.capacity = c.capacity;
        t.count = c.count;
        // Value-initialised, because append copies the old entries into the larger array; it then
        // releases this one with delete[], so it has to come from new[].
        t.entries = new RegionChannelCallback*[std::size_t(std::max(1, c.capacity))]();
        EXPECT_EQ(t.append(nullptr), c.count);
        EXPECT_EQ(t.count, c.count + 1);
        EXPECT_EQ(t.capacity, c.expected) << "step " << c.step << " capacity " << c.capacity;
        t.freeMem();
    }
}

// A colour callback that keeps three floats.
class SumCallback : public RegionChannelCallback {
  public:
    explicit SumCallback(int alias = kElementChannelAlias) : alias_(alias) {}
    PluginInterface* getInterface(int) override { return nullptr; }
    void clearValue(void* v) override { std::fill_n(static_cast<float*>(v), 3, 0.0f); }
    void addValue(void* d, const void* s) override {
        // A bump normal sample holds six floats, and the committed value is the second three.
        // shadeSample copies the working value there once the hooks have run, so reading from
        // offset 0 would take the working value instead.
        int off = alias_ == kBumpNormalAlias ? 3 : 0;
        for (int i = 0; i < 3; ++i)
            static_cast<float*>(d)[i] += static_cast<const float*>(s)[i + off];
    }
    void accumulateValue(void* d, const void* s, const Color* w, void*, int) override {
        for (int i = 0; i < 3; ++i)
            static_cast<float*>(d)[i] += static_cast<const float*>(s)[i] * (*w)[i];
    }
    void scaleValue(void*, const Color*, int) override {}
    void colorMapValue(float*, void*, ColorMapper*, void*, double, void*) override {}
    void fetchValue(void*, void*, float* out, PixelAccumulator*, PixelSource* f, void*,
                    int c) override {
        // Reads the filtered rows, which finishPixel has already weighted by 1/samples, so the
        // result is an average and not a sum.
        f->readValue(c, out);
    }
    // Type 2 is 12 bytes in the element set's size table, matching the three floats handled above.
    int getDataType() override { return 2; }
    int getAlias() override { return alias_; }
    const char* getChannelName() override { return "sum"; }

  private:
    int alias_;
};

// Hooks that log their order: each runs the hook it replaced first.
class LoggingHook : public LumoIntersectionShader {
  public:
    LoggingHook(std::string& log, char tag) : log_(log), tag_(tag) {}
    void shade(LumoContext& ctx) override {
        // The last hook in the chain has no next and must call the chain end itself, or the
        // renderer's own shading would never run. The tag is added on the way back, which makes
        // the log read from the oldest hook to the newest.
        if (next)
            next->shade(ctx);
        else if (ctx.chainEnd)
            ctx.chainEnd->shadeDefault(ctx);
        log_ += tag_;
    }
    LumoIntersectionShader* next = nullptr;

  private:
    std::string& log_;
    char tag_;
};

TEST(RenderElementSet, HooksRunOldestFirstAfterTheRenderersShading) {
    for (int hooks : {2, 3}) {
        LumoCore core;
        RenderElementSet set;
        std::string log;
        std::vector<std::unique_ptr<LoggingHook>> chain;
        for (int i = 0; i < hooks; ++i) {
            chain.push_back(std::make_unique<LoggingHook>(log, char('a' + i)));
            // Each new hook becomes the head and keeps the former head as next, so with two hooks
            // the calls go b, a, chain end and the log reads "ab".
            chain.back()->next = set.hookChainHead;
            set.hookChainHead = chain.back().get();
        }
        // Publishing creates the chain end; before that, shadeSample calls the core directly and
        // skips the hooks.
        set.publish(core.frameData(), 1);
        LumoContext ctx;
        ctx.core = &core;
        set.shadeSample(core, ctx);
        EXPECT_EQ(log, hooks == 2 ? "ab" : "abc");
    }
}

TEST(RenderElementSet, SamplesBecomePixelsThroughTheCallbacks) {
    LumoCore core;
    RenderElementSet set;
    // The frame has no channels of its own yet, so nothing is reserved and the callbacks get
    // indices 0 and 1.
    set.reserveFrameChannels(core.frameData());
    SumCallback colour, bump(kBumpNormalAlias);
    EXPECT_EQ(set.channels.append(&colour), 0);
    EXPECT_EQ(set.channels.append(&bump), 1);
    set.publish(core.frameData(), 1);
    ASSERT_EQ(core.frameData().channels.size(), 2u);
    EXPECT_EQ(core.frameData().findChannel(kBumpNormalAlias), 1);
    core.beginFrame();
    ChannelWriter& w = core.channelWriter(0);
    Framebuffer image(1, 1, 2);
    set.beginPixel(0, w);
    float value[3] = {4, 8, 12};
    for (int s = 0; s < 4; ++s) {
        // Drops what the previous sample wrote; otherwise samples 2 and 3 would still count the
        // colour as written.
        w.beginSample();
        if (s < 2)
            w.setValue(0, value);
        LumoContext& ctx = core.rootContext(0);
        ctx.shadingNormal = Point3(0, 0, 1);
        set.shadeSample(core, ctx);
        set.addSample(0, w);
    }
    // The green sum is 8 + 8 = 16, divided by all four samples and not by the two that wrote. The
    // bump normal's z is 1 in each sample, so it averages to 1.
    set.finishPixel(0, image, 0, 0);
    // Two of four samples wrote the colour; every sample stored the bump normal.
    EXPECT_FLOAT_EQ(image.channel(0, 0, 0).g, 4.0f);
    EXPECT_FLOAT_EQ(image.channel(1, 0, 0).b, 1.0f);
}

TEST(ChannelWriter, ValuePointerOnlyForWrittenValues) {
    ChannelWriter w;
    w.resize(2);
    w.setValueSize(1, 1);
    EXPECT_EQ(w.valuePointer(0), nullptr);
    float v[3] = {1, 2, 3};
    w.setValue(1, v);
    ASSERT_NE(w.valuePointer(1), nullptr);
    EXPECT_EQ(w.valuePointer(1)[0], 1.0f);
    EXPECT_EQ(w.valuePointer(1)[1], 0.0f);  // one float copied, not three
    // Ignore mode hides even a value that was stored before the switch.
    w.setWriteMode(CHANNEL_IGNORE);
    EXPECT_EQ(w.valuePointer(1), nullptr);
    w.setValue(5, v);  // out of range: ignored
}

TEST(ChannelWriter, FlagMarksTheSampleAndDropsNothing) {
    ChannelWriter w;
    w.resize(2);
    w.beginSample();
    // Setting the flag does not block the write that follows; both last until the next
    // beginSample.
    w.setFlag(1);
    Color c(0.25f, 0.5f, 0.75f);
    w.setValue(1, &c);
    EXPECT_EQ(w.flag(), 1);
    ASSERT_TRUE(w.written(1));
    EXPECT_EQ(w.value(1)[2], 0.75f);
    // A colour is three floats wide: the slot's fourth float is not touched.
    EXPECT_EQ(w.value(1)[3], 0.0f);
    w.beginSample();
    EXPECT_EQ(w.flag(), 0);
    EXPECT_FALSE(w.written(1));
}

TEST(ChannelWriter, WritesByAliasReachEveryChannelCarryingItAndNoOther) {
    // 140 element channels, two of them the bump normal's: a write to its alias reaches those
    // two, never the channel whose index equals the alias.
    LumoCore core;
    RenderElementSet set;
    set.reserveFrameChannels(core.frameData());
    std::vector<std::unique_ptr<SumCallback>> callbacks;
    for (int c = 0; c < 140; ++c) {
        bool bump = c == 20 || c == 139;
        callbacks.push_back(
            std::make_unique<SumCallback>(bump ? kBumpNormalAlias : kElementChannelAlias));
        set.channels.append(callbacks.back().get());
    }
    set.publish(core.frameData(), 1);
    core.beginFrame();
    ChannelWriter& w = core.channelWriter(0);
    w.beginSample();
    EXPECT_TRUE(w.hasAlias(kBumpNormalAlias));
    // Channel 7 exists but does not carry alias 7, so a lookup that confused indices with aliases
    // would fail here.
    EXPECT_FALSE(w.hasAlias(7));
    EXPECT_TRUE(w.writeAlias(kBumpNormalAlias, 0, 0, 1));
    EXPECT_FALSE(w.writeAlias(7, 1, 1, 1));
    for (int c = 0; c < w.channelCount(); ++c)
        EXPECT_EQ(w.written(c), c == 20 || c == 139) << c;
    EXPECT_EQ(w.value(139)[2], 1.0f);

    // Secondary shading drops alias writes as it drops every other.
    w.beginSample();
    w.setWriteMode(CHANNEL_IGNORE);
    w.writeAlias(kBumpNormalAlias, 0, 0, 1);
    EXPECT_FALSE(w.written(20));
}

TEST(RendererChannels, ARendererChannelSumsWhatShadingAddsToItsAliasAndAveragesThePixel) {
    const RendererChannelInfo* lighting = findRendererChannel("lighting");
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->alias, kLightingChannelAlias);
    EXPECT_EQ(findRendererChannel("Lighting"), nullptr);  // scene names are lower case
    EXPECT_EQ(findRendererChannel(""), nullptr);

    // No element at all: the set holds the renderer's channel alone, after the frame's own.
    LumoCore core;
    NamedRenderChannel existing(1, "frame's own");
    core.frameData().channels.push_back(&existing);
    RenderElementSet set;
    // Reserves index 0 with a null entry for the frame's existing channel, so the renderer channel
    // lands at 1 and publish leaves the first one alone.
    set.reserveFrameChannels(core.frameData());
    EXPECT_EQ(set.addRendererChannel(*lighting), 1);
    core.frameData().renderThreads = 2;
    // Two threads give two pixel states; the test works on thread 1, so its state and writer must
    // be used together throughout.
    set.publish(core.frameData(), 2);
    ASSERT_EQ(core.frameData().findChannel(kLightingChannelAlias), 1);
    core.beginFrame();
    ChannelWriter& w = core.channelWriter(1);
    Framebuffer image(2, 1, 2);
    set.beginPixel(1, w);
    // Per sample the light loop adds its total and a layer may take a part out again; the
    // fourth sample saw nothing and counts as black.
    const Color adds[][2] = {{{4, 8, 12}, {-1, -2, -3}}, {{2, 0, 0}, {0, 0, 0}}, {{6, 4, 3}, {}}};
    for (const auto& sample : adds) {
        w.beginSample();
        for (const Color& c : sample)
            EXPECT_TRUE(w.addAlias(kLightingChannelAlias, c));
        set.addSample(1, w);
    }
    // Nothing is added, but addSample still counts the sample, which makes the divisor 4.
    w.beginSample();
    set.addSample(1, w);
    set.finishPixel(1, image, 1, 0);
    const Color& pixel = image.channel(1, 1, 0);
    // The first sample nets (3, 6, 9), so the pixel is (11, 10, 12) / 4 = (2.75, 2.5, 3).
    EXPECT_FLOAT_EQ(pixel.r, (3 + 2 + 6) / 4.0f);
    EXPECT_FLOAT_EQ(pixel.g, (6 + 0 + 4) / 4.0f);
    EXPECT_FLOAT_EQ(pixel.b, (9 + 0 + 3) / 4.0f);

    // The next pixel starts from nothing.
    set.beginPixel(1, w);
    w.beginSample();
    set.addSample(1, w);
    set.finishPixel(1, image, 0, 0);
    EXPECT_FLOAT_EQ(image.channel(1, 0, 0).r, 0.0f);

    core.frameData().elements = &set;
    std::vector<ExrLayer> layers = frameLayers(core.frameData(), image);
    ASSERT_EQ(layers.size(), 2u);
    // The layer's name is capitalised, unlike the lower-case name used for the lookup above.
    EXPECT_EQ(layers[1].name, "Lighting");
    EXPECT_EQ(layers[1].channel, 1);
    EXPECT_EQ(layers[1].components, 3);
    // The set is declared after the core and so destroyed first; the frame must not keep a pointer
    // to it.
    core.frameData().elements = nullptr;
}

}  // namespace
}  // namespace LumoUtils
