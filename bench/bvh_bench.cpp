// BVH build time and ray throughput of the tracer on a displaced sphere of about a million
// triangles, on one thread and on all of them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include "lumocore/core.h"

namespace {

using namespace LumoUtils;

int allThreads() {
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// A unit sphere with bumps, so the BVH sees uneven, overlapping detail: 2 * 500 * 1000 faces.
TriangleMesh bumpyMesh() {
    TriangleMesh m = makeSphereMesh(Point3(0, 0, 0), 1.0f, 500, 1000);
    for (Point3& v : m.vertices) {
        float bump = 1.0f + 0.05f * std::sin(23 * v.x) * std::sin(19 * v.y) * std::sin(17 * v.z);
        v = v * bump;
    }
    m.vertexNormals.clear();
    return m;
}

const TriangleMesh& mesh() {
    static const TriangleMesh m = bumpyMesh();
    return m;
}

std::vector<RayRecord> makeRays(std::size_t count) {
    std::mt19937 rng(11);
    std::normal_distribution<float> n(0, 1);
    std::uniform_real_distribution<float> target(-1.2f, 1.2f);
    std::vector<RayRecord> rays(count);
    for (RayRecord& r : rays) {
        Point3 from = Point3(n(rng), n(rng), n(rng)).Normalize() * 4.0f;
        Point3 to(target(rng), target(rng), target(rng));
        Point3 d = (to - from).Normalize();
        r.origin[0] = from.x, r.origin[1] = from.y, r.origin[2] = from.z;
        r.dir[0] = d.x, r.dir[1] = d.y, r.dir[2] = d.z;
    }
    return rays;
}

void BM_BvhBuild(benchmark::State& state) {
    int threads = int(state.range(0));
    for (auto _ : state) {
        LumoCore core;
        core.frameData().renderThreads = threads;
        core.beginFrame();
        core.addTriangleMesh(mesh());
        core.compileScene();
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = double(mesh().faces.size());
    state.counters["threads"] = threads;
}
BENCHMARK(BM_BvhBuild)->Arg(1)->Arg(allThreads())->Unit(benchmark::kMillisecond)->UseRealTime();

LumoCore& tracingCore() {
    static std::unique_ptr<LumoCore> core = [] {
        auto c = std::make_unique<LumoCore>();
        c->frameData().renderThreads = allThreads();
        c->beginFrame();
        c->addTriangleMesh(mesh());
        c->compileScene();
        return c;
    }();
    return *core;
}

void BM_TraceRays(benchmark::State& state) {
    static const std::vector<RayRecord> rays = makeRays(1 << 16);
    LumoCore& core = tracingCore();
    int thread = state.thread_index();
    std::size_t i = std::size_t(thread) * 7919;
    std::int64_t hits = 0;
    for (auto _ : state) {
        RayRecord r = rays[i++ & (rays.size() - 1)];
        hits += core.traceRay(r, thread);
    }
    state.counters["rays/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit%"] = benchmark::Counter(
        100.0 * double(hits) / double(std::max<std::int64_t>(1, state.iterations())),
        benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_TraceRays)->Threads(1)->Threads(allThreads())->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
