// The dirt texture's occlusion rays against Embree 3's rtcOccluded1: EvalColor (subdivs 8,
// 64 rays a point) at points of a floor under a sphere of 100,000 triangles, on one thread and
// on all, against as many cosine-weighted occlusion rays from the same points over the same
// triangles; where the difference lies (Embree's closest-hit query and the renderer core's
// bare traversal over the same rays); and the evaluations a second per-thread cache hit
// answers.
#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "curve_bench_support.h"
#include "dirt_test_support.h"
#include "dirt_tex.h"

namespace {

using namespace LumoUtils;
using bench::allThreads;
using bench::parallelFor;

constexpr float kRadius = 2.0f;
constexpr int kSubdivs = 8;
constexpr int kPoints = 16384;  // 16 chunks of the threads' work

struct Shared {
    Shared() {
        sphere = makeSphereMesh(Point3(0, 0, 1.05f), 1.0f, 158, 316);
        sphere.vertexNormals.clear();
        floor.vertices = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
        floor.faces = {{0, 1, 2}, {0, 2, 3}};
        floor.owner = &floorSurface;
        sphere.owner = &sphereSurface;
        core.frameData().renderThreads = allThreads();
        core.beginFrame();
        floorId = core.addTriangleMesh(floor);
        core.addTriangleMesh(sphere);
        core.compileScene();

        dirt = new LumoDirt;
        dirt->GetParamBlock(0)->SetValue(dirt_radius, 0, kRadius);
        dirt->GetParamBlock(0)->SetValue(dirt_subdivs, 0, kSubdivs);
        Interval valid = FOREVER;
        dirt->Update(0, valid);

        std::mt19937 rng(5);
        std::uniform_real_distribution<float> at(-1.5f, 1.5f);
        for (int i = 0; i < kPoints; ++i)
            points.push_back(Point3(at(rng), at(rng), 0));
        buildEmbree();
    }
    ~Shared() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
        dirt->DeleteMe();
    }

    void buildEmbree() {
        device = rtcNewDevice(nullptr);
        scene = rtcNewScene(device);
        for (const TriangleMesh* m : {&floor, &sphere}) {
            RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
            auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(
                g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 12, m->vertices.size()));
            std::memcpy(v, m->vertices.data(), m->vertices.size() * 12);
            auto* f = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
                g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, m->faces.size()));
            std::memcpy(f, m->faces.data(), m->faces.size() * 12);
            rtcCommitGeometry(g);
            rtcAttachGeometry(scene, g);
            rtcReleaseGeometry(g);
        }
        rtcCommitScene(scene);
    }

    // The floor's hit at p, seen from above, on the thread's root context.
    LumoContext& floorContext(int thread, const Point3& p) {
        LumoContext& rc = core.rootContext(thread);
        double o[3] = {p.x, p.y, 100};
        float d[3] = {0, 0, -1};
        rc.setRay(o, d, 0, 1e18);
        HitRecord hit;
        hit.point[0] = p.x;
        hit.point[1] = p.y;
        hit.distance = 100;
        hit.geomNormal = hit.smoothNormal = Point3(0, 0, 1);
        hit.faceIndex = 0;
        hit.id = floorId;
        hit.shadeable = &floorSurface;
        hit.shadeData = &floorSurface;
        rc.takeHit(1, hit);
        return rc;
    }

    dirttest::Surface floorSurface{1, Color()}, sphereSurface{2, Color()};
    TriangleMesh floor, sphere;
    LumoCore core;
    int floorId = 0;
    LumoDirt* dirt = nullptr;
    std::vector<Point3> points;
    RTCDevice device;
    RTCScene scene;
};

// Every benchmark here runs on one thread and on all.
void oneAndAllThreads(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(allThreads())->Unit(benchmark::kMillisecond)->UseRealTime();
}

Shared& shared() {
    static Shared s;
    return s;
}

