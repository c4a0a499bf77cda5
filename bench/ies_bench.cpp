// The IES light's hot paths against established peers, in one run:
// - candela lookups per mode on 37x73 and 181x361 type C tables (angles from each direction
//   included) against GSL's gsl_interp2d bilinear and bicubic on the same angles;
// - the profile's flux (a million bilinear lookups);
// - computeDirectLight, point and 64-sample area, with shadow rays into an empty scene, on one
//   thread and all;
// - handing out and taking back pooled area samplers against the same light taking them from
//   mimalloc (malloc, construction, destruction, free), through the calls the renderer makes;
//   once each, and once alternating the two in the same iterations (loaded machines).
#include <benchmark/benchmark.h>

#include <gsl/gsl_interp2d.h>
#include <mimalloc.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <host/inode.h>
#include <host/interface.h>
#include <host/render_context.h>
#include <host/units.h>
#include <lumocore/core.h>
#include <white_brdf.h>

#include "ies_light_desc.h"
#include "ies_profile.h"
#include "lumoies.h"

using namespace LumoUtils;

namespace {

const int kAllThreads = int(std::max(2u, std::thread::hardware_concurrency()));

struct Table {
    std::vector<float> vertical, horizontal, candela;  // candela[h * nv + v]
};

Table makeTable(int nv, int nh) {
    Table t;
    for (int v = 0; v < nv; ++v)
        t.vertical.push_back(180.0f * float(v) / float(nv - 1));
    for (int h = 0; h < nh; ++h)
        t.horizontal.push_back(360.0f * float(h) / float(nh - 1));
    for (int h = 0; h < nh; ++h)
        for (int v = 0; v < nv; ++v) {
            const float a = t.horizontal[h] * 0.0174533f, b = t.vertical[v] * 0.0174533f;
            t.candela.push_back(1000 * std::exp(-b * b) * (1.2f + std::cos(a)) + 20);
        }
    return t;
}

IESProfile& profileOf(int size) {
    static IESProfile small, large;
    IESProfile& p = size == 0 ? small : large;
    if (!p.hasTable()) {
        const Table t = size == 0 ? makeTable(37, 73) : makeTable(181, 361);
        std::string text = "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 " +
                           std::to_string(t.vertical.size()) + " " +
                           std::to_string(t.horizontal.size()) + " 1 2 0 0 0\n1 1 1\n";
        for (float v : t.vertical)
            text += std::to_string(v) + " ";
        text += "\n";
        for (float h : t.horizontal)
            text += std::to_string(h) + " ";
        text += "\n";
        for (float c : t.candela)
            text += std::to_string(c) + " ";
        ErrorHandle err = p.parseIESText(text.data(), text.size(), "bench.ies");
        releaseErrorRecord(err);
    }
    return p;
}

const std::vector<Point3>& directions() {
    static std::vector<Point3> dirs = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0, 1);
        std::vector<Point3> d(4096);
        for (Point3& p : d) {
            const float z = 1 - 2 * u(rng), r = std::sqrt(1 - z * z), phi = 6.2831855f * u(rng);
            p = Point3(r * std::cos(phi), r * std::sin(phi), z);
        }
        return d;
    }();
    return dirs;
}

// range(0): mode (0 lower bracket, 1 bilinear, 2 smooth); range(1): table (0 37x73, 1 181x361)
void BM_EvalCandela(benchmark::State& state) {
    const IESProfile& p = profileOf(int(state.range(1)));
    const int mode = int(state.range(0));
    const auto& dirs = directions();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.evalCandela(dirs[i], mode, false));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvalCandela)->ArgsProduct({{0, 1, 2}, {0, 1}});

