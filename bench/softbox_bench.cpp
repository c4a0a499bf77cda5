// The softbox texture's evaluation with everything on (hot spot, four vignettes, a frame of
// fractal noise of 10 levels) against an established peer doing the same kind of work: stb's
// Perlin fractal noise (two calls of 10 octaves, as the frame blends two phase slices) and
// four 256-entry table lookups in place of the gradients. Items are evaluations; run on one
// and on all threads. Also one gradient lookup against one table lookup.
#include <benchmark/benchmark.h>

#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

#include <array>
#include <cmath>
#include <thread>

#include "softbox.h"

namespace {

class UVContext : public ShadeContext {
  public:
    Point3 UVW(int) override { return uvw; }
    Point3 uvw;
};

Softbox* everythingOn() {
    static Softbox* const map = [] {
        auto* m = new Softbox;
        IParamBlock2* pb = m->GetParamBlock(0);
        for (ParamID on : {sb_spotsOn, sb_vertGradOn, sb_horizGradOn, sb_radGradOn, sb_frameGradOn,
                           sb_frameNoiseFractal, sb_spotsTintOn, sb_frameTintOn})
            pb->SetValue(on, 0, 1);
        pb->SetValue(sb_frameNoiseAmount, 0, 0.2f);
        pb->SetValue(sb_frameNoiseSize, 0, 37.0f);
        pb->SetValue(sb_frameNoiseLevels, 0, 10);
        pb->SetValue(sb_frameNoisePhase, 0, 2.5f);
        pb->SetValue(sb_baseGamma, 0, 2.2f);
        Interval valid = FOREVER;
        m->Update(0, valid);
        return m;
    }();
    return map;
}

// A fixed walk over the panel, different per thread.
struct Walk {
    explicit Walk(int thread) : u(0.013f * thread), v(0.5f) {}
    void step() {
        u += 0.0173f;
        v += 0.0291f;
        u -= std::floor(u);
        v -= std::floor(v);
    }
    float u, v;
};

void BM_SoftboxEvalColor(benchmark::State& state) {
    Softbox* map = everythingOn();
    UVContext sc;
    Walk walk(state.thread_index());
    float sum = 0;
    for (auto _ : state) {
        sc.uvw = Point3(walk.u, walk.v, 0.25f);
        sum += map->EvalColor(sc).g;
        walk.step();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

std::array<float, 256> rampTable() {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = i / 255.0f;
    return t;
}

float lookup(const std::array<float, 256>& table, float x) {
    const int i = static_cast<int>(std::fmin(std::fmax(x, 0.0f), 1.0f) * 255.0f);
    return table[i];
}

void BM_StbPeer(benchmark::State& state) {
    static const std::array<float, 256> table = rampTable();
    Walk walk(state.thread_index());
    float sum = 0;
    for (auto _ : state) {
        const float u = walk.u, v = walk.v;
        const float n0 = stb_perlin_fbm_noise3(u * 27.0f, v * 27.0f, 0.25f, 2.0f, 0.5f, 10);
        const float n1 =
            stb_perlin_fbm_noise3(u * 27.0f + 9, v * 27.0f + 17, 51.25f, 2.0f, 0.5f, 10);
        const float r = 2 * std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        const float m = std::fmax(std::fabs(2 * (u - 0.5f)), std::fabs(2 * (v - 0.5f)));
        sum += lookup(table, v) * lookup(table, u) * lookup(table, r) *
               lookup(table, m + 0.1f * (n0 + n1));
        walk.step();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_GradientLookup(benchmark::State& state) {
    const GradientControl& g = everythingOn()->frame().gradient;
    Walk walk(0);
    float sum = 0;
    for (auto _ : state) {
        sum += g.Evaluate(walk.u).r;
        walk.step();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_TableLookup(benchmark::State& state) {
    static const std::array<float, 256> table = rampTable();
    Walk walk(0);
    float sum = 0;
    for (auto _ : state) {
        sum += lookup(table, walk.u);
        walk.step();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

const int kThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

}  // namespace

BENCHMARK(BM_SoftboxEvalColor)->Threads(1)->Threads(kThreads)->UseRealTime();
BENCHMARK(BM_StbPeer)->Threads(1)->Threads(kThreads)->UseRealTime();
BENCHMARK(BM_GradientLookup);
BENCHMARK(BM_TableLookup);

BENCHMARK_MAIN();
