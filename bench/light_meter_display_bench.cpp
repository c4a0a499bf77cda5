// The light meter's viewport display of a measured 1000 x 1000 meter (cells coloured by the
// total illuminance, lines toward the light, values as text off) into a window that places
// every primitive and keeps none, redrawn as it stands and after a change of its values,
// against a straightforward loop that writes the same triangle corners with their colours and
// the same lines into arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <host/builtin_classes.h>
#include <host/graphics_window.h>
#include <host/inode.h>
#include <host/interface.h>

#include "light_meter.h"

namespace {

using namespace LumoLightMeter;

constexpr int kSide = 1000;

struct Measured {
    Measured() {
        host::registerBuiltinClasses();
        meter = new LightMeter;
        IParamBlock2* pb = meter->pblock2;
        pb->SetValue(kWSegs, 0, kSide);
        pb->SetValue(kLSegs, 0, kSide);
        pb->SetValue(kWidth, 0, 1000.0f);
        pb->SetValue(kLength, 0, 1000.0f);
        pb->SetValue(kText, 0, 0);
        pb->SetValue(kMax, 0, 2000.0f);
        const int n = kSide * kSide;
        for (ParamID id :
             {kTotal, kTotalDir, kDirect, kDirectDir, kIndirect, kIndirectDir, kDaylight})
            pb->SetCount(id, n);
        values.resize(std::size_t(n));
        dirs.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            values[std::size_t(i)] = 1000 + 1000 * std::sin(0.001f * float(i));
            dirs[std::size_t(i)] = Point3(0.5f, 0, 0.866f);
            pb->SetValue(kTotal, 0, values[std::size_t(i)], i);
            pb->SetValue(kTotalDir, 0, dirs[std::size_t(i)], i);
        }
        node = GetCOREInterface()->CreateObjectNode(meter);
        meter->BuildMesh(0);
    }
    LightMeter* meter;
    INode* node;
    std::vector<float> values;
    std::vector<Point3> dirs;
};

Measured& measured() {
    static Measured m;
    return m;
}

void BM_MeterDisplay(benchmark::State& state) {
    Measured& m = measured();
    ViewExp view(0.5f, 640);
    view.getGW()->setDiscard(true);
    for (auto _ : state)
        m.meter->Display(0, m.node, &view, 0);
    state.counters["points_per_s"] =
        benchmark::Counter(double(state.iterations()) * kSide * kSide, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeterDisplay)->Unit(benchmark::kMillisecond);

// A redraw after each change of the meter's block, which makes it colour every cell anew.
void BM_MeterDisplayAfterChange(benchmark::State& state) {
    Measured& m = measured();
    ViewExp view(0.5f, 640);
    view.getGW()->setDiscard(true);
    IParamBlock2* pb = m.meter->pblock2;
    for (auto _ : state) {
        pb->SetValue(kTotal, 0, m.values[0], 0);
        m.meter->Display(0, m.node, &view, 0);
    }
    state.counters["points_per_s"] =
        benchmark::Counter(double(state.iterations()) * kSide * kSide, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeterDisplayAfterChange)->Unit(benchmark::kMillisecond);

// The peer: the same corners, colours and lines, from plain arrays into plain arrays.
void BM_PlainLoop(benchmark::State& state) {
    Measured& m = measured();
    const Mesh& mesh = m.meter->mesh;
    const Matrix3 tm = m.node->GetObjTMAfterWSM(0);
    const int n = kSide * kSide;
    std::vector<Point3> colours(static_cast<std::size_t>(n));
    std::vector<Point3> corners(mesh.faces.size() * 3), cornerColours(mesh.faces.size() * 3);
    std::vector<Point3> lines(static_cast<std::size_t>(n) * 2);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            colours[std::size_t(i)] = rampColour((m.values[std::size_t(i)] - 0) / 2000.0f);
        std::size_t k = 0;
        for (const Face& f : mesh.faces)
            for (int c = 0; c < 3; ++c, ++k) {
                corners[k] = mesh.verts[f.v[c]] * tm;
                cornerColours[k] = colours[f.v[c]];
            }
        const float len = 0.1f * Length(mesh.verts[std::size_t(n - 1)] - mesh.verts[0]);
        for (int i = 0; i < n; ++i) {
            lines[2 * std::size_t(i)] = mesh.verts[std::size_t(i)] * tm;
            lines[2 * std::size_t(i) + 1] =
                (mesh.verts[std::size_t(i)] + m.dirs[std::size_t(i)] * len) * tm;
        }
        benchmark::DoNotOptimize(corners.data());
        benchmark::DoNotOptimize(cornerColours.data());
        benchmark::DoNotOptimize(lines.data());
        benchmark::ClobberMemory();
    }
    state.counters["points_per_s"] =
        benchmark::Counter(double(state.iterations()) * kSide * kSide, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