// range(0): 0 bilinear, 1 bicubic; range(1): table as above. The same angles from each
// direction, by the same atan2 and acos, then GSL's interpolation over the same grid.
void BM_GslInterp2d(benchmark::State& state) {
    const IESProfile& p = profileOf(int(state.range(1)));
    const std::size_t nx = p.horizontalAngles.size(), ny = p.verticalAngles.size();
    std::vector<double> xa(p.horizontalAngles.begin(), p.horizontalAngles.end());
    std::vector<double> ya(p.verticalAngles.begin(), p.verticalAngles.end());
    std::vector<double> za(nx * ny);
    for (std::size_t h = 0; h < nx; ++h)
        for (std::size_t v = 0; v < ny; ++v)
            za[v * nx + h] = p.candela[h * ny + v];
    const gsl_interp2d_type* type =
        state.range(0) == 0 ? gsl_interp2d_bilinear : gsl_interp2d_bicubic;
    gsl_interp2d* interp = gsl_interp2d_alloc(type, nx, ny);
    gsl_interp2d_init(interp, xa.data(), ya.data(), za.data(), nx, ny);
    gsl_interp_accel* xacc = gsl_interp_accel_alloc();
    gsl_interp_accel* yacc = gsl_interp_accel_alloc();
    const auto& dirs = directions();
    std::size_t i = 0;
    for (auto _ : state) {
        const Point3& d = dirs[i];
        double h = std::atan2(d.y, d.x) * 57.295776;
        if (h < 0)
            h += 360;
        const double v = std::acos(std::clamp(-d.z, -1.0f, 1.0f)) * 57.295776;
        benchmark::DoNotOptimize(
            gsl_interp2d_eval_extrap(interp, xa.data(), ya.data(), za.data(), h, v, xacc, yacc) /
            3.1415927);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
    gsl_interp_accel_free(xacc);
    gsl_interp_accel_free(yacc);
    gsl_interp2d_free(interp);
}
BENCHMARK(BM_GslInterp2d)->ArgsProduct({{0, 1}, {0, 1}});

void BM_ComputeTotalLumens(benchmark::State& state) {
    const IESProfile& p = profileOf(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(p.computeTotalLumens(false));
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ComputeTotalLumens)->Unit(benchmark::kMillisecond);

// The same light with its samplers from mimalloc in place of the pools.
class MimallocSamplerLight : public LumoIESObjLightDesc {
  public:
    using LumoIESObjLightDesc::LumoIESObjLightDesc;
    LightSampler* newLightSampler(const LumoContext&) override {
        void* p = mi_malloc(sizeof(IESSoftShadowSampler));
        if (!p)
            return nullptr;
        auto* s = new (p) IESSoftShadowSampler;
        s->light = this;
        return s;
    }
    void deleteLightSampler(const LumoContext&, LightSampler* sampler) override {
        auto* s = static_cast<IESSoftShadowSampler*>(sampler);
        s->~IESSoftShadowSampler();
        mi_free(s);
    }
};

// One light over a point of an empty scene: shadow rays find nothing.
struct LitPoint {
    LumoCore core;
    LumoIES* light = nullptr;
    INode* node = nullptr;
    std::unique_ptr<LumoIESObjLightDesc> desc;
    std::unique_ptr<MimallocSamplerLight> mimallocDesc;
    LitPoint() {
        core.frameData().renderThreads = kAllThreads;
        core.beginFrame();
        core.compileScene();
        SetMasterScale(1.0);
        light = static_cast<LumoIES*>(GetLumoIESDesc()->Create(FALSE));
        node = GetCOREInterface()->CreateObjectNode(light);
        node->SetNodeTM(0, Matrix3::Translation({0, 0, 2}));
        light->profile = profileOf(0);
        light->profileLoaded = 1;
        light->profile.setShapeDims(0.5f, 0.5f, 0);
        desc = std::make_unique<LumoIESObjLightDesc>(node, light);
        RendContext rc;
        desc->Update(0, rc, nullptr, TRUE, TRUE);
        desc->ls.on = TRUE;
        mimallocDesc = std::make_unique<MimallocSamplerLight>(node, light);
    }
    static LitPoint& get() {
        static LitPoint p;
        return p;
    }
};

// range(0): 0 point, 1 area of 8 x 8 samples.
void BM_ComputeDirectLight(benchmark::State& state) {
    LitPoint& lit = LitPoint::get();
    lit.desc->useLightShape = state.range(0) ? 1 : 0;
    lit.desc->shapeSubdivs = 8;
    LumoContext ctx;
    ctx.core = &lit.core;
    ctx.threadIndex = state.thread_index();
    ctx.shadingNormal = Point3(0, 0, 1);
    ctx.diffuseNormal = ctx.shadingNormal;
    ctx.kind = RayKind::Camera;
    int i = 0;
    for (auto _ : state) {
        ctx.hit.point[0] = 0.01 * (i & 63);
        ctx.hit.point[1] = 0.01 * ((i >> 6) & 63);
        ctx.samples = SampleStream::forPixel(i & 63, i >> 6, 0, 1);
        WhiteBRDF brdf;
        benchmark::DoNotOptimize(lit.desc->computeDirectLight(ctx, brdf));
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) ? 64 : 1));
}
BENCHMARK(BM_ComputeDirectLight)->Arg(0)->Arg(1)->Threads(1)->Threads(kAllThreads)->UseRealTime();

