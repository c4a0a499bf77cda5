// The sun and sky model against the straightforward evaluation a peer would write (no library
// computes this sky): per call the Perez ratio with both its denominators, the chromaticity to
// colour conversion and the disc test, in double precision. Items are sky lookups over a fixed
// walk of view directions, on one thread and on all. Also the set-up of each model, the CIE
// skies' normalisation four azimuths at a time against the scalar loop, and the sun's pooled
// samplers against mimalloc's new and delete.
#include <benchmark/benchmark.h>

#include <mimalloc.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

#include "color_space.h"
#include "lumocore/bsdf.h"
#include "lumocore/core.h"
#include "sun_light_sampler.h"
#include "sun_sampler_pools.h"
#include "sun_sampling.h"
#include "sun_sky.h"

namespace {

using namespace LumoUtils;

constexpr double kPi = std::numbers::pi;

SunSkyContext* contextFor(int model, int threads = 0) {
    static SunSkyContext* contexts[3] = {};
    SunSkyParams p;
    p.skyModel = model;
    p.sunDirection = Point3(0.3f, 0.5f, 0.8f).Normalize();
    updateSunSkyContext(contexts[model], p, threads);
    return contexts[model];
}

// View directions over the upper hemisphere, some near the sun.
std::vector<Point3> walk(int thread) {
    std::vector<Point3> dirs;
    for (int i = 0; i < 4096; ++i) {
        double a = 2 * kPi * std::fmod(0.6180339887 * (i + 97 * thread), 1.0);
        double z = std::fmod(0.7548776662 * (i + 31 * thread), 1.0);
        double r = std::sqrt(1 - z * z);
        dirs.emplace_back(float(r * std::cos(a)), float(r * std::sin(a)), float(z));
    }
    return dirs;
}

// The peer: everything per call, in double precision.
double perezRatio(const PerezCoefficients& c, double zenith, double cosTheta, double gamma,
                  double thetaS) {
    auto f = [&](double cosT, double g) {
        return (1 + c.A * std::exp(c.B / cosT)) *
               (1 + c.C * std::exp(c.D * g) + c.E * std::cos(g) * std::cos(g));
    };
    return zenith * f(cosTheta, gamma) / f(1.0, thetaS);
}

Color peerSky(const SunSkyContext& ctx, const Point3& v, double s) {
    const SunSkyParams& p = ctx.params;
    double cosTheta = std::clamp(double(DotProd(p.upDirection, v)), 0.001, 1.0);
    double c = std::clamp(double(DotProd(p.sunDirection, v)), -1.0, 1.0);
    double gamma = std::acos(c), thetaS = ctx.thetaS;
    double Y, x, y;
    if (p.skyModel == kSkyCIEOvercast) {
        x = 0.31;
        y = 0.33;
        Y = (1 + 2 * cosTheta) * ctx.skyNormalisation;
    } else {
        x = perezRatio(ctx.perezX, ctx.zenithX, cosTheta, gamma, thetaS);
        y = perezRatio(ctx.perezYChroma, ctx.zenithYChroma, cosTheta, gamma, thetaS);
        Y = p.skyModel == kSkyPreetham
                ? perezRatio(ctx.perezY, ctx.zenithY, cosTheta, gamma, thetaS)
                : (1 - std::exp(-0.32 / cosTheta)) *
                      (0.4945 * c * c + 1 + 10.98 * std::exp(-3 * gamma)) * ctx.skyNormalisation;
    }
    const ColorMatrix& m = xyzToCieRGB;
    double X = x / y, Z = (1 - x - y) / y, rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = X * m.m[0][i] + m.m[1][i] + Z * m.m[2][i];
    double k = (rgb[0] + rgb[1] + rgb[2]) / 3;
    double scale = k < 1e-6 ? 0 : Y / k;
    scale *= p.skyModel == kSkyPreetham ? p.intensityMultiplier * p.unitScale : p.unitScale;
    double K = 1 / (1 - double(ctx.cosSunRadius));
    double w = s * s / (K * K + s * s);
    Color out;
    for (int i = 0; i < 3; ++i) {
        double d = c > ctx.cosSunRadius ? w * ctx.discColor[i] : 0;
        out[i] = float(std::max(0.0, rgb[i] * scale + d));
    }
    return out;
}

void BM_SkyRadiance(benchmark::State& state) {
    static SunSkyContext* ctx[3] = {contextFor(0), contextFor(1), contextFor(2)};
    const SunSkyContext* c = ctx[state.range(0)];
    std::vector<Point3> dirs = walk(state.thread_index());
    std::size_t i = 0;
    Color out;
    for (auto _ : state) {
        evalSkyRadiance(c, out, dirs[i++ & 4095], 1e18f, 0);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SkyRadiancePeer(benchmark::State& state) {
    static SunSkyContext* ctx[3] = {contextFor(0), contextFor(1), contextFor(2)};
    const SunSkyContext* c = ctx[state.range(0)];
    std::vector<Point3> dirs = walk(state.thread_index());
    std::size_t i = 0;
    for (auto _ : state) {
        Color out = peerSky(*c, dirs[i++ & 4095], 1e18);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SkySetUp(benchmark::State& state) {
    SunSkyParams p;
    p.skyModel = int(state.range(0));
    SunSkyContext* ctx = nullptr;
    for (auto _ : state) {
        updateSunSkyContext(ctx, p, 0);
        benchmark::DoNotOptimize(ctx->skyNormalisation);
    }
    releaseSunSkyContext(ctx);
}

void BM_ClearSkyNormalisationFourWide(benchmark::State& state) {
    Point3 sun = Point3(0.3f, 0.5f, 0.8f).Normalize();
    for (auto _ : state)
        benchmark::DoNotOptimize(sumSkyDistribution(kSkyCIEClear, sun));
}

void BM_ClearSkyNormalisationScalar(benchmark::State& state) {
    Point3 sun = Point3(0.3f, 0.5f, 0.8f).Normalize();
    for (auto _ : state)
        benchmark::DoNotOptimize(sumSkyDistributionScalar(kSkyCIEClear, sun));
}

// A white Lambert BRDF: the light loop's cost without a material's.
class WhiteBRDF : public BRDFSampler {
  public:
    Color getDiffuseColor(Color& m) override { return std::exchange(m, Color()); }
    Color getLightMult(Color& m) override { return std::exchange(m, Color()); }
    Color eval(const LumoContext& ctx, const Vector& d, Color& light, Color& unshadowed, float,
               int) override {
        Color c = light * std::max(0.0f, DotProd(d, ctx.shadingNormal));
        light = unshadowed = Color();
        return c;
    }
};

// Direct sunlight at one shading point, 9 samples (subdivisions 3), in a scene with nothing
// to hit: the shadow rays cost only their set-up, so the figure is the sampling's own.
void BM_SunDirectLight(benchmark::State& state) {
    LumoCore core;
    core.frameData().renderThreads = 1;
    core.beginFrame();
    core.compileScene();
    SunSkyParams p;
    p.shadowSubdivs = 3;
    SunSkyContext* sun = nullptr;
    updateSunSkyContext(sun, p, 1);
    LumoContext& ctx = core.rootContext(0);
    HitRecord hit;
    ctx.takeHit(1, hit);
    ctx.shadingNormal = Point3(0, 0, 1);
    WhiteBRDF brdf;
    Color out;
    for (auto _ : state) {
        computeSunDirectLight(sun, out, ctx, brdf, 1, 0, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    releaseSunSkyContext(sun);
}

// A thread's samplers as a shading point holds them: taken, then all given back.
constexpr int kHeld = 16;

void BM_SunSamplerPool(benchmark::State& state) {
    static SunSkyContext* ctx = contextFor(0, int(std::thread::hardware_concurrency()));
    int thread = state.thread_index();
    SunLightSampler* held[kHeld];
    for (auto _ : state) {
        for (auto*& s : held)
            s = takeSunSampler(ctx->pools, thread);
        benchmark::DoNotOptimize(held);
        for (auto* s : held)
            giveBackSunSampler(ctx->pools, thread, s);
    }
    state.SetItemsProcessed(state.iterations() * kHeld);
}

void BM_SunSamplerMimalloc(benchmark::State& state) {
    SunLightSampler* held[kHeld];
    for (auto _ : state) {
        for (auto*& s : held)
            s = new (mi_new(sizeof(SunLightSampler))) SunLightSampler();
        benchmark::DoNotOptimize(held);
        for (auto* s : held) {
            s->~SunLightSampler();
            mi_free(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * kHeld);
}

const int kAllThreads = std::max(1, int(std::thread::hardware_concurrency()));

}  // namespace

BENCHMARK(BM_SkyRadiance)->DenseRange(0, 2)->Threads(1)->Threads(kAllThreads)->UseRealTime();
BENCHMARK(BM_SkyRadiancePeer)->DenseRange(0, 2)->Threads(1)->Threads(kAllThreads)->UseRealTime();
BENCHMARK(BM_SkySetUp)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearSkyNormalisationFourWide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearSkyNormalisationScalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SunDirectLight);
BENCHMARK(BM_SunSamplerPool)->Threads(1)->Threads(kAllThreads)->UseRealTime();
BENCHMARK(BM_SunSamplerMimalloc)->Threads(1)->Threads(kAllThreads)->UseRealTime();
BENCHMARK_MAIN();
