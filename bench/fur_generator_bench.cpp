// Strands generated per second by the fur's strand algorithm, with the side vectors the
// render faces need and without them (the face-box pass), on one thread and on all.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "fur_params_generator.h"

namespace {

using LumoUtils::HairMapper;

// Map-free answers, as a fur without maps and without level of detail gives them.
class PlainMapper : public HairMapper {
  public:
    float getLengthMult(int, const Point3&, const Point3&, const Point3&) const override {
        return 1.0f;
    }
    Point3 getBendDirection(int, const Point3&, const Point3&, const Point3& n,
                            const Point3*) const override {
        // The bend direction equals the surface normal passed in, as does the initial direction
        // below, so no map lookup enters the timing.
        return n;
    }
    Point3 getInitialDirection(int, const Point3&, const Point3&, const Point3& n,
                               const Point3*) const override {
        return n;
    }
    float getBendMult(int, const Point3&, const Point3&, const Point3&) const override {
        return 1.0f;
    }
    float getGravityMult(int, const Point3&, const Point3&, const Point3&) const override {
        return 1.0f;
    }
    float getDensity(int, const Point3&, const Point3&, const Point3&) const override {
        return 2.0f;  // keep every hair
    }
    float getThicknessMult(int, const Point3&, const Point3&, const Point3&) const override {
        return 1.0f;
    }
};

// Parameter defaults: 8 knots, all variations on.
class BenchGenerator : public LumoUtils::FurParamsGenerator<LumoUtils::HairGenerator> {
  public:
    PlainMapper mapper;

    int getNumKnots() const override { return params.knots; }
    // Both outputs are set to null: this generator has no side tables to offer.
    void getSideTables(const float** first, const float** second) const override {
        *first = *second = nullptr;
    }
    int generateStrand(int face, int hair, const Point3* corners, const Point3* normals,
                       Point3* knots, Point3* sideA, Point3* sideB) const override {
        return LumoUtils::generateHairStrand(*this, mapper, face, hair, corners, normals, knots,
                                             sideA, sideB);
    }
    Point3 getRootBarycentric(int face, int hair) const override {
        return LumoUtils::hairRootBarycentric(face, hair);
    }
};

// The generator is shared by all threads through a const reference, while the buffers and counters
// are local to each run.
const BenchGenerator& generator() {
    static const BenchGenerator g;
    return g;
}

void generateStrands(benchmark::State& state, bool withSides) {
    const BenchGenerator& gen = generator();
    // One corner is raised by 0.2 and two normals lean slightly, so the triangle is neither flat
    // in z nor uniform in its normals.
    const Point3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0.2f}};
    const Point3 normals[3] = {{0, 0, 1}, {0.1f, 0, 1}, {0, 0.1f, 1}};
    const int n = gen.getNumKnots();
    // One block holds three runs of n points: knots, first sides, second sides. With 8 knots they
    // start at 0, 8 and 16.
    std::vector<Point3> buffer(3 * n);
    // Threads work on different faces, as render threads expanding different boxes do.
    const int face = state.thread_index() * 7919;
    int hair = 0;
    int kept = 0;
    for (auto _ : state) {
        // Null side pointers select the knots-only case. The hair index advances each time, so
        // every iteration asks for a different strand of the face.
        kept += gen.generateStrand(face, hair++, corners, normals, buffer.data(),
                                   withSides ? buffer.data() + n : nullptr,
                                   withSides ? buffer.data() + 2 * n : nullptr);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Using the sum of the results keeps the compiler from discarding the calls' return values.
    benchmark::DoNotOptimize(kept);
    // One iteration is one strand attempt, so items per second reads as strands per second over
    // all threads.
    state.SetItemsProcessed(state.iterations());
}

void BM_StrandWithSides(benchmark::State& state) {
    generateStrands(state, true);
}
void BM_StrandKnotsOnly(benchmark::State& state) {
    generateStrands(state, false);
}

void oneAndAllThreads(benchmark::internal::Benchmark* b) {
    b->Threads(1);
    // The standard allows hardware_concurrency to return 0 when the count is unknown. Then, as on
    // a single-core machine, just the one-thread run is registered.
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    if (all > 1)
        b->Threads(all);
    // Wall-clock time makes the rates of the one-thread and all-thread runs comparable.
    b->UseRealTime();
}

BENCHMARK(BM_StrandWithSides)->Apply(oneAndAllThreads);
BENCHMARK(BM_StrandKnotsOnly)->Apply(oneAndAllThreads);

}  // namespace

BENCHMARK_MAIN();