// A sampler taken and given back, as the renderer does per shading point, through the light's
// interface.
inline void takeAndGiveBack(LumoRenderLight& light, const LumoContext& ctx) {
    LightSampler* s = light.newLightSampler(ctx);
    benchmark::DoNotOptimize(s);
    light.deleteLightSampler(ctx, s);
}

// range(0): 0 the light's pools, 1 mimalloc.
void BM_SamplerTakeGiveBack(benchmark::State& state) {
    LitPoint& lit = LitPoint::get();
    LumoRenderLight& light = state.range(0) == 0 ? static_cast<LumoRenderLight&>(*lit.desc)
                                                 : static_cast<LumoRenderLight&>(*lit.mimallocDesc);
    LumoContext ctx;
    ctx.core = &lit.core;
    ctx.threadIndex = state.thread_index();
    for (auto _ : state)
        takeAndGiveBack(light, ctx);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "pool" : "mimalloc");
}
BENCHMARK(BM_SamplerTakeGiveBack)->Arg(0)->Arg(1)->Threads(1)->Threads(kAllThreads)->UseRealTime();

// Both in the same iterations, in runs of 4096, the order swapped every iteration, so a change
// of the machine's load falls on both alike; "ratio" is mimalloc's time over the pool's.
void BM_SamplerPoolAgainstMimalloc(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kRun = 4096;
    LitPoint& lit = LitPoint::get();
    LumoContext ctx;
    ctx.core = &lit.core;
    ctx.threadIndex = 0;
    double poolSeconds = 0, mimallocSeconds = 0;
    bool poolFirst = true;
    for (auto _ : state) {
        double both = 0;
        for (int k = 0; k < 2; ++k) {
            const bool pool = (k == 0) == poolFirst;
            LumoRenderLight& light = pool ? static_cast<LumoRenderLight&>(*lit.desc)
                                          : static_cast<LumoRenderLight&>(*lit.mimallocDesc);
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < kRun; ++i)
                takeAndGiveBack(light, ctx);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            (pool ? poolSeconds : mimallocSeconds) += seconds;
            both += seconds;
        }
        state.SetIterationTime(both);
        poolFirst = !poolFirst;
    }
    const double n = double(state.iterations()) * kRun;
    state.counters["pool_ns"] = poolSeconds / n * 1e9;
    state.counters["mimalloc_ns"] = mimallocSeconds / n * 1e9;
    state.counters["ratio"] = poolSeconds > 0 ? mimallocSeconds / poolSeconds : 0;
}
BENCHMARK(BM_SamplerPoolAgainstMimalloc)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
