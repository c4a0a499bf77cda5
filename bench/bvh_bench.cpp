// BVH build time and ray throughput of the tracer on a displaced sphere of about a million
// triangles, on one thread and on all of them; and ray throughput through nested primitive BVHs
// shaped like fur (patches expanding into hairs expanding into line segments).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "lumocore/core.h"
#include "lumocore/primitive_server.h"
#include "tracer_bench_support.h"

namespace {

using bench::allThreads;

using namespace LumoUtils;

// A unit sphere with bumps, so the BVH sees uneven, overlapping detail: 2 * 500 * 1000 faces.
TriangleMesh bumpyMesh() {
    // The bump factor stays between 0.95 and 1.05, so the surface keeps within 5 percent of the
    // unit sphere. The sphere's smooth normals no longer fit the moved vertices, which is why they
    // are cleared afterwards.
    TriangleMesh m = makeSphereMesh(Point3(0, 0, 0), 1.0f, 500, 1000);
    for (Point3& v : m.vertices) {
        float bump = 1.0f + 0.05f * std::sin(23 * v.x) * std::sin(19 * v.y) * std::sin(17 * v.z);
        v = v * bump;
    }
    m.vertexNormals.clear();
    return m;
}

// Built on the first call and shared by every later one, so the build and trace benchmarks work on
// the same triangles.
const TriangleMesh& mesh() {
    static const TriangleMesh m = bumpyMesh();
    return m;
}

// Normalised Gaussian triples give origins spread evenly over a sphere of radius 4. Targets fill a
// cube of half-side 1.2, larger than the mesh, so some rays miss. The fixed seed repeats the same
// rays from run to run.
std::vector<RayRecord> makeRays(std::size_t count) {
    std::mt19937 rng(11);
    std::normal_distribution<float> n(0, 1);
    std::uniform_real_distribution<float> target(-1.2f, 1.2f);
    std::vector<RayRecord> rays(count);
    for (RayRecord& r : rays) {
        Point3 from = Point3(n(rng), n(rng), n(rng)).Normalize() * 4.0f;
        Point3 to(target(rng), target(rng), target(rng));
        Point3 d = (to - from).Normalize();
        r.origin[0] = from.x, r.origin[1] = from.y, r.origin[2] = from.z;
        r.dir[0] = d.x, r.dir[1] = d.y, r.dir[2] = d.z;
    }
    return rays;
}

// Each iteration builds from nothing in a new core, and that core's construction and destruction
// count in the time. The thread count is set before beginFrame.
void BM_BvhBuild(benchmark::State& state) {
    int threads = int(state.range(0));
    for (auto _ : state) {
        LumoCore core;
        core.frameData().renderThreads = threads;
        core.beginFrame();
        core.addTriangleMesh(mesh());
        core.compileScene();
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = double(mesh().faces.size());
    state.counters["threads"] = threads;
}
// Wall-clock time is needed here, because CPU time of the calling thread would leave out work done
// on other build threads.
BENCHMARK(BM_BvhBuild)->Arg(1)->Arg(allThreads())->Unit(benchmark::kMillisecond)->UseRealTime();

// The static is initialised once even when several benchmark threads arrive together; they all
// trace through this one core and keep apart by the thread index they pass.
LumoCore& tracingCore() {
    static std::unique_ptr<LumoCore> core = bench::compiledCore(mesh());
    return *core;
}

void BM_TraceRays(benchmark::State& state) {
    static const std::vector<RayRecord> rays = makeRays(1 << 16);
    LumoCore& core = tracingCore();
    int thread = state.thread_index();
    // Threads start at different places in the shared list, so they do not trace the same rays in
    // step; thread 3 starts at ray 23757.
    std::size_t i = std::size_t(thread) * 7919;
    std::int64_t hits = 0;
    for (auto _ : state) {
        // The mask wraps the index and works only because the count is a power of two: 65536 &
        // 65535 is 0. Each trace gets its own copy, since a hit is written into the record and the
        // list is shared.
        RayRecord r = rays[i++ & (rays.size() - 1)];
        hits += core.traceRay(r, thread);
    }
    state.counters["rays/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Counters are summed over threads by default, so eight threads at 70 percent would show 560;
    // averaging keeps it a percentage.
    state.counters["hit%"] = benchmark::Counter(
        100.0 * double(hits) / double(std::max<std::int64_t>(1, state.iterations())),
        benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_TraceRays)->Threads(1)->Threads(allThreads())->UseRealTime();

// ---------------------------------------------------------------- nested primitives, fur-like

constexpr int kPatchRows = 40, kPatchCols = 80;  // 3,200 patches on the unit sphere
constexpr int kHairsPerPatch = 64;               // about 200,000 hairs
// Fully expanded, 3,200 x 64 x 6 gives 1,228,800 segments.
constexpr int kSegmentsPerHair = 6;
constexpr float kHairLength = 0.15f, kHairRadius = 0.0015f;

// Scrambles the bits so that neighbouring keys give unrelated values. Shifts with xor and odd
// multipliers can each be undone, so different inputs never collide; overflow wraps as unsigned
// arithmetic.
std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return x ^ (x >> 16);
}
// Keeps the top 24 bits, which a float holds exactly, and scales by 2^-24. The result lies in [0,
// 1) and cannot round up to 1.
float unitHash(std::uint32_t x) {
    return float(mix(x) >> 8) * (1.0f / 16777216.0f);
}

using Knots = std::array<Point3, kSegmentsPerHair + 1>;

// A hair as a curved polyline growing from the unit sphere.
Knots hairKnots(int patch, int hair) {
    // The shape depends on nothing but patch and hair, so a Hair's box and its later segments come
    // from identical knots. A random generator with state would break that.
    std::uint32_t key = std::uint32_t(patch) * 977u + std::uint32_t(hair) * 131071u;
    // Patches lie row by row: patch 165 is row 2, column 5. The hashes then jitter the root within
    // its cell.
    int row = patch / kPatchCols, col = patch % kPatchCols;
    float v = (float(row) + unitHash(key)) / kPatchRows;
    float u = (float(col) + unitHash(key + 1)) / kPatchCols;
    // Theta covers 2 to 98 percent of the half circle, which keeps roots off the poles where the
    // columns would crowd together.
    float theta = 3.14159265f * (0.02f + 0.96f * v), phi = 6.2831853f * u;
    Point3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    Point3 bend(unitHash(key + 2) - 0.5f, unitHash(key + 3) - 0.5f, unitHash(key + 4) - 0.5f);
    Knots k;
    for (int i = 0; i <= kSegmentsPerHair; ++i) {
        float s = float(i) / kSegmentsPerHair;
        // The bend grows with the square of s, so a hair leaves the surface straight and curves
        // towards its tip. At s = 0 the knot is n itself; at s = 1 it is 1.15 n + 0.09 bend.
        k[i] = n + (n + bend * (0.6f * s)) * (kHairLength * s);
    }
    return k;
}

StaticBox pointsBox(const Point3* p, int count, float pad) {
    StaticBox b;
    for (int i = 0; i < count; ++i) {
        float lo[3] = {p[i].x - pad, p[i].y - pad, p[i].z - pad};
        float hi[3] = {p[i].x + pad, p[i].y + pad, p[i].z + pad};
        b.extend(lo);
        b.extend(hi);
    }
    return b;
}

// A round segment: hit where the ray passes within its radius of the segment's axis.
class SegmentLine : public StaticDynamicPrimitive {
  public:
    // Keeps the start and the edge vector rather than both ends, since the intersection works with
    // the edge.
    SegmentLine(Point3 a, Point3 b) : a_(a), e_(b - a) {}
    void getBBox(StaticBox& b) const override {
        Point3 p[2] = {a_, a_ + e_};
        b = pointsBox(p, 2, kHairRadius);
    }
    int getBBoxFlag() const override { return 1; }
    // Both halves get the whole box: still correct bounds, but a split gains nothing in tightness.
    void splitBBox(int, float, StaticBox& l, StaticBox& r) const override {
        getBBox(l);
        getBBox(r);
    }
    // Finds the closest approach of the ray to the axis, taking the direction as unit length. For
    // a = (0, 0, 0), e = (0, 0, 1), a ray from (2, 0.001, 0.5) along -x gives s = 0.5, t = 2 and a
    // gap of 0.001, inside the radius of 0.0015. The distance reported is that of closest
    // approach, not of entry into the round surface.
    int intersectRay(RayRecord& ray) const override {
        Point3 d(ray.dir[0], ray.dir[1], ray.dir[2]);
        Point3 w(float(ray.origin[0]) - a_.x, float(ray.origin[1]) - a_.y,
                 float(ray.origin[2]) - a_.z);
        float b = DotProd(d, e_), c = DotProd(e_, e_), dw = DotProd(d, w), ew = DotProd(e_, w);
        float den = c - b * b;
        // Rejects rays nearly parallel to the axis and segments of zero length, where the division
        // below would blow up. Written negated so that a NaN is rejected too.
        if (!(den > 1e-12f * c))
            return 0;
        float s = std::clamp((ew - b * dw) / den, 0.0f, 1.0f);
        // Recomputed from the clamped s, so beyond an end the ray is measured against the end
        // point.
        float t = b * s - dw;
        Point3 gap = w + d * t - e_ * s;
        if (!(DotProd(gap, gap) < kHairRadius * kHairRadius) || !(t > ray.tmin && t < ray.tmax))
            return 0;
        ray.hitT = t;
        ray.hitPrimitive = const_cast<SegmentLine*>(this);
        ray.hitId = id;
        return 1;
    }

  private:
    Point3 a_, e_;
};

// Expands into `Child`ren made by make(server, thread, owner, firstId); owns them until collapse.
class Group : public StaticDynamicPrimitive {
  public:
    int canExpand() const override { return 1; }
    const StaticBox& box() const { return box_; }
    void getBBox(StaticBox& b) const override { b = box_; }
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int, float, StaticBox& l, StaticBox& r) const override {
        l = box_;
        r = box_;
    }
    // Children leave the server before they are destroyed, so it never holds a pointer to a dead
    // one. The byte count is taken before the list is emptied and matches what adopt reported.
    int collapseChildren(DynamicPrimitiveServer& server, int thread) override {
        for (auto& c : children_)
            server.removePrimitive(thread, c.get());
        int bytes = int(children_.size()) * 64;
        children_.clear();
        return bytes;
    }

  protected:
    // Registers the children the subclass has just pushed. Ids are reserved once and kept through
    // a collapse, so expanding again gives each child its former id. `count` must match the number
    // of children, and the list must be empty before a new expansion.
    int adopt(DynamicPrimitiveServer& server, int thread, int count) {
        if (firstId_ < 0)
            firstId_ = server.reserveIds(count);
        for (int i = 0; i < int(children_.size()); ++i) {
            auto* child = static_cast<GenericPrimitive*>(children_[i].get());
            // Owner and id are filled in before the child is handed over; SegmentLine later copies
            // its id into the hit.
            child->owner = this;
            child->id = firstId_ + i;
            server.addPrimitive(thread, children_[i].get(), this, firstId_ + i);
        }
        return int(children_.size()) * 64;
    }

    StaticBox box_;
    int firstId_ = -1;
    std::vector<std::unique_ptr<StaticDynamicPrimitive>> children_;
};

// Holds only its two indices and a box until expanded, and then derives the knots again instead of
// storing them.
class Hair : public Group {
  public:
    Hair(int patch, int hair) : patch_(patch), hair_(hair) {
        Knots k = hairKnots(patch, hair);
        box_ = pointsBox(k.data(), int(k.size()), kHairRadius);
    }
    int expandChildren(DynamicPrimitiveServer& server, int thread) override {
        Knots k = hairKnots(patch_, hair_);
        // Seven knots make six segments, neighbours sharing a knot so the hair has no gaps.
        for (int i = 0; i < kSegmentsPerHair; ++i)
            children_.push_back(std::make_unique<SegmentLine>(k[i], k[i + 1]));
        return adopt(server, thread, kSegmentsPerHair);
    }

  private:
    int patch_, hair_;
};

class Patch : public Group {
  public:
    // Builds each hair briefly just for its box; the patch must bound all of them before any
    // exists as a child.
    explicit Patch(int patch) : patch_(patch) {
        for (int h = 0; h < kHairsPerPatch; ++h)
            box_.extend(Hair(patch, h).box());
    }
    int expandChildren(DynamicPrimitiveServer& server, int thread) override {
        for (int h = 0; h < kHairsPerPatch; ++h)
            children_.push_back(std::make_unique<Hair>(patch_, h));
        return adopt(server, thread, kHairsPerPatch);
    }

  private:
    int patch_;
};

// Only the patches enter the scene here; hairs and segments appear through expandChildren. The
// core is declared last and so destroyed first, while the patches it was given by raw pointer are
// still alive.
struct FurScene {
    std::vector<std::unique_ptr<Patch>> patches;
    LumoCore core;

    FurScene() {
        core.frameData().renderThreads = allThreads();
        core.beginFrame();
        for (int p = 0; p < kPatchRows * kPatchCols; ++p) {
            patches.push_back(std::make_unique<Patch>(p));
            core.addDynamicPrimitive(patches.back().get(), nullptr, core.newPrimitiveID());
        }
        core.compileScene();
    }
};

// Rays from a shell around the fur towards random points inside it.
std::vector<RayRecord> makeFurRays(std::size_t count) {
    // Scaling the origins but not the directions shrinks the whole set-up by 0.4: each ray now
    // passes through 0.4 times its old target. Those points lie within 0.83 of the centre, so
    // every ray heads into the unit sphere through the fur.
    std::vector<RayRecord> rays = makeRays(count);
    for (RayRecord& r : rays)
        for (int a = 0; a < 3; ++a)
            r.origin[a] *= 0.4;  // from radius 1.6, just outside the fur
    return rays;
}

void BM_TraceFurLike(benchmark::State& state) {
    static const std::vector<RayRecord> rays = makeFurRays(1 << 16);
    // Set up by whichever thread comes first while the others wait, so the warm-up on thread index
    // 0 does not overlap with their tracing.
    static FurScene* scene = [] {
        auto* s = new FurScene;
        // Expand what the rays reach up front, so this measures traversal, not expansion.
        for (const RayRecord& ray : rays) {
            RayRecord r = ray;
            s->core.traceRay(r, 0);
        }
        return s;
    }();
    int thread = state.thread_index();
    std::size_t i = std::size_t(thread) * 7919;
    std::int64_t hits = 0;
    for (auto _ : state) {
        RayRecord r = rays[i++ & (rays.size() - 1)];
        hits += scene->core.traceRay(r, thread);
    }
    state.counters["rays/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit%"] = benchmark::Counter(
        100.0 * double(hits) / double(std::max<std::int64_t>(1, state.iterations())),
        benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_TraceFurLike)->Threads(1)->Threads(allThreads())->UseRealTime();

// From a fresh scene: every ray pays for the expansions it is the first to reach.
void BM_FirstTraceFurLike(benchmark::State& state) {
    static const std::vector<RayRecord> rays = makeFurRays(1 << 16);
    for (auto _ : state) {
        state.PauseTiming();
        // A new scene per iteration starts with nothing expanded. Building it and, below,
        // destroying it happen with the clock stopped, so only the tracing counts.
        auto scene = std::make_unique<FurScene>();
        state.ResumeTiming();
        for (const RayRecord& ray : rays) {
            RayRecord r = ray;
            scene->core.traceRay(r, 0);
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["rays/s"] =
        benchmark::Counter(double(state.iterations() * rays.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FirstTraceFurLike)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
