// Fast SSS: "Naive" shading points per second at 4 and 8 subdivisions; its sample rays (from
// under the surface out through a disc around the point) through the renderer's tracer against
// Embree 3's rtcIntersect1 on the same 100,000-triangle sphere; "Fast" irradiance lookups over
// 100,000 stored samples against nanoflann's radius search blended with the same weights; and
// the material's pooled newBSDF/deleteBSDF.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <nanoflann.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "fastsss_shading.h"
#include "lumocore/core.h"
#include "tracer_bench_support.h"

namespace {

using bench::allThreads;

using namespace LumoUtils;

constexpr float kSphereRadius = 10;
// Deep points lie this far under the surface, at distance 8 from the centre of the radius 10
// sphere. The naive materials take the same value as deepRadius and half of it as shallowRadius.
constexpr float kDeepRadius = 2;

// 2 x 224 x 224 = 100,352 triangles.
const TriangleMesh& sphere() {
    // A function-local static is built once, by whichever thread asks first, while the others
    // wait, so every benchmark works on the same mesh.
    static const TriangleMesh m = makeSphereMesh(Point3(0, 0, 0), kSphereRadius, 224, 224);
    return m;
}

// One core serves both the sample-ray and the naive shading benchmarks. Threads share it and tell
// themselves apart by the thread index they pass in.
LumoCore& tracingCore() {
    static std::unique_ptr<LumoCore> core = bench::compiledCore(sphere());
    return *core;
}

// Three independent normal deviates, once normalized, give a direction uniform over the sphere,
// with no crowding at the poles as uniform angles would give.
Point3 randomDirection(std::mt19937& rng) {
    std::normal_distribution<float> n(0, 1);
    return Point3(n(rng), n(rng), n(rng)).Normalize();
}

// The rays "Naive" traces: from the deep point under a surface point towards a point of the
// disc of the deep radius around it, at most twice the deep radius long.
std::vector<RayRecord> sampleRays(std::size_t count) {
    // The fixed seed repeats the same rays in each run, so both tracers get identical work.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<RayRecord> rays(count);
    for (RayRecord& r : rays) {
        Point3 n = randomDirection(rng);
        Point3 P = n * kSphereRadius;
        // U and V span the tangent plane at P. The cross product would vanish only for a normal
        // parallel to the constant vector. V needs no normalizing, since n and U are perpendicular
        // unit vectors.
        Point3 U = CrossProd(n, Point3(0.643782f, 0.98432f, 0.324632f)).Normalize();
        Point3 V = CrossProd(n, U);
        // The square root spreads points evenly over the disc's area: u = 0.25 gives rad = 1, half
        // the radius, and that inner disc holds a quarter of the area.
        float rad = kDeepRadius * std::sqrt(u(rng)), phi = 6.2831853f * u(rng);
        Point3 deep = P - n * kDeepRadius;
        Point3 d = (P + U * (rad * std::cos(phi)) + V * (rad * std::sin(phi)) - deep).Normalize();
        r.origin[0] = deep.x, r.origin[1] = deep.y, r.origin[2] = deep.z;
        r.dir[0] = d.x, r.dir[1] = d.y, r.dir[2] = d.z;
        // The limit of 4 leaves room for the steepest tilt. Starting at distance 8 from the
        // centre, a ray straight up meets the ideal sphere after 2, and one through the disc's rim
        // after about 2.59.
        r.tmax = 2 * kDeepRadius;
    }
    return rays;
}

const std::vector<RayRecord>& rays() {
    // The count must stay a power of two, because the benchmarks wrap their index with size - 1 as
    // a bit mask: 65536 & 65535 is 0.
    static const std::vector<RayRecord> r = sampleRays(1 << 16);
    return r;
}

void BM_SampleRaysOurs(benchmark::State& state) {
    LumoCore& core = tracingCore();
    const std::vector<RayRecord>& all = rays();
    const int thread = state.thread_index();
    // Each thread starts 7919 rays after the previous one, so threads don't walk the same rays in
    // step. Starts beyond the array wrap through the mask, for example thread 9 at 71271 begins at
    // ray 5735.
    std::size_t i = std::size_t(thread) * 7919;
    std::int64_t hits = 0;
    for (auto _ : state) {
        // A private copy keeps the shared, read-only array out of reach of the trace, which takes
        // a modifiable record elsewhere too.
        RayRecord r = all[i++ & (all.size() - 1)];
        hits += core.traceRay(r, thread);
    }
    // Each thread reports its own iterations. The library sums them and divides by the elapsed
    // time, so this is the throughput of all threads together.
    state.counters["rays/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Counters are summed over threads, so the percentage has to be averaged: eight threads at 100
    // would otherwise show 800. The max avoids a division by zero.
    state.counters["hit%"] = benchmark::Counter(
        100.0 * double(hits) / double(std::max<std::int64_t>(1, state.iterations())),
        benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_SampleRaysOurs)->Threads(1)->Threads(allThreads())->UseRealTime();

struct EmbreeMesh : bench::EmbreeTriangles {
    EmbreeMesh() : EmbreeTriangles(sphere()) {}
};

void BM_SampleRaysEmbree(benchmark::State& state) {
    // The scene is built once on first entry, ahead of the timed loop, and then shared by all
    // threads. The intersect context below is local to each thread.
    static EmbreeMesh embree;
    const std::vector<RayRecord>& all = rays();
    std::size_t i = std::size_t(state.thread_index()) * 7919;
    std::int64_t hits = 0;
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    for (auto _ : state) {
        const RayRecord& r = all[i++ & (all.size() - 1)];
        // The ray is filled afresh in each iteration because Embree writes its result into the
        // same structure, with tfar shortened to the hit distance.
        RTCRayHit rh{};
        rh.ray.org_x = float(r.origin[0]);
        rh.ray.org_y = float(r.origin[1]);
        rh.ray.org_z = float(r.origin[2]);
        rh.ray.dir_x = r.dir[0];
        rh.ray.dir_y = r.dir[1];
        rh.ray.dir_z = r.dir[2];
        rh.ray.tnear = 0;
        rh.ray.tfar = float(r.tmax);
        rh.ray.mask = ~0u;
        // Embree leaves geomID alone on a miss, so it must start as invalid. Left at the zero of
        // the initializer, a miss would look like a hit on geometry 0.
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(embree.scene, &ctx, &rh);
        hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
    state.counters["rays/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit%"] = benchmark::Counter(
        100.0 * double(hits) / double(std::max<std::int64_t>(1, state.iterations())),
        benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_SampleRaysEmbree)->Threads(1)->Threads(allThreads())->UseRealTime();

// ---------------------------------------------------------------- "Naive" shading points

// White light from everywhere, so that every exit is lit through its BRDF.
class WhiteLight : public DirectLightSource {
  public:
    Color directLight(LumoContext&, BRDFSampler&) override { return Color(1, 1, 1); }
};

// The material of one subdivision count, set up once for every thread that asks.
struct NaiveMaterial {
    // The shading object holds a pointer to the params beside it, so this struct must stay where
    // it was built. The params are filled in before renderBegin is called.
    explicit NaiveMaterial(int subdivs) {
        params.algorithm = kFastSSSNaive;
        params.subdivs = subdivs;
        params.shallowRadius = kDeepRadius * 0.5f;
        params.deepRadius = kDeepRadius;
        shading.params = &params;
        shading.renderBegin(&tracingCore());
    }
    FastSSSParams params;
    FastSSSShading shading;
};

// Both materials are set up on the first call, whichever is asked for. Any count other than 4
// selects the one with 8 subdivisions.
FastSSSShading& naiveMaterial(int subdivs) {
    static NaiveMaterial four(4), eight(8);
    return subdivs == 4 ? four.shading : eight.shading;
}

void BM_NaiveShadingPoints(benchmark::State& state) {
    static WhiteLight light;
    // The static initializer makes exactly one thread install the light in the shared core, and
    // the others wait for it before they start shading.
    static const bool lit = [] {
        tracingCore().setDirectLightSource(&light);
        return true;
    }();
    (void)lit;
    LumoCore& core = tracingCore();
    FastSSSShading& shading = naiveMaterial(int(state.range(0)));
    const int thread = state.thread_index();
    // Separate seeds make the threads shade different points while each thread's sequence stays
    // repeatable.
    std::mt19937 rng(std::uint32_t(17 + thread));
    LumoContext& root = core.rootContext(thread);
    int pixel = 0;
    for (auto _ : state) {
        // A camera ray from outside straight at a random point of the sphere.
        Point3 n = randomDirection(rng);
        // The origin is 30 from the centre and the direction is the unit vector back towards it,
        // so the surface is met about 20 along the ray.
        double o[3] = {n.x * 3 * kSphereRadius, n.y * 3 * kSphereRadius, n.z * 3 * kSphereRadius};
        float d[3] = {-n.x, -n.y, -n.z};
        root.setRay(o, d, 0, 1e18);
        root.pixelX = pixel++;
        HitRecord hit;
        if (!core.intersectScene(root, hit))
            continue;
        // The hit must be in the context before newBSDF is called with it. The BSDF then runs on
        // the same context and leaves its colour there.
        root.takeHit(1, hit);
        root.rayFlags = kRayCamera;
        BSDFSampler* b = shading.newBSDF(root);
        b->traceBSDFForward(root, 1);
        benchmark::DoNotOptimize(root.resultColor);
        // Handing the BSDF back in the same iteration keeps the number in use by each thread at
        // one.
        shading.deleteBSDF(root, b);
    }
    state.counters["points/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NaiveShadingPoints)
    ->Arg(4)
    ->Arg(8)
    ->Threads(1)
    ->Threads(allThreads())
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- "Fast" lookups

constexpr int kStoredSamples = 100000;
// A ball of radius r around a point of the unit sphere covers r * r / 4 of its area: 0.01 / 4 of
// 100,000 samples is 250.
constexpr float kLookupRadius = 0.1f;  // about 250 samples of the unit sphere within it
// About half of the samples in reach, so the limit to the nearest ones usually takes effect in a
// lookup.
constexpr int kBlended = 128;

// points and values run in parallel: an index found by the nanoflann tree over points also picks
// the colour in values.
struct Stored {
    std::vector<Point3> points;
    std::vector<Color> values;
    IrradianceMap map;
};

class FixedSampler : public IrradianceSampler {
  public:
    // The colour always goes to r, but the record is optional and is encoded only when the caller
    // passes one.
    void sample(Color& r, int, int, IrradianceSample* record) override {
        r = value;
        if (record)
            encodeIrradiance(value, *record);
    }
    float getRadius() override { return kLookupRadius; }
    Color value;
};

Stored& stored() {
    static std::unique_ptr<Stored> s = [] {
        auto st = std::make_unique<Stored>();
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(0.2f, 2);
        std::vector<unsigned char> settings(kIrradianceSettingsSize, 0);
        // The settings are a raw byte block, so the int is copied in bytewise at its offset, which
        // needs no alignment.
        std::memcpy(&settings[kIrradianceSettingsInterpolation], &kBlended, 4);
        st->map.init(1, settings.data(), 1);
        st->map.setRecording(true);
        LumoContext ctx;
        FixedSampler sampler;
        for (int i = 0; i < kStoredSamples; ++i) {
            Point3 p = randomDirection(rng);
            sampler.value = Color(u(rng), u(rng), u(rng));
            ctx.pixelX = i;
            for (int a = 0; a < 3; ++a)
                ctx.hit.point[a] = p[a];
            st->map.irradiance(ctx, sampler);
        }
        // The map is finished before its samples are read here and before the benchmark
        // interpolates from it.
        st->map.finish(kIrradianceFinishAll);
        for (const IrradianceSample& smp : st->map.samples()) {
            st->points.push_back(Point3(smp.position[0], smp.position[1], smp.position[2]));
            // Values are decoded from the map's own records, not taken from the generator, so the
            // peer blends colours that went through the same encoding.
            st->values.push_back(decodeIrradiance(smp));
        }
        return st;
    }();
    return *s;
}

std::vector<Point3> queries() {
    std::mt19937 rng(9);
    // 4096 is a power of two for the same masked wrap-around as the rays.
    std::vector<Point3> q(4096);
    for (Point3& p : q)
        p = randomDirection(rng);
    return q;
}

void BM_FastLookupOurs(benchmark::State& state) {
    Stored& s = stored();
    static const std::vector<Point3> q = queries();
    std::size_t i = std::size_t(state.thread_index()) * 131;
    for (auto _ : state) {
        Color out;
        s.map.interpolate(q[i++ & (q.size() - 1)], kLookupRadius, out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["lookups/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FastLookupOurs)->Threads(1)->Threads(allThreads())->UseRealTime();

struct Cloud {
    const std::vector<Point3>* pts;
    std::size_t kdtree_get_point_count() const { return pts->size(); }
    float kdtree_get_pt(std::size_t i, std::size_t d) const { return (*pts)[i][int(d)]; }
    template <class B>
    bool kdtree_get_bbox(B&) const {
        // Returning false tells nanoflann to compute the bounding box itself from the points.
        return false;
    }
};
using Tree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3>;

void BM_FastLookupNanoflann(benchmark::State& state) {
    Stored& s = stored();
    // The tree refers to the cloud, and the cloud to the stored points, so both are static and the
    // cloud is declared first.
    static const Cloud cloud{&s.points};
    static Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(8));
    static const std::vector<Point3> q = queries();
    std::size_t i = std::size_t(state.thread_index()) * 131;
    std::vector<std::pair<unsigned, float>> found;
    // The last argument turns off sorting of the results, since the blend needs just the nearest
    // ones in no particular order.
    nanoflann::SearchParams params(32, 0, false);
    for (auto _ : state) {
        const Point3& p = q[i++ & (q.size() - 1)];
        const float query[3] = {p.x, p.y, p.z};
        found.clear();
        // nanoflann's L2 metric works in squared distances, so the radius goes in squared, 0.01
        // for 0.1, and the distances returned are squared too.
        tree.radiusSearch(query, kLookupRadius * kLookupRadius, found, params);
        // The same blend: the nearest kBlended, weighted 1 - d / r.
        if (found.size() > std::size_t(kBlended)) {
            // A partial selection puts the 128 nearest in front without a full sort. Squared
            // distances give the same order as the distances themselves.
            std::nth_element(found.begin(), found.begin() + kBlended, found.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
            found.resize(std::size_t(kBlended));
        }
        double sum[3] = {0, 0, 0}, w = 0;
        for (const auto& f : found) {
            // The root restores the distance: a sample at 0.05 weighs 0.5, one at the query point
            // 1, and one at the radius 0.
            double wi = 1 - std::sqrt(double(f.second)) / kLookupRadius;
            const Color& c = s.values[f.first];
            sum[0] += wi * c.r;
            sum[1] += wi * c.g;
            sum[2] += wi * c.b;
            w += wi;
        }
        // With nothing found the weight sum is zero, and the default colour avoids a division by
        // it.
        Color out =
            w > 0 ? Color(float(sum[0] / w), float(sum[1] / w), float(sum[2] / w)) : Color();
        benchmark::DoNotOptimize(out);
    }
    state.counters["lookups/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FastLookupNanoflann)->Threads(1)->Threads(allThreads())->UseRealTime();

// ---------------------------------------------------------------- pooled BSDFs

struct PlainMaterial {
    // The thread count is set in the frame data before renderBegin sees the core, so it covers
    // every thread index the benchmark uses.
    PlainMaterial() {
        core.frameData().renderThreads = allThreads();
        shading.params = &params;
        shading.renderBegin(&core);
    }
    LumoCore core;
    FastSSSParams params;
    FastSSSShading shading;
};

void BM_NewDeleteBSDF(benchmark::State& state) {
    static PlainMaterial material;
    FastSSSShading& shading = material.shading;
    LumoContext ctx;
    // Each thread has its own context and index, and both calls of the pair get that same context.
    ctx.threadIndex = state.thread_index();
    ctx.rayFlags = kRayCamera;
    for (auto _ : state) {
        BSDFSampler* b = shading.newBSDF(ctx);
        benchmark::DoNotOptimize(b);
        shading.deleteBSDF(ctx, b);
    }
    // The rate is averaged over threads, so perfect scaling leaves the figure unchanged instead of
    // multiplying it by the thread count.
    state.counters["pairs/s/thread"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_NewDeleteBSDF)->Threads(1)->Threads(allThreads())->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
