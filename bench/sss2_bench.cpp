// Fast SSS 2: pooled BSDF allocation against mimalloc's new/delete of the same BSDF, the light
// map's point tree build against nanoflann's k-d tree build, and the tree's dipole evaluation
// against the plain sum over every sample (its mean relative error is reported).
#include <benchmark/benchmark.h>
#include <mimalloc.h>

#include <nanoflann.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "illumination_map.h"
#include "sss_complex_bsdf.h"

namespace {

using namespace LumoUtils;

constexpr int kMaxThreads = 64;

// Ten live BSDFs per round, as nested shading holds a few at once.
void BM_PooledTakeGiveBack(benchmark::State& state) {
    static std::unique_ptr<FastSSS2Shading::Pool> pool;
    if (state.thread_index() == 0)
        pool = std::make_unique<FastSSS2Shading::Pool>(kMaxThreads, 10);
    const int t = state.thread_index();
    FastSSS2Shading::Pool::Element* live[10];
    for (auto _ : state) {
        for (auto*& e : live)
            e = pool->take(t);
        benchmark::DoNotOptimize(live);
        for (auto* e : live)
            pool->giveBack(t, e);
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_PooledTakeGiveBack)->Threads(1)->Threads(6)->UseRealTime();

void BM_MimallocNewDelete(benchmark::State& state) {
    FastSSS2ComplexBSDF* live[10];
    for (auto _ : state) {
        for (auto*& e : live)
            e = new (mi_malloc(sizeof(FastSSS2ComplexBSDF))) FastSSS2ComplexBSDF;
        benchmark::DoNotOptimize(live);
        for (auto* e : live) {
            e->~FastSSS2ComplexBSDF();
            mi_free(e);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_MimallocNewDelete)->Threads(1)->Threads(6)->UseRealTime();

std::vector<IrradianceSample> samplesOnASphere(int n) {
    std::mt19937 rng(7);
    std::normal_distribution<float> g;
    std::uniform_real_distribution<float> u(0.2f, 2.0f);
    std::vector<IrradianceSample> s(static_cast<std::size_t>(n));
    for (IrradianceSample& x : s) {
        float a = g(rng), b = g(rng), c = g(rng);
        float l = std::sqrt(a * a + b * b + c * c) + 1e-9f;
        x.position[0] = 10 * a / l;
        x.position[1] = 10 * b / l;
        x.position[2] = 10 * c / l;
        encodeIrradiance(Color(u(rng), u(rng), u(rng)), x);
    }
    return s;
}

void BM_TreeBuild(benchmark::State& state) {
    auto samples = samplesOnASphere(int(state.range(0)));
    for (auto _ : state) {
        IlluminationMap tree;
        tree.build(samples);
        benchmark::DoNotOptimize(tree.root());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TreeBuild)->Arg(1000000)->Unit(benchmark::kMillisecond);

struct Cloud {
    const std::vector<IrradianceSample>* s;
    size_t kdtree_get_point_count() const { return s->size(); }
    float kdtree_get_pt(size_t i, size_t d) const { return (*s)[i].position[d]; }
    template <class B>
    bool kdtree_get_bbox(B&) const {
        return false;
    }
};

void BM_NanoflannBuild(benchmark::State& state) {
    auto samples = samplesOnASphere(int(state.range(0)));
    Cloud cloud{&samples};
    using Tree =
        nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3>;
    for (auto _ : state) {
        Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(1));
        tree.buildIndex();
        benchmark::DoNotOptimize(tree.root_node);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NanoflannBuild)->Arg(1000000)->Unit(benchmark::kMillisecond);

DipoleCoefficients skin() {
    DipoleCoefficients k;
    k.reducedAlbedo = Color(0.98f, 0.93f, 0.85f);
    k.effectiveTransport = Color(1.5f, 3, 6);
    k.realSourceDepth = Color(0.2f, 0.1f, 0.05f);
    k.virtualSourceDepth = Color(0.9f, 0.45f, 0.22f);
    return k;
}

std::vector<Point3> queryPoints(int n) {
    std::vector<Point3> q;
    auto s = samplesOnASphere(n);
    for (auto& x : s)
        q.push_back(Point3(x.position[0], x.position[1], x.position[2]));
    return q;
}

void BM_AccumulateDipoleTree(benchmark::State& state) {
    auto samples = samplesOnASphere(100000);
    IlluminationMap tree;
    tree.build(samples);
    auto queries = queryPoints(64);
    DipoleCoefficients k = skin();
    // The plain sum at the same points, for the error.
    IlluminationMap all(1e30f);  // opens every node: the sum over every sample
    all.build(samples);
    double err = 0;
    for (const Point3& p : queries) {
        Color s1, w1, s2, w2;
        tree.accumulateDipole(tree.root(), p, s1, w1, k);
        all.accumulateDipole(all.root(), p, s2, w2, k);
        double a = s1.r / w1.r, b = s2.r / w2.r;
        err += std::fabs(a - b) / std::fabs(b);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        Color s, w;
        tree.accumulateDipole(tree.root(), queries[i++ % queries.size()], s, w, k);
        benchmark::DoNotOptimize(s);
    }
    state.counters["meanRelativeError"] = err / double(queries.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AccumulateDipoleTree);

// The same sums as the tree's (three channels of irradiance and of weights) taken over every
// sample, from positions and decoded irradiance laid out in plain arrays. The blue channel costs
// as much as the other two together: its steep falloff takes the far side's exponentials into
// the subnormal range.
void BM_PlainSumOverAllSamples(benchmark::State& state) {
    auto samples = samplesOnASphere(100000);
    auto queries = queryPoints(64);
    const DipoleCoefficients k = skin();
    std::vector<float> x, y, z, e[3];
    for (auto& s : samples) {
        x.push_back(s.position[0]);
        y.push_back(s.position[1]);
        z.push_back(s.position[2]);
        Color c = decodeIrradiance(s);
        for (int ch = 0; ch < 3; ++ch)
            e[ch].push_back(c[ch]);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const Point3& p = queries[i++ % queries.size()];
        float sum[3] = {}, w[3] = {};
        // A channel at a time: each pass is one tight loop over the arrays.
        for (int c = 0; c < 3; ++c) {
            const float zr = k.realSourceDepth[c], zv = k.virtualSourceDepth[c];
            const float s = k.effectiveTransport[c], alpha = k.reducedAlbedo[c];
            const std::vector<float>& ec = e[c];
            float sc = 0, wc = 0;
            for (std::size_t j = 0; j < x.size(); ++j) {
                float dx = p.x - x[j], dy = p.y - y[j], dz = p.z - z[j];
                float r2 = dx * dx + dy * dy + dz * dz;
                float dr = std::sqrt(zr * zr + r2), dv = std::sqrt(zv * zv + r2);
                float R = alpha * 0.25f *
                          (zr * (s * dr + 1) * std::exp(-s * dr) / (dr * dr * dr) +
                           zv * (s * dv + 1) * std::exp(-s * dv) / (dv * dv * dv));
                sc += ec[j] * R;
                wc += R;
            }
            sum[c] = sc;
            w[c] = wc;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(w);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSumOverAllSamples);

}  // namespace

BENCHMARK_MAIN();
