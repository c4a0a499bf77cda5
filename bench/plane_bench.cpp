// The infinite plane's ray test against two peers, one thread, 10 million random rays (from
// above and below the plane, in all directions, unbounded as camera rays are): Embree 3 on a
// two-triangle quad of side 2e8 (the plane as far as it is hit), and a plain double-precision
// plane test. Items per second are intersections tested.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "plane_instance.h"

namespace {

constexpr int kRays = 10'000'000;

const std::vector<LumoUtils::RayRecord>& rays() {
    static const std::vector<LumoUtils::RayRecord> all = [] {
        std::vector<LumoUtils::RayRecord> r(kRays);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-500, 500), unit(-1, 1);
        for (auto& ray : r) {
            ray.origin[0] = pos(rng);
            ray.origin[1] = pos(rng);
            ray.origin[2] = pos(rng);
            Point3 d(unit(rng), unit(rng), unit(rng));
            d = d.LengthSquared() > 1e-6f ? d.Normalize() : Point3(0, 0, -1);
            ray.dir[0] = d.x;
            ray.dir[1] = d.y;
            ray.dir[2] = d.z;
        }
        return r;
    }();
    return all;
}

void BM_LumoPlane(benchmark::State& state) {
    PlanePrimitive plane;
    plane.point = Point3(0, 0, 0);
    plane.normal = Point3(0, 0, 1);
    plane.id = 1;
    // The rays' own records, reset before each test as a tracer starts a ray.
    std::vector<LumoUtils::RayRecord> all = rays();
    std::int64_t hits = 0;
    for (auto _ : state)
        for (LumoUtils::RayRecord& ray : all) {
            ray.hitT = std::numeric_limits<double>::infinity();
            ray.hitPrimitive = nullptr;
            hits += plane.intersectRay(ray);
        }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
    state.counters["hits"] = double(hits) / double(state.iterations());
}

// The textbook test: t = (p - o) . n / (d . n), all in double, on the plane z = 0.
inline bool plainDoubleHit(const LumoUtils::RayRecord& r) {
    const double n[3] = {0, 0, 1}, p[3] = {0, 0, 0};
    double dn = 0, pn = 0;
    for (int a = 0; a < 3; ++a) {
        dn += double(r.dir[a]) * n[a];
        pn += (p[a] - r.origin[a]) * n[a];
    }
    const double t = pn / dn;
    return dn != 0 && t > r.tmin && t < r.tmax && t < 1e8;
}

void BM_PlainDouble(benchmark::State& state) {
    const auto& all = rays();
    std::int64_t hits = 0;
    for (auto _ : state)
        for (const LumoUtils::RayRecord& r : all)
            hits += plainDoubleHit(r);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
    state.counters["hits"] = double(hits) / double(state.iterations());
}

// The plane's test and the plain one in turns of 4096 rays, timed apart, which of the two goes
// first alternating (the second finds the rays in cache): both meet the same load from the rest
// of the machine, so their ratio holds where rates taken seconds apart move with it.
void BM_PlaneOverPlainDouble(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    PlanePrimitive plane;
    plane.point = Point3(0, 0, 0);
    plane.normal = Point3(0, 0, 1);
    plane.id = 1;
    std::vector<LumoUtils::RayRecord> all = rays();
    constexpr std::size_t kTurn = 4096;
    std::size_t first = 0;
    std::int64_t hits = 0;
    bool planeFirst = true;
    Clock::duration inPlane{}, inPlain{};
    auto planeTurn = [&] {
        auto t0 = Clock::now();
        for (std::size_t i = first; i < first + kTurn; ++i) {
            LumoUtils::RayRecord& ray = all[i];
            ray.hitT = std::numeric_limits<double>::infinity();
            ray.hitPrimitive = nullptr;
            hits += plane.intersectRay(ray);
        }
        inPlane += Clock::now() - t0;
    };
    auto plainTurn = [&] {
        auto t0 = Clock::now();
        for (std::size_t i = first; i < first + kTurn; ++i)
            hits += plainDoubleHit(all[i]);
        inPlain += Clock::now() - t0;
    };
    for (auto _ : state) {
        if (planeFirst) {
            planeTurn();
            plainTurn();
        } else {
            plainTurn();
            planeTurn();
        }
        planeFirst = !planeFirst;
        first = (first + kTurn) % (kRays - kTurn);
    }
    benchmark::DoNotOptimize(hits);
    const double n = double(state.iterations()) * kTurn;
    state.counters["plane_ns"] = std::chrono::duration<double, std::nano>(inPlane).count() / n;
    state.counters["plain_ns"] = std::chrono::duration<double, std::nano>(inPlain).count() / n;
    state.counters["plane_over_plain"] = double(inPlane.count()) / double(inPlain.count());
}

void BM_EmbreeQuad(benchmark::State& state) {
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = rtcNewScene(device);
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    const float h = 1e8f;
    const float v[12] = {-h, -h, 0, h, -h, 0, h, h, 0, -h, h, 0};
    const unsigned idx[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                        3 * sizeof(float), 4),
                v, sizeof v);
    std::memcpy(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                        3 * sizeof(unsigned), 2),
                idx, sizeof idx);
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(scene);
    const auto& all = rays();
    std::int64_t hits = 0;
    for (auto _ : state) {
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        for (const LumoUtils::RayRecord& r : all) {
            RTCRayHit rh{};
            rh.ray.org_x = float(r.origin[0]);
            rh.ray.org_y = float(r.origin[1]);
            rh.ray.org_z = float(r.origin[2]);
            rh.ray.dir_x = r.dir[0];
            rh.ray.dir_y = r.dir[1];
            rh.ray.dir_z = r.dir[2];
            rh.ray.tnear = 0;
            rh.ray.tfar = std::numeric_limits<float>::infinity();
            rh.ray.mask = ~0u;
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(scene, &ctx, &rh);
            hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
    state.counters["hits"] = double(hits) / double(state.iterations());
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}

}  // namespace

BENCHMARK(BM_LumoPlane)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EmbreeQuad)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainDouble)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlaneOverPlainDouble);
BENCHMARK_MAIN();
