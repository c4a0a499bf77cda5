// Face-tree build time and nearest-face queries per second on tessellated tori of 10,000 and
// 1,000,000 triangles, against a brute-force scan and against CGAL's AABB tree on the same
// queries. Prints the speed ratios after the runs.
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sd_tree.h"
#include "sd_tree_queries.h"
#include "simple_static_triangle.h"

namespace {

using LumoUtils::SimpleStaticTriangle;
using FaceTree = LumoUtils::SDTree<SimpleStaticTriangle>;

using K = CGAL::Simple_cartesian<double>;
using CgalTriangles = std::vector<K::Triangle_3>;
using CgalPrimitive = CGAL::AABB_triangle_primitive<K, CgalTriangles::const_iterator>;
using CgalTree = CGAL::AABB_tree<CGAL::AABB_traits<K, CgalPrimitive>>;

// The single-precision form of a face that the face tree is filled from and the brute-force scan
// reads directly; CGAL gets the same corners converted to double.
struct Triangle {
    Point3 a, b, c;
};

// A torus of 2 * nu * nv triangles, radii 10 and 3.
std::vector<Triangle> torus(int nu, int nv) {
    // The modulo makes index nu or nv give exactly the point of index 0, so the surface closes
    // without a seam. The distance from the axis, r, runs from 7 to 13 and z from -3 to 3.
    auto at = [&](int i, int j) {
        double u = 2 * M_PI * (i % nu) / nu, v = 2 * M_PI * (j % nv) / nv;
        double r = 10 + 3 * std::cos(v);
        return Point3(float(r * std::cos(u)), float(r * std::sin(u)), float(3 * std::sin(v)));
    };
    std::vector<Triangle> tris;
    tris.reserve(std::size_t(2) * nu * nv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // Each grid cell is cut along the diagonal from (i, j) to (i + 1, j + 1), and both
            // halves list their corners in the same rotational direction.
            tris.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            tris.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return tris;
}

// One test case in both precisions with its query points. CGAL's primitives keep iterators into
// cgalTris, so that vector must not change or go away while a tree over it is in use.
struct Scene {
    std::vector<Triangle> tris;
    std::vector<Point3> queries;
    CgalTriangles cgalTris;
};

// Each size is made on its first request and then kept until the program ends, so all benchmarks
// of that size share the same triangles and queries. They call this before their timed loops,
// which keeps the generation out of the results.
const Scene& scene(int triangles) {
    static std::map<int, std::unique_ptr<Scene>> scenes;
    auto& s = scenes[triangles];
    if (!s) {
        s = std::make_unique<Scene>();
        // For 10,000 triangles nu is 100 and nv is 10000 / 200 = 50, which gives 2 * 100 * 50 =
        // 10,000 again; 1,000,000 gives 1000 and 500. A count that does not divide evenly would
        // yield a somewhat different number of faces.
        int nu = int(std::lround(std::sqrt(triangles)));  // nu * nv * 2 = triangles, nu = 2 nv
        s->tris = torus(nu, triangles / (2 * nu));
        // The fixed seed repeats the same points in every run. Their box reaches past the torus on
        // all sides, so queries can fall inside the tube, in the hole or outside.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> xy(-15, 15), z(-5, 5);
        for (int i = 0; i < 4096; ++i)
            s->queries.emplace_back(xy(rng), xy(rng), z(rng));
        for (const Triangle& t : s->tris)
            s->cgalTris.emplace_back(K::Point_3(t.a.x, t.a.y, t.a.z),
                                     K::Point_3(t.b.x, t.b.y, t.b.z),
                                     K::Point_3(t.c.x, t.c.y, t.c.z));
    }
    return *s;
}

// Copies the scene's faces into an empty tree, numbering them from 1, and must run before build().
void fill(FaceTree& tree, const Scene& s) {
    int n = 0;
    for (const Triangle& t : s.tris) {
        SimpleStaticTriangle* f = tree.addFace();
        f->faceNumber = ++n;
        f->corner0 = t.a;
        f->corner1 = t.b;
        f->corner2 = t.c;
    }
}

// Every iteration starts from a new tree, so the time includes adding the faces and destroying the
// tree as well as build().
void BM_FaceTreeBuild(benchmark::State& state) {
    const Scene& s = scene(int(state.range(0)));
    for (auto _ : state) {
        FaceTree tree;
        tree.threadedBuild = 0;
        fill(tree, s);
        tree.build();
        benchmark::DoNotOptimize(tree.root());
    }
}

void BM_CgalBuild(benchmark::State& state) {
    const Scene& s = scene(int(state.range(0)));
    for (auto _ : state) {
        CgalTree tree(s.cgalTris.begin(), s.cgalTris.end());
        tree.build();
        // The search structure for distance queries is built inside the timing because
        // BM_CgalNearest relies on it too; without it the build cost of a tree ready for such
        // queries would be understated.
        tree.accelerate_distance_queries();
        benchmark::DoNotOptimize(tree.size());
    }
}

void BM_FaceTreeNearest(benchmark::State& state) {
    const Scene& s = scene(int(state.range(0)));
    FaceTree tree;
    fill(tree, s);
    tree.build();
    // The counter wraps round the 4096 queries, so long runs repeat them in the same order as the
    // other nearest-face benchmarks.
    std::size_t i = 0;
    for (auto _ : state) {
        auto hit = LumoUtils::closestFace(tree, s.queries[i++ % s.queries.size()], 1e30f);
        benchmark::DoNotOptimize(hit.face);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CgalNearest(benchmark::State& state) {
    const Scene& s = scene(int(state.range(0)));
    CgalTree tree(s.cgalTris.begin(), s.cgalTris.end());
    // CGAL otherwise builds lazily at the first query, which would put the build inside the timed
    // loop.
    tree.build();
    tree.accelerate_distance_queries();
    std::size_t i = 0;
    for (auto _ : state) {
        const Point3& q = s.queries[i++ % s.queries.size()];
        auto hit = tree.closest_point_and_primitive(K::Point_3(q.x, q.y, q.z));
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
}

// The baseline visits every triangle for every query, so its cost grows linearly with the face
// count. Comparing squared distances gives the same nearest face without a square root, and the
// strict comparison keeps the first of equally near faces.
void BM_BruteNearest(benchmark::State& state) {
    const Scene& s = scene(int(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Point3& q = s.queries[i++ % s.queries.size()];
        float best = 1e30f;
        const Triangle* face = nullptr;
        for (const Triangle& t : s.tris) {
            float d = (LumoUtils::closestPointOnTriangle(q, t.a, t.b, t.c) - q).LengthSquared();
            if (d < best) {
                best = d;
                face = &t;
            }
        }
        benchmark::DoNotOptimize(face);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FaceTreeBuild)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalBuild)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeNearest)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CgalNearest)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteNearest)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Keeps every run's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Aggregate rows such as means are left out, and a repeated run of the same name replaces the
    // earlier one. The accumulated time is in seconds whatever display unit a benchmark chose, so
    // the stored values can be divided directly. The base class still prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

// A main of its own is needed because the ratios are read from the reporter after all runs have
// finished.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const std::string& slow, const std::string& fast) {
        auto a = reporter.seconds.find(slow), b = reporter.seconds.find(fast);
        // A command-line filter can leave out either benchmark; its ratio is then skipped without
        // a message.
        if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0)
            return;
        // With 30 microseconds for the first and 10 for the second, this prints 3.00.
        std::printf("%-32s / %-32s = %8.2f\n", slow.c_str(), fast.c_str(), a->second / b->second);
    };
    std::printf("\nRatios of time per build or query (above 1: the second is faster)\n");
    for (const char* n : {"10000", "1000000"}) {
        // The library appends the argument to the function name, as in BM_CgalBuild/10000, so
        // these strings must match the registered names and sizes exactly.
        std::string arg = std::string("/") + n;
        ratio("BM_CgalBuild" + arg, "BM_FaceTreeBuild" + arg);
        ratio("BM_CgalNearest" + arg, "BM_FaceTreeNearest" + arg);
        ratio("BM_BruteNearest" + arg, "BM_FaceTreeNearest" + arg);
    }
    benchmark::Shutdown();
    return 0;
}
