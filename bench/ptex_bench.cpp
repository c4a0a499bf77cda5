// Filtered Ptex lookups per second: every filter type at a small and a large footprint, with a
// warm cache holding the whole file and with a cache far smaller than the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ptex/cache.h"
#include "ptex/filter.h"

namespace {

const std::string kFile =
    std::string(LUMO_SOURCE_ROOT) + "/platform/ptex/testdata/flatsphere_cellnoise.ptx";

std::shared_ptr<Ptex::Texture> texture(bool smallCache) {
    // Shared by all threads of a run, as render threads share the process-wide cache.
    // The file is 0.7 MB, about 40 MB decoded: the small cache holds a few faces.
    static std::shared_ptr<Ptex::Cache> caches[2] = {Ptex::Cache::create(1u << 30),
                                                     Ptex::Cache::create(64u << 10)};
    std::string error;
    auto tex = caches[smallCache]->get(kFile, error);
    if (!tex) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    static bool warmed = false;
    if (!smallCache && !warmed) {
        // Load every face and tile of every level once, so the warm runs measure lookups.
        for (int f = 0; f < tex->numFaces(); ++f) {
            for (int l = 0; l < 9; ++l) {
                auto filter = Ptex::Filter::create(tex, {Ptex::FilterType::Point, false, 0});
                auto box = Ptex::Filter::create(tex, {Ptex::FilterType::Box, false, 0});
                float w = static_cast<float>(1 << l) / static_cast<float>(tex->faceInfo(f).ures());
                for (float u = 0.01f; u < 1.f; u += 1.f / 16) {
                    for (float v = 0.01f; v < 1.f; v += 1.f / 16) {
                        float out[3];
                        filter->eval(out, 0, 3, f, u, v, 0, 0, 0, 0);
                        box->eval(out, 0, 3, f, u, v, w, 0, 0, w);
                    }
                }
            }
        }
        warmed = true;
    }
    return tex;
}

void BM_Filter(benchmark::State& state) {
    auto type = static_cast<Ptex::FilterType>(state.range(0));
    float width = state.range(1) ? 0.25f : 0.002f;
    bool smallCache = state.range(2) != 0;
    auto tex = texture(smallCache);
    auto filter = Ptex::Filter::create(tex, {type, true, 0.5f});
    uint32_t seed = 12345u + static_cast<uint32_t>(state.thread_index()) * 7919u;
    int faces = tex->numFaces();
    float out[3];
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        int face = static_cast<int>(seed % static_cast<uint32_t>(faces));
        float u = static_cast<float>((seed >> 8) & 1023) / 1024.f;
        float v = static_cast<float>((seed >> 18) & 1023) / 1024.f;
        filter->eval(out, 0, 3, face, u, v, width, 0, 0, width);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(Ptex::toString(type)) + (smallCache ? " small-cache" : " warm"));
}

void args(benchmark::internal::Benchmark* b) {
    for (int type = 0; type < 8; ++type) {
        for (int wide = 0; wide < 2; ++wide) {
            for (int small = 0; small < 2; ++small) {
                b->Args({type, wide, small});
            }
        }
    }
    b->ArgNames({"filter", "wide", "small_cache"});
}

BENCHMARK(BM_Filter)->Apply(args)->Threads(1)->UseRealTime();
BENCHMARK(BM_Filter)->Apply(args)->ThreadPerCpu()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
