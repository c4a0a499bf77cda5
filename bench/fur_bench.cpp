// Fur against an established peer: a sphere of about 5,000 faces growing about 500,000 hairs,
// traced with the camera rays of a 1024x1024 image and with random rays through the fur, by
// our lazily expanded fur and by Embree (3) flat linear curves of the same strands and widths.
// Prints strands generated per second, rays per second on one thread and on all, the ratio
// ours / Embree, the time to the first image (ours: from set-up through lazy expansion to the
// last camera ray; Embree: build plus trace) and the peak memory of each, measured in a child
// process of its own. The suite never links Embree; only this program does.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <host.h>
#include <host/primitive_meshes.h>
#include <lumocore/core.h>

#include "curve_bench_support.h"
#include "fur_primitive.h"

namespace {

using namespace LumoUtils;
using bench::allThreads;
using bench::Clock;
using bench::FirstImage;
using bench::inChild;
using bench::parallelFor;
using bench::peakKilobytes;
using bench::seconds;

constexpr int kSegments = 70;       // 4,900 faces
constexpr int kHairsPerFace = 102;  // about 500,000 hairs
constexpr int kKnots = 8;
constexpr int kImage = 1024;
constexpr float kRadius = 10, kLength = 1.5f, kThickness = 0.02f;

class SphereSource : public GeomObject {
  public:
    Class_ID ClassID() override { return Class_ID(0x15, 0); }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    Mesh* GetRenderMesh(TimeValue, INode*, BOOL& needDelete) override {
        auto* mesh = new Mesh;
        BuildSphereMesh(*mesh, kRadius, kSegments);
        needDelete = TRUE;
        return mesh;
    }
};

FurParams benchFur() {
    FurParams p;
    p.knots = kKnots;
    p.thickness = kThickness;
    p.length = kLength;
    p.distribution = 0;
    p.perFace = kHairsPerFace;
    p.gravity = Point3(0, 0, -0.5f);
    p.flatNormals = 0;
    return p;
}

// The rays of both runs, as origins and directions.
struct Rays {
    std::vector<RayRecord> rays;
    static Rays camera() { return {bench::cameraRays(kImage)}; }
    // From random points just outside the fur towards random points inside it.
    static Rays random(int count) {
        return {bench::shellRays(count, kRadius + kLength + 0.5f, kRadius + 0.5f)};
    }
};

// Our fur, registered with a core of `threads` render threads.
struct OurFur {
    explicit OurFur(int threads) {
        source = new SphereSource;
        node = GetCOREInterface()->CreateObjectNode(source);
        info.init();
        info.update(node, source, 0, nullptr, 0);
        mesh.init(Matrix3(), &info, Matrix3(), nullptr, Matrix3(), 0);
        core.frameData().renderThreads = threads;
        core.beginFrame();
        primitive.params = benchFur();
        primitive.core = &core;
    }
    ~OurFur() { core.endFrame(); }
    void compile() {
        primitive.setup(&mesh, nullptr, nullptr, nullptr, nullptr);
        core.addDynamicPrimitive(&primitive, nullptr, core.newPrimitiveID());
        core.compileScene();
    }
    std::int64_t trace(const Rays& rays, int threads) {
        std::atomic<std::int64_t> hits{0};
        parallelFor(threads, int(rays.rays.size()), [&](int t, int first, int last) {
            std::int64_t h = 0;
            for (int i = first; i < last; ++i) {
                RayRecord ray = rays.rays[std::size_t(i)];
                h += core.traceRay(ray, t);
            }
            hits += h;
        });
        return hits;
    }

