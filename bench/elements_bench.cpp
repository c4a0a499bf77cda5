// The render elements on the shading path: samples per second of the hook chain and the
// pixel steps with 0, 1, 4 and 8 enabled matte elements, and the matte's per-sample cost with
// node lists of 10, 1,000 and 100,000 ids.
#include <benchmark/benchmark.h>

#include <host/interface.h>

#include <lumocore/context.h>
#include <lumocore/core.h>
#include <lumocore/framebuffer.h>

#include <memory>
#include <vector>

#include "trimask.h"

namespace {

using namespace LumoUtils;

// An iteration is one pixel: it is opened, 16 samples of the same hit go through shading and
// accumulation, and it is closed into a 1 x 1 image. Set-up stays outside the timed loop. Its
// order matters: the elements register their channels before the set is published, and the image
// takes its channel count from the frame data only after that. With argument 0 the loop measures
// the chain with no matte in it.
void BM_ShadingLoop(benchmark::State& state) {
    LumoCore core;
    RenderElementSet set;
    set.reserveFrameChannels(core.frameData());
    std::vector<TriMask*> elements;
    for (int i = 0; i < state.range(0); ++i) {
        elements.push_back(new TriMask());
        elements.back()->registerChannel(set);
        elements.back()->renderBegin();
    }
    set.publish(core.frameData(), 1);
    core.beginFrame();
    ChannelWriter& writer = core.channelWriter(0);
    LumoContext& ctx = core.rootContext(0);
    RenderNodeInfo info;
    info.renderID = 3;
    info.gbufferID = 1;
    HitRecord hit;
    hit.nodeInfo = &info;
    ctx.takeHit(1, hit);
    Framebuffer image(1, 1, int(core.frameData().channels.size()));
    for (auto _ : state) {
        set.beginPixel(0, writer);
        for (int s = 0; s < 16; ++s) {
            writer.beginSample();
            set.shadeSample(core, ctx);
            set.addSample(0, writer);
        }
        set.finishPixel(0, image, 0, 0);
    }
    // The library counts iterations, which are pixels here, so the factor 16 turns the rate into
    // samples per second.
    state.SetItemsProcessed(state.iterations() * 16);
    for (TriMask* e : elements)
        e->DeleteMe();
}
BENCHMARK(BM_ShadingLoop)->Arg(0)->Arg(1)->Arg(4)->Arg(8);

void BM_MatteSample(benchmark::State& state) {
    auto* e = new TriMask();
    for (ParamID p : {kRGbufIDOn, kGGbufIDOn, kBGbufIDOn})
        e->pblock->SetValue(p, 0, 0);
    Interface* ip = GetCOREInterface();
    for (int i = 0; i < state.range(0); ++i) {
        INode* n = ip->CreateObjectNode(nullptr);
        // 7919 is odd, so the masked products are all different for the first 65,536 nodes and ids
        // repeat only in the 100,000 case. Node 9, for example, gets 71271 & 0xffff = 5735.
        n->SetRenderID((i * 7919) & 0xffff);
        // The nodes go round the three lists in turn, so 10 nodes are split 4, 3 and 3.
        e->sel[i % 3].list.Append(n);
    }
    e->renderBegin();
    RenderNodeInfo info;
    info.renderID = 0;
    info.gbufferID = 0;
    HitRecord hit;
    // The hit holds a pointer to info, so the loop can change the render ID in place without
    // taking a new hit for each sample.
    hit.nodeInfo = &info;
    LumoContext ctx;
    ctx.takeHit(1, hit);
    int id = 0;
    for (auto _ : state) {
        info.renderID = (id += 31) & 0xffff;
        benchmark::DoNotOptimize(e->maskValue(ctx));
    }
    state.SetItemsProcessed(state.iterations());
    e->DeleteMe();
    ip->ResetScene();
}
BENCHMARK(BM_MatteSample)->Arg(10)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
