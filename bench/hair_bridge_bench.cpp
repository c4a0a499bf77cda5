// Bridged hair against an established peer: 100,000 stand-in Ornatrix strands of 10 points on a
// sphere, read into a hair buffer by the Ornatrix reader and traced through a bridge primitive,
// against Embree (3) flat linear curves on the same segments and widths. Prints the set-up
// (read and side vectors) in points per second, static and with 5 motion-blur samples, the
// first ray's wait for the expansion, rays per second (camera 1024x1024 and random, one thread
// and all) for ours and Embree, and the time to the first image and the peak memory of each, each
// in a child process of its own. The suite never links Embree; only this program does.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <host.h>
#include <lumocore/core.h>
#include <ornatrix_hair.h>

#include "curve_bench_support.h"
#include "hair_bridge_primitive.h"
#include "ornatrix_reader.h"

namespace {

using namespace LumoUtils;
using bench::allThreads;
using bench::Clock;
using bench::parallelFor;
using bench::seconds;

constexpr int kStrands = 100000;
constexpr int kPoints = 10;
constexpr int kImage = 1024;
constexpr float kRadius = 10, kLength = 1.5f, kWidth = 0.02f;

// The stand-in Ornatrix hair on a sphere, evaluated once.
struct Hair {
    Hair() {
        host::registerBuiltinClasses();
        Interface* ip = GetCOREInterface();
        auto* sphere =
            static_cast<Object*>(host::ClassDirectory::instance().find("Sphere")->Create(FALSE));
        sphere->GetParamBlock(0)->SetValue(sphere_radius, 0, kRadius);
        sphere->GetParamBlock(0)->SetValue(sphere_segs, 0, 64);
        INode* source = ip->CreateObjectNode(sphere);
        hair = new outside::OrnatrixHairObject;
        IParamBlock2* pb = hair->GetParamBlock(0);
        pb->SetValue(outside::ox_sourceNode, 0, source);
        pb->SetValue(outside::ox_strands, 0, kStrands);
        pb->SetValue(outside::ox_points, 0, kPoints);
        pb->SetValue(outside::ox_length, 0, kLength);
        pb->SetValue(outside::ox_width, 0, kWidth);
        ip->CreateObjectNode(hair);
        hair->Eval(0);
    }
    outside::OrnatrixHairObject* hair;
};

Hair& hair() {
    static Hair h;
    return h;
}

struct OurHair {
    explicit OurHair(int threads) {
        core.frameData().renderThreads = threads;
        core.beginFrame();
        readOrnatrixHair(hair().hair, 0, buffer, 0, Matrix3());
        primitive.update(HairBridgeShading(), &buffer);
        core.addDynamicPrimitive(&primitive, nullptr, core.newPrimitiveID());
        core.compileScene();
    }
    ~OurHair() { core.endFrame(); }
    std::int64_t trace(const std::vector<RayRecord>& rays, int threads) {
        std::atomic<std::int64_t> hits{0};
        parallelFor(threads, int(rays.size()), [&](int t, int first, int last) {
            std::int64_t h = 0;
            for (int i = first; i < last; ++i) {
                RayRecord ray = rays[std::size_t(i)];
                h += core.traceRay(ray, t);
            }
            hits += h;
        });
        return hits;
    }
    LumoCore core;
    HairBuffer buffer;
    StaticHairBridgePrimitive primitive;
};

// The same segments as flat linear curves: (x, y, z, radius) per point, the radius the mean
// length of the two side vectors.
struct EmbreeHair : bench::EmbreeCurves {
    explicit EmbreeHair(const HairBuffer& b) : EmbreeCurves(verticesOf(b), segmentsOf(b)) {}
    static std::vector<float> verticesOf(const HairBuffer& b) {
        std::vector<float> v;
        for (std::size_t k = 0; k < b.points.size(); ++k) {
            const float w = (b.sideA[k].Length() + b.sideB[k].Length()) / 2;
            v.insert(v.end(), {b.points[k].x, b.points[k].y, b.points[k].z, w});
        }
        return v;
    }
    static std::vector<unsigned> segmentsOf(const HairBuffer& b) {
        std::vector<unsigned> idx;
        for (int s = 0; s < b.strandTotal; ++s)
            for (int j = 0; j + 1 < b.pointCount(s); ++j)
                idx.push_back(unsigned(b.firstPoint(s) + j));
        return idx;
    }
};

struct Shared {
    std::unique_ptr<OurHair> ours;
    std::unique_ptr<EmbreeHair> embree;
    std::vector<RayRecord> camera = bench::cameraRays(kImage);
    std::vector<RayRecord> random =
        bench::shellRays(1 << 18, kRadius + kLength + 0.5f, kRadius + 0.5f);
    double rate[2][2][2] = {};  // [ours/embree][camera/random][one/all threads]
    double setupStatic = 0, setupMoving = 0, expansion = 0, embreeBuild = 0;
};

Shared& shared() {
    static Shared s;
    if (!s.ours) {
        s.ours = std::make_unique<OurHair>(allThreads());
        const auto t0 = Clock::now();
        s.embree = std::make_unique<EmbreeHair>(s.ours->buffer);
        s.embreeBuild = seconds(t0, Clock::now());
    }
    return s;
}

void BM_SetUp(benchmark::State& state) {
    const int samples = int(state.range(0));
    std::int64_t points = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        if (samples <= 1) {
            HairBuffer b;
            readOrnatrixHair(hair().hair, 0, b, 0, Matrix3());
            points += b.pointTotal;
        } else {
            // Each interval reads both its ends, as the moving instance does.
            for (int i = 0; i + 1 < samples; ++i) {
                HairBuffer a, b;
                readOrnatrixHair(hair().hair, 0, a, 0, Matrix3());
                readOrnatrixHair(hair().hair, 0, b, 0, Matrix3::Translation({0.1f, 0, 0}));
                MovingHairBuffer m;
                m.merge(a, b, float(i) / float(samples - 1), float(i + 1) / float(samples - 1));
                points += a.pointTotal;
            }
        }
    }
    state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
    (samples <= 1 ? shared().setupStatic : shared().setupMoving) =
        double(points) / std::max(1e-9, seconds(t0, Clock::now()));
    state.SetLabel(samples <= 1 ? "static" : std::to_string(samples) + " samples");
}

