// Filtered Ptex lookups per second: every filter at widths 0.01 and 0.2 (between levels, so the
// level blend is exercised), on an 8-bit quad file, a tiled half-float RGBA file made here and a
// triangle file, on one thread and on all; a cold start (open and first lookups); and a cache
// limit of a few megabytes, far below what the lookups touch.
//
//   ptex_bench [benchmark flags]       Google Benchmark rows
//   ptex_bench --reference PATH        the same lookups timed here and by `PATH bench`, with
//                                      ours, the reference and the ratio per row
//     [--file NAME] [--threads N]      only files whose name holds NAME, only N threads
//     [--rounds K]                     K turns of the reference and ours, best of each
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ptex/cache.h"
#include "ptex/filter.h"
#include "test_writer.h"

namespace {

constexpr float kWidths[] = {0.01f, 0.2f};
constexpr int kFilters = 8;

std::string sample(const char* name) {
    return std::string(LUMO_SOURCE_ROOT) + "/platform/ptex/testdata/" + name;
}

// An 8 x 8 grid of 128 x 128 faces, half-float RGBA with alpha, in 32 x 32 tiles, every
// reduction stored: the layout of a painted production texture.
std::string tiledHalfFile() {
    using namespace Ptex;
    static const std::string path = [] {
        Testing::TestFile file;
        file.type = DataType::Half;
        file.nchan = 4;
        file.alpha = 3;
        file.tileLog2 = 5;
        file.reductions = true;
        constexpr int n = 8, log2 = 7, res = 1 << log2;
        uint32_t seed = 1;
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                Testing::TestFace f;
                f.info.ulog2 = f.info.vlog2 = log2;
                int adj[4] = {j > 0 ? (j - 1) * n + i : -1, i + 1 < n ? j * n + i + 1 : -1,
                              j + 1 < n ? (j + 1) * n + i : -1, i > 0 ? j * n + i - 1 : -1};
                for (int e = 0; e < 4; ++e) {
                    f.info.adjFaces[e] = adj[e];
                }
                f.info.adjEdges = 2 | 3 << 2 | 0 << 4 | 1 << 6;
                for (int t = 0; t < res * res; ++t) {
                    seed = seed * 1664525u + 1013904223u;
                    float x = static_cast<float>(seed >> 8) / 16777216.f;
                    f.texels.insert(f.texels.end(), {x, 1.f - x, 0.5f * x, 0.25f + 0.75f * x});
                }
                file.faces.push_back(std::move(f));
            }
        }
        return Testing::writeTemp("bench_tiled_half_rgba.ptx", file.build());
    }();
    return path;
}

const std::vector<std::string>& files() {
    static const std::vector<std::string> all = {sample("flatsphere_cellnoise.ptx"),
                                                 tiledHalfFile(), sample("tri_tri.ptx")};
    return all;
}

std::shared_ptr<Ptex::Texture> open(Ptex::Cache& cache, const std::string& path) {
    std::string error;
    auto tex = cache.get(path, error);
    if (!tex) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return tex;
}

// The reference tool's lookups: a random face, uniform (u, v), footprint (w, 0, 0, w).
struct Lookups {
    uint32_t seed;
    explicit Lookups(uint32_t s) : seed(s) {}
    void run(const Ptex::Filter& filter, int faces, float w, int count, float* out) {
        for (int i = 0; i < count; ++i) {
            seed = seed * 1664525u + 1013904223u;
            int face = static_cast<int>((seed >> 4) % static_cast<uint32_t>(faces));
            seed = seed * 1664525u + 1013904223u;
            float u = static_cast<float>(seed >> 8) / 16777216.f;
            seed = seed * 1664525u + 1013904223u;
            float v = static_cast<float>(seed >> 8) / 16777216.f;
            filter.eval(out, 0, 4, face, u, v, w, 0, 0, w);
            benchmark::DoNotOptimize(out);
        }
    }
};

std::shared_ptr<Ptex::Texture> warm(int file) {
    // Shared by all threads of a run, as render threads share the process-wide cache.
    static std::shared_ptr<Ptex::Cache> cache = Ptex::Cache::create(100u << 20);
    return open(*cache, files()[static_cast<size_t>(file)]);
}

void BM_Warm(benchmark::State& state) {
    auto tex = warm(static_cast<int>(state.range(0)));
    auto type = static_cast<Ptex::FilterType>(state.range(1));
    float w = kWidths[state.range(2)];
    auto filter = Ptex::Filter::create(tex, {type, true, 0.f});
    Lookups lookups(12345u + static_cast<uint32_t>(state.thread_index()) * 7919u);
    float out[4];
    lookups.run(*filter, tex->numFaces(), w, 20000, out);  // loads what the run touches
    for (auto _ : state) {
        lookups.run(*filter, tex->numFaces(), w, 1, out);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(Ptex::toString(type)));
}

// Open and the first thousand box lookups, on a cache of its own.
void BM_Cold(benchmark::State& state) {
    const std::string& path = files()[static_cast<size_t>(state.range(0))];
    float out[4];
    for (auto _ : state) {
        auto cache = Ptex::Cache::create(100u << 20);
        auto tex = open(*cache, path);
        auto filter = Ptex::Filter::create(tex, {Ptex::FilterType::Box, true, 0.f});
        Lookups(7).run(*filter, tex->numFaces(), 0.01f, 1000, out);
    }
}