void BM_DirtEvalColor(benchmark::State& state) {
    Shared& s = shared();
    const int threads = int(state.range(0));
    double sink = 0;
    for (auto _ : state) {
        parallelFor(threads, kPoints, [&](int thread, int first, int last) {
            float sum = 0;
            for (int i = first; i < last; ++i)
                sum += s.dirt->EvalColor(s.floorContext(thread, s.points[std::size_t(i)])).r;
            benchmark::DoNotOptimize(sum);
        });
        sink += 1;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["threads"] = threads;
    state.counters["rays_per_s"] = benchmark::Counter(
        double(state.iterations()) * kPoints * kSubdivs * kSubdivs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirtEvalColor)->Apply(oneAndAllThreads);

// The cosine-weighted rays of the dirt's distribution 1 (cos = sqrt(u)) from a point of
// chunk `first`, stratified in u as the dirt's samples are; `ray(k, origin, dir)` takes each.
template <class F>
void lobeRays(int thread, int first, int last, const Shared& s, F ray) {
    std::mt19937 rng(unsigned(thread * 7919 + first));
    std::uniform_real_distribution<float> uv(0, 1);
    constexpr int perPoint = kSubdivs * kSubdivs;
    for (int i = first; i < last; ++i) {
        const Point3& p = s.points[std::size_t(i)];
        for (int k = 0; k < perPoint; ++k) {
            const float u = (float(k) + uv(rng)) / float(perPoint);
            const float phi = 6.2831853f * uv(rng);
            const float c = std::sqrt(u), sn = std::sqrt(1 - u);
            const float o[3] = {p.x, p.y, 1e-4f};
            const float d[3] = {sn * std::cos(phi), sn * std::sin(phi), c};
            ray(o, d);
        }
    }
}

// Rays a second over as many rays as the dirt traces; `trace(thread, origin, dir)` answers
// whether a ray is blocked.
template <class F>
void runLobeRays(benchmark::State& state, F trace) {
    Shared& s = shared();
    const int threads = int(state.range(0));
    for (auto _ : state) {
        std::atomic<long> blocked{0};
        parallelFor(threads, kPoints, [&](int thread, int first, int last) {
            long b = 0;
            lobeRays(thread, first, last, s,
                     [&](const float* o, const float* d) { b += trace(thread, o, d); });
            blocked += b;
        });
        benchmark::DoNotOptimize(blocked.load());
    }
    state.counters["threads"] = threads;
    state.counters["rays_per_s"] = benchmark::Counter(
        double(state.iterations()) * kPoints * kSubdivs * kSubdivs, benchmark::Counter::kIsRate);
}

RTCRay embreeRay(const float* o, const float* d) {
    RTCRay ray{};
    ray.org_x = o[0];
    ray.org_y = o[1];
    ray.org_z = o[2];
    ray.dir_x = d[0];
    ray.dir_y = d[1];
    ray.dir_z = d[2];
    ray.tnear = 0;
    ray.tfar = kRadius;
    ray.mask = ~0u;
    return ray;
}

// The peer: Embree's any-hit query.
void BM_EmbreeOccluded(benchmark::State& state) {
    RTCScene scene = shared().scene;
    runLobeRays(state, [scene](int, const float* o, const float* d) {
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        RTCRay ray = embreeRay(o, d);
        rtcOccluded1(scene, &ctx, &ray);
        return ray.tfar < 0;
    });
}
BENCHMARK(BM_EmbreeOccluded)->Apply(oneAndAllThreads);

// What the gap is made of: Embree's closest-hit query over the same rays (the kind of query
// the dirt's falloff, transparency and per-object counting need), and the renderer core's own
// closest-hit traversal alone, with no hit record filled and nothing of the texture.
void BM_EmbreeIntersect(benchmark::State& state) {
    RTCScene scene = shared().scene;
    runLobeRays(state, [scene](int, const float* o, const float* d) {
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        RTCRayHit hit{};
        hit.ray = embreeRay(o, d);
        hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &ctx, &hit);
        return hit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    });
}
BENCHMARK(BM_EmbreeIntersect)->Apply(oneAndAllThreads);

void BM_CoreTraceRay(benchmark::State& state) {
    LumoCore& core = shared().core;
    runLobeRays(state, [&core](int thread, const float* o, const float* d) {
        RayRecord ray;
        for (int a = 0; a < 3; ++a) {
            ray.origin[a] = o[a];
            ray.dir[a] = d[a];
        }
        ray.tmax = kRadius;
        return core.traceRay(ray, thread);
    });
}
BENCHMARK(BM_CoreTraceRay)->Apply(oneAndAllThreads);

// The same point asked again (several slots, or passes, at one shading point): the cache.
void BM_DirtCacheHit(benchmark::State& state) {
    Shared& s = shared();
    const int threads = int(state.range(0));
    // Enough that starting the threads, which a loaded machine can delay by milliseconds,
    // is not what is measured.
    constexpr int kRepeats = 1 << 18;
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int thread = 0; thread < threads; ++thread)
            pool.emplace_back([&, thread] {
                LumoContext& rc = s.floorContext(thread, s.points[std::size_t(thread)]);
                float sum = s.dirt->EvalColor(rc).r;  // the miss that fills the entry
                for (int i = 0; i < kRepeats; ++i)
                    sum += s.dirt->EvalColor(rc).r;
                benchmark::DoNotOptimize(sum);
            });
        for (std::thread& t : pool)
            t.join();
    }
    state.counters["threads"] = threads;
    state.counters["hits_per_s"] = benchmark::Counter(
        double(state.iterations()) * threads * kRepeats, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirtCacheHit)->Apply(oneAndAllThreads);

}  // namespace

BENCHMARK_MAIN();
