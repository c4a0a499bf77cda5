// The renderer's bake for a light meter at the measurement's settings: a 32 x 32 meter in a
// room of about 20,000 triangles. The bake's indirect-light rays (100 x 100 cosine-weighted
// rays from each texel) traced by the renderer core against Embree 3's rtcIntersect1 over the
// same rays and triangles, on one thread and on all; and one whole bake pass through the
// host's render protocol (indirect light of depth 50) in the room with its ceiling open.
#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <cmath>
#include <vector>

#include "curve_bench_support.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/lights.h"
#include "host/primitives.h"
#include "lumocore/sample_stream.h"
#include "lumorender/bake.h"
#include "lumorender/renderer.h"
#include "tracer_bench_support.h"

namespace {

using namespace LumoUtils;
using bench::allThreads;
using bench::parallelFor;

constexpr int kMeter = 32;            // texels a side
constexpr int kRaysPerTexel = 10000;  // dmcgi_subdivs 100, squared
constexpr float kRoom = 400, kHeight = 300;
constexpr int kSegs = 41;  // 6 walls x 2 x 41^2 = 20,172 triangles

// One wall of the room: a grid from `corner` along `u` and `v`, facing inwards.
void addWall(TriangleMesh& mesh, const Point3& corner, const Point3& u, const Point3& v) {
    const int base = int(mesh.vertices.size());
    for (int j = 0; j <= kSegs; ++j)
        for (int i = 0; i <= kSegs; ++i)
            mesh.vertices.push_back(corner + u * (float(i) / kSegs) + v * (float(j) / kSegs));
    auto at = [&](int j, int i) { return base + j * (kSegs + 1) + i; };
    for (int j = 0; j < kSegs; ++j)
        for (int i = 0; i < kSegs; ++i) {
            mesh.faces.push_back({at(j, i), at(j, i + 1), at(j + 1, i + 1)});
            mesh.faces.push_back({at(j, i), at(j + 1, i + 1), at(j + 1, i)});
        }
}

TriangleMesh roomMesh(bool ceiling) {
    TriangleMesh m;
    const float h = kRoom / 2;
    addWall(m, {-h, -h, 0}, {0, kRoom, 0}, {kRoom, 0, 0});    // floor
    addWall(m, {-h, -h, 0}, {kRoom, 0, 0}, {0, 0, kHeight});  // front
    addWall(m, {h, -h, 0}, {0, kRoom, 0}, {0, 0, kHeight});   // right
    addWall(m, {h, h, 0}, {-kRoom, 0, 0}, {0, 0, kHeight});   // back
    addWall(m, {-h, h, 0}, {0, -kRoom, 0}, {0, 0, kHeight});  // left
    if (ceiling)
        addWall(m, {-h, -h, kHeight}, {kRoom, 0, 0}, {0, kRoom, 0});  // ceiling
    return m;
}

// Ray k of texel t: from the meter's texel centre (a 200 x 200 grid at height 80), a
// cosine-weighted direction over +Z, stratified as the bake's are.
void bakeRay(int index, float origin[3], float dir[3]) {
    const int t = index / kRaysPerTexel, k = index % kRaysPerTexel;
    const int x = t % kMeter, y = t / kMeter;
    origin[0] = -100 + 200 * (x + 0.5f) / kMeter;
    origin[1] = -100 + 200 * (y + 0.5f) / kMeter;
    origin[2] = 80;
    SampleStream s = SampleStream::forPixel(x, y, k);
    constexpr int side = 100;
    const float u = (float(k % side) + s.next()) / side;
    const float v = std::min((float(k / side) + s.next()) / side, 0.99999994f);
    const Point3 d = cosineHemisphereDirection(Point3(0, 0, 1), u, v);
    dir[0] = d.x;
    dir[1] = d.y;
    dir[2] = d.z;
}

struct Shared {
    Shared() : mesh(roomMesh(true)), core(bench::compiledCore(mesh)), embree(mesh) {}
    TriangleMesh mesh;
    std::unique_ptr<LumoCore> core;
    bench::EmbreeTriangles embree;
};

Shared& shared() {
    static Shared s;
    return s;
}

template <class Trace>
void runBakeRays(benchmark::State& state, Trace trace) {
    const int threads = int(state.range(0));
    constexpr int count = kMeter * kMeter * kRaysPerTexel;
    for (auto _ : state) {
        std::atomic<long> hits{0};
        parallelFor(threads, count, [&](int thread, int first, int last) {
            long h = 0;
            for (int i = first; i < last; ++i) {
                float o[3], d[3];
                bakeRay(i, o, d);
                h += trace(thread, o, d);
            }
            hits += h;
        });
        benchmark::DoNotOptimize(hits.load());
    }
    state.counters["threads"] = threads;
    state.counters["rays_per_s"] =
        benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
}

void BM_BakeRaysCore(benchmark::State& state) {
    LumoCore& core = *shared().core;
    runBakeRays(state, [&core](int thread, const float* o, const float* d) {
        RayRecord ray;
        for (int a = 0; a < 3; ++a) {
            ray.origin[a] = o[a];
            ray.dir[a] = d[a];
        }
        return core.traceRay(ray, thread) ? 1 : 0;
    });
}
BENCHMARK(BM_BakeRaysCore)->Arg(1)->Arg(allThreads())->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BakeRaysEmbree(benchmark::State& state) {
    RTCScene scene = shared().embree.scene;
    runBakeRays(state, [scene](int, const float* o, const float* d) {
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        RTCRayHit hit{};
        hit.ray.org_x = o[0];
        hit.ray.org_y = o[1];
        hit.ray.org_z = o[2];
        hit.ray.dir_x = d[0];
        hit.ray.dir_y = d[1];
        hit.ray.dir_z = d[2];
        hit.ray.tnear = 0;
        hit.ray.tfar = 1e30f;
        hit.ray.mask = ~0u;
        hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &ctx, &hit);
        return hit.hit.geomID != RTC_INVALID_GEOMETRY_ID ? 1 : 0;
    });
}
BENCHMARK(BM_BakeRaysEmbree)
    ->Arg(1)
    ->Arg(allThreads())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A whole pass as the light meter asks for it: the room (ceiling open) as a mesh node, a sun