// A cache limit far below the decoded data the lookups reach.
void BM_SmallCache(benchmark::State& state) {
    static std::shared_ptr<Ptex::Cache> caches[2] = {Ptex::Cache::create(1u << 20),
                                                     Ptex::Cache::create(4u << 20)};
    auto tex = open(*caches[state.range(1)], files()[static_cast<size_t>(state.range(0))]);
    auto filter = Ptex::Filter::create(tex, {Ptex::FilterType::Bilinear, true, 0.f});
    Lookups lookups(99u + static_cast<uint32_t>(state.thread_index()) * 7919u);
    float out[4];
    for (auto _ : state) {
        lookups.run(*filter, tex->numFaces(), 0.01f, 1, out);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(1) ? "4 MB" : "1 MB");
}

void warmArgs(benchmark::internal::Benchmark* b) {
    for (int file = 0; file < 3; ++file) {
        for (int type = 0; type < kFilters; ++type) {
            for (int w = 0; w < 2; ++w) {
                b->Args({file, type, w});
            }
        }
    }
    b->ArgNames({"file", "filter", "wide"});
}

BENCHMARK(BM_Warm)->Apply(warmArgs)->Threads(1)->UseRealTime()->MinTime(0.05);
BENCHMARK(BM_Warm)->Apply(warmArgs)->ThreadPerCpu()->UseRealTime()->MinTime(0.05);
BENCHMARK(BM_Cold)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallCache)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"file", "4mb"})
    ->Threads(1)
    ->ThreadPerCpu()
    ->UseRealTime();

// Our lookups per second, as the reference tool measures them: one untimed pass, then the
// same lookups timed, `lookups` on each thread, one filter per thread.
double oursPerSecond(const std::string& path, int type, float w, int threads, int lookups) {
    auto cache = Ptex::Cache::create(100u << 20);
    auto tex = open(*cache, path);
    auto pass = [&](bool) {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                auto filter =
                    Ptex::Filter::create(tex, {static_cast<Ptex::FilterType>(type), true, 0.f});
                Lookups l(1000u + static_cast<uint32_t>(t));
                float out[4];
                l.run(*filter, tex->numFaces(), w, lookups, out);
            });
        }
        for (auto& p : pool) {
            p.join();
        }
    };
    pass(false);
    auto start = std::chrono::steady_clock::now();
    pass(true);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(lookups) * threads / s;
}

// Rows of one file and thread count, each run `rounds` times in turns with the reference tool's
// run (so both see the same load), best of each kept.
int compare(const std::string& tool, const std::string& only, int rounds, int threadsOnly) {
    const int lookups = 200000;
    int all = static_cast<int>(std::thread::hardware_concurrency());
    std::printf("%-28s %-10s %5s %7s %12s %12s %7s\n", "file", "filter", "width", "threads",
                "ours M/s", "ref M/s", "ratio");
    for (const std::string& path : files()) {
        std::string name = path.substr(path.find_last_of('/') + 1);
        if (!only.empty() && name.find(only) == std::string::npos) {
            continue;
        }
        for (int threads : {1, all}) {
            if (threadsOnly > 0 && threads != threadsOnly) {
                continue;
            }
            struct Row {
                int type;
                float w;
                double ours = 0, ref = 0;
            };
            std::vector<Row> rows;
            for (int round = 0; round < rounds; ++round) {
                char cmd[1024];
                std::snprintf(cmd, sizeof cmd,
                              "'%s' bench '%s' --threads %d --widths 0.01,0.2 "
                              "--lookups %d",
                              tool.c_str(), path.c_str(), threads, lookups);
                FILE* p = popen(cmd, "r");
                if (!p) {
                    return 1;
                }
                char line[256];
                size_t row = 0;
                while (std::fgets(line, sizeof line, p)) {
                    char filter[32];
                    float w, rate;
                    int n;
                    if (std::sscanf(line, "%31s w=%f threads=%d: %f", filter, &w, &n, &rate) != 4) {
                        continue;
                    }
                    int type = 0;
                    while (type < kFilters &&
                           std::strcmp(Ptex::toString(static_cast<Ptex::FilterType>(type)),
                                       filter) != 0) {
                        ++type;
                    }
                    if (type == kFilters) {
                        continue;
                    }
                    if (row == rows.size()) {
                        rows.push_back({type, w});
                    }
                    rows[row].ref = std::max(rows[row].ref, static_cast<double>(rate));
                    ++row;
                }
                pclose(p);
                for (Row& r : rows) {
                    r.ours =
                        std::max(r.ours, oursPerSecond(path, r.type, r.w, threads, lookups) / 1e6);
                }
            }
            for (const Row& r : rows) {
                std::printf("%-28s %-10s %5.2f %7d %12.3f %12.3f %7.2f\n", name.c_str(),
                            Ptex::toString(static_cast<Ptex::FilterType>(r.type)), r.w, threads,
                            r.ours, r.ref, r.ours / r.ref);
            }
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tool, only;
    int rounds = 1, threads = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--reference") == 0) {
            tool = argv[i + 1];
        } else if (std::strcmp(argv[i], "--file") == 0) {
            only = argv[i + 1];
        } else if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--threads") == 0) {
            threads = std::atoi(argv[i + 1]);
        }
    }
    if (!tool.empty()) {
        return compare(tool, only, rounds, threads);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