    SphereSource* source;
    INode* node;
    StaticMeshInfo info;
    StaticTransformedMesh mesh;
    LumoCore core;
    StaticFurPrimitive primitive;
};

// The same strands as Embree flat linear curves: (x, y, z, radius) per knot, one index per
// segment; the radius is the ribbon's half-width at the knot.
struct ExportedStrands {
    std::vector<float> vertices;
    std::vector<unsigned> segments;
    int strands = 0;
};

ExportedStrands exportStrands(OurFur& fur) {
    ExportedStrands out;
    const Mesh& m = *fur.info.getMesh();
    const int n = kKnots;
    Point3 buf[3 * kKnots];
    for (int f = 0; f < m.getNumFaces(); ++f) {
        Point3 c[3], nn[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = m.getVert(int(m.faces[std::size_t(f)].v[k]));
            nn[k] = fur.info.getVertexNormal(f, k);
        }
        for (int h = 0; h < kHairsPerFace; ++h) {
            if (!fur.primitive.generateStrand(f - 1, h, c, nn, buf, buf + n, buf + 2 * n))
                continue;
            const unsigned base = unsigned(out.vertices.size() / 4);
            for (int k = 0; k < n; ++k) {
                const Point3 a = buf[n + k], b = buf[2 * n + k];
                const float w = std::sqrt((DotProd(a, a) + DotProd(b, b)) / 2);
                out.vertices.insert(out.vertices.end(), {buf[k].x, buf[k].y, buf[k].z, w});
                if (k + 1 < n)
                    out.segments.push_back(base + unsigned(k));
            }
            ++out.strands;
        }
    }
    return out;
}

struct EmbreeFur : bench::EmbreeCurves {
    explicit EmbreeFur(const ExportedStrands& s) : EmbreeCurves(s.vertices, s.segments) {}
    std::int64_t trace(const Rays& rays, int threads) {
        return EmbreeCurves::trace(rays.rays, threads);
    }
};

// ----------------------------------------------------------------- shared scene state

struct Shared {
    std::unique_ptr<OurFur> ours;
    std::unique_ptr<EmbreeFur> embree;
    Rays camera = Rays::camera();
    Rays random = Rays::random(1 << 18);
    int strands = 0;
    double rate[2][2][2] = {};  // [ours/embree][camera/random][one/all threads]
};

Shared& shared() {
    static Shared s;
    if (!s.ours) {
        s.ours = std::make_unique<OurFur>(allThreads());
        s.ours->compile();
        s.ours->trace(s.camera, allThreads());  // expands what the camera sees
        s.ours->trace(s.random, allThreads());
        ExportedStrands strands = exportStrands(*s.ours);
        s.strands = strands.strands;
        s.embree = std::make_unique<EmbreeFur>(strands);
    }
    return s;
}

void BM_StrandsGenerated(benchmark::State& state) {
    Shared& s = shared();
    const Mesh& m = *s.ours->info.getMesh();
    Point3 buf[3 * kKnots];
    std::int64_t made = 0;
    for (auto _ : state) {
        for (int f = 0; f < m.getNumFaces(); ++f) {
            Point3 c[3], n[3];
            for (int k = 0; k < 3; ++k) {
                c[k] = m.getVert(int(m.faces[std::size_t(f)].v[k]));
                n[k] = s.ours->info.getVertexNormal(f, k);
            }
            for (int h = 0; h < kHairsPerFace; ++h)
                made += s.ours->primitive.generateStrand(f + s.ours->primitive.firstFaceId(), h, c,
                                                         n, buf, buf + kKnots, buf + 2 * kKnots);
        }
    }
    state.counters["strands/s"] = benchmark::Counter(double(made), benchmark::Counter::kIsRate);
}

void BM_Trace(benchmark::State& state) {
    Shared& s = shared();
    const int who = int(state.range(0)), which = int(state.range(1));
    const int threads = state.range(2) ? allThreads() : 1;
    const Rays& rays = which ? s.random : s.camera;
    std::int64_t traced = 0, hits = 0;
    double elapsed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        hits = who ? s.embree->trace(rays, threads) : s.ours->trace(rays, threads);
        elapsed += seconds(t0, Clock::now());
        traced += std::int64_t(rays.rays.size());
    }
    state.counters["rays/s"] = benchmark::Counter(double(traced), benchmark::Counter::kIsRate);
    state.counters["hit%"] = 100.0 * double(hits) / double(rays.rays.size());
    s.rate[who][which][state.range(2) ? 1 : 0] = double(traced) / std::max(1e-9, elapsed);
    state.SetLabel(std::string(who ? "embree" : "ours") + (which ? " random" : " camera") +
                   (state.range(2) ? " all threads" : " 1 thread"));
}

}  // namespace

BENCHMARK(BM_StrandsGenerated)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Trace)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char** argv) {
    // Time to the first image and peak memory, each system alone in a fresh process.
    const FirstImage ours = inChild([] {
        const Rays camera = Rays::camera();
        FirstImage r;
        r.baseKb = peakKilobytes();
        const auto t0 = Clock::now();
        OurFur fur(allThreads());
        fur.compile();
        r.setUpSeconds = seconds(t0, Clock::now());
        r.hits = long(fur.trace(camera, allThreads()));
        r.seconds = seconds(t0, Clock::now());
        return r;
    });
    const FirstImage embree = inChild([] {
        OurFur fur(1);  // only to export the same strands; not timed
        fur.compile();
        ExportedStrands strands = exportStrands(fur);
        const Rays camera = Rays::camera();
        FirstImage r;
        r.baseKb = peakKilobytes();
        const auto t0 = Clock::now();
        EmbreeFur e(strands);
        r.setUpSeconds = seconds(t0, Clock::now());
        r.hits = long(e.trace(camera, allThreads()));
        r.seconds = seconds(t0, Clock::now());
        return r;
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Shared& s = shared();
    std::printf("\n%d strands, %d faces, %d knots, %d threads\n", s.strands,
                s.ours->info.numFaces(), kKnots, allThreads());
    // The figures as the issue tracker's table: ours, the peer, and the ratio.
    std::printf("\n| | ours | Embree 3 | ours / Embree |\n|---|---|---|---|\n");
    const char* runs[2] = {"camera", "random"};
    for (int which = 0; which < 2; ++which)
        for (int all = 0; all < 2; ++all)
            std::printf("| %s rays, %s | %.2f Mrays/s | %.2f Mrays/s | %.2f |\n", runs[which],
                        all ? "all threads" : "1 thread", s.rate[0][which][all] / 1e6,
                        s.rate[1][which][all] / 1e6,
                        s.rate[0][which][all] / std::max(1.0, s.rate[1][which][all]));
    std::printf(
        "| first image (set-up + lazy expansion + trace) | %.2f s | %.2f s (build + trace) "
        "| %.2f |\n",
        ours.seconds, embree.seconds, ours.seconds / std::max(1e-9, embree.seconds));
    const double oursMb = (ours.peakKb - ours.baseKb) / 1024.0,
                 embreeMb = (embree.peakKb - embree.baseKb) / 1024.0;
    std::printf("| peak memory of the geometry | %.0f MB | %.0f MB | %.2f |\n\n", oursMb, embreeMb,
                oursMb / std::max(1.0, embreeMb));
    bench::printFirstImageSplit(ours, embree);
    std::printf("process peaks: ours %.0f MB, embree %.0f MB (incl. the exported strands)\n",
                ours.peakKb / 1024.0, embree.peakKb / 1024.0);
    std::printf("camera hits: ours %ld, embree %ld\n", ours.hits, embree.hits);
    // The strand pools are process statics made after the scene: free the fur before them.
    shared().embree.reset();
    shared().ours.reset();
    return 0;
}