// at 60 degrees, the meter's plane selected with both lighting elements.
void BM_BakePass(benchmark::State& state) {
    host::registerBuiltinClasses();
    registerLumoRenderer();
    Interface* ip = GetCOREInterface();
    auto* room = new TriObject;
    const TriangleMesh open = roomMesh(false);
    Mesh& m = room->GetMesh();
    m.setNumVerts(int(open.vertices.size()));
    for (std::size_t i = 0; i < open.vertices.size(); ++i)
        m.setVert(int(i), open.vertices[i]);
    m.setNumFaces(int(open.faces.size()));
    for (std::size_t i = 0; i < open.faces.size(); ++i)
        m.faces[i].setVerts(std::uint32_t(open.faces[i][0]), std::uint32_t(open.faces[i][1]),
                            std::uint32_t(open.faces[i][2]));
    ip->CreateObjectNode(room);
    auto* sun = new StandardLight(DIR_LIGHT);
    sun->GetParamBlock(0)->SetValue(light_castShadows, 0, 1);
    INode* sunNode = ip->CreateObjectNode(sun);
    const Point3 toSun(0.5f, 0, 0.8660254f);
    const Point3 x = CrossProd(Point3(0, 1, 0), toSun).Normalize();
    sunNode->SetNodeTM(0, Matrix3(x, CrossProd(toSun, x), toSun, toSun * 1000));

    auto* plane = new PlaneObject;
    plane->GetParamBlock(0)->SetValue(plane_length, 0, 200.0f * kMeter / (kMeter - 1));
    plane->GetParamBlock(0)->SetValue(plane_width, 0, 200.0f * kMeter / (kMeter - 1));
    plane->GetParamBlock(0)->SetValue(plane_lengthsegs, 0, kMeter - 1);
    plane->GetParamBlock(0)->SetValue(plane_widthsegs, 0, kMeter - 1);
    INode* meter = ip->CreateObjectNode(plane);
    meter->SetNodeTM(0, Matrix3::Translation({0, 0, 80}));
    meter->SetVisibility(0, 0);
    ip->SelectNode(meter, 1);
    auto* bake =
        static_cast<INodeBakeProperties*>(meter->GetInterface(NODE_BAKE_PROPERTIES_INTERFACE));
    bake->SetBakeEnabled(TRUE);
    for (Class_ID id : {LUMO_TOTAL_LIGHTING_BAKE_CLASS_ID, LUMO_DIRECT_LIGHTING_BAKE_CLASS_ID})
        bake->AddBakeElement(
            static_cast<MaxBakeElement*>(CreateInstance(BAKE_ELEMENT_CLASS_ID, id)));

    LumoRenderer renderer;
    IParamBlock2* pb = renderer.GetParamBlock(0);
    pb->SetValue(rend_gi_on, 0, 1);
    pb->SetValue(rend_dmcgi_subdivs, 0, 100);
    pb->SetValue(rend_dmcgi_depth, 0, 50);
    RendParams params;
    params.rendType = RENDTYPE_BAKE_SEL;
    params.width = params.height = kMeter;
    ViewParams view;
    FrameRendParams frame;
    for (auto _ : state) {
        renderer.Open(ip->GetRootNode(), nullptr, &view, params, nullptr);
        renderer.Render(0, nullptr, frame, nullptr);
        renderer.Close(nullptr);
    }
    state.counters["texel_rays_per_s"] = benchmark::Counter(
        double(state.iterations()) * kMeter * kMeter * kRaysPerTexel, benchmark::Counter::kIsRate);
    ip->ResetScene();
}
BENCHMARK(BM_BakePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