// What the first ray that reaches the hair waits for: the primitive's own expansion and that
// of the parts of the hair the ray enters, through the renderer as a render thread sees it.
void BM_FirstExpansion(benchmark::State& state) {
    HairBuffer b;
    readOrnatrixHair(hair().hair, 0, b, 0, Matrix3());
    const RayRecord centre =
        bench::cameraRays(kImage)[std::size_t(kImage / 2) * kImage + kImage / 2];
    for (auto _ : state) {
        LumoCore core;
        core.beginFrame();
        StaticHairBridgePrimitive prim;
        prim.update(HairBridgeShading(), &b);
        core.addDynamicPrimitive(&prim, nullptr, core.newPrimitiveID());
        core.compileScene();
        RayRecord ray = centre;
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(core.traceRay(ray, 0));
        shared().expansion = seconds(t0, Clock::now());
        core.endFrame();
    }
}

void BM_Trace(benchmark::State& state) {
    Shared& s = shared();
    const int who = int(state.range(0)), which = int(state.range(1));
    const int threads = state.range(2) ? allThreads() : 1;
    const auto& rays = which ? s.random : s.camera;
    std::int64_t traced = 0, hits = 0;
    double elapsed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        hits = who ? s.embree->trace(rays, threads) : s.ours->trace(rays, threads);
        elapsed += seconds(t0, Clock::now());
        traced += std::int64_t(rays.size());
    }
    state.counters["rays/s"] = benchmark::Counter(double(traced), benchmark::Counter::kIsRate);
    state.counters["hit%"] = 100.0 * double(hits) / double(rays.size());
    s.rate[who][which][state.range(2) ? 1 : 0] = double(traced) / std::max(1e-9, elapsed);
    state.SetLabel(std::string(who ? "embree" : "ours") + (which ? " random" : " camera") +
                   (state.range(2) ? " all threads" : " 1 thread"));
}

}  // namespace

BENCHMARK(BM_SetUp)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FirstExpansion)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Trace)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char** argv) {
    const bench::FirstImage ours = bench::inChild([] {
        hair();  // the outside plug-in's own work is not ours
        const auto camera = bench::cameraRays(kImage);
        bench::FirstImage r;
        r.baseKb = bench::peakKilobytes();
        const auto t0 = Clock::now();
        OurHair h(allThreads());
        r.setUpSeconds = seconds(t0, Clock::now());
        r.hits = long(h.trace(camera, allThreads()));
        r.seconds = seconds(t0, Clock::now());
        return r;
    });
    const bench::FirstImage embree = bench::inChild([] {
        HairBuffer b;
        readOrnatrixHair(hair().hair, 0, b, 0, Matrix3());  // the same segments; not timed
        const auto camera = bench::cameraRays(kImage);
        bench::FirstImage r;
        r.baseKb = bench::peakKilobytes();
        const auto t0 = Clock::now();
        EmbreeHair e(b);
        r.setUpSeconds = seconds(t0, Clock::now());
        r.hits = long(e.trace(camera, allThreads()));
        r.seconds = seconds(t0, Clock::now());
        return r;
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Shared& s = shared();
    std::printf("\n%d strands of %d points, %d threads\n", kStrands, kPoints, allThreads());
    const char* runs[2] = {"camera", "random"};
    for (int which = 0; which < 2; ++which)
        for (int all = 0; all < 2; ++all)
            std::printf("%s rays, %s: ours %.2f Mrays/s, embree %.2f Mrays/s, ours/embree %.2f\n",
                        runs[which], all ? "all threads" : "1 thread", s.rate[0][which][all] / 1e6,
                        s.rate[1][which][all] / 1e6,
                        s.rate[0][which][all] / std::max(1.0, s.rate[1][which][all]));
    std::printf(
        "set-up (read + sides): static %.1f Mpoints/s, 5 samples %.1f Mpoints/s (4 intervals, "
        "each reading both its ends)\n",
        s.setupStatic / 1e6, s.setupMoving / 1e6);
    std::printf(
        "first ray (the primitive's expansion and the parts it enters) %.3f s; embree build "
        "%.3f s\n",
        s.expansion, s.embreeBuild);
    std::printf(
        "first image (1024x1024 camera rays): ours %.3f s incl. read, sides and lazy "
        "expansion, embree %.3f s build + trace; ours/embree %.2f\n",
        ours.seconds, embree.seconds, ours.seconds / std::max(1e-9, embree.seconds));
    bench::printFirstImageSplit(ours, embree);
    std::printf("peak memory: ours %.0f MB (process %.0f MB), embree %.0f MB (process %.0f MB)\n",
                (ours.peakKb - ours.baseKb) / 1024.0, ours.peakKb / 1024.0,
                (embree.peakKb - embree.baseKb) / 1024.0, embree.peakKb / 1024.0);
    std::printf("camera hits: ours %ld, embree %ld\n", ours.hits, embree.hits);
    shared().embree.reset();
    shared().ours.reset();
    return 0;
}
