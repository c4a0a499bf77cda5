// The distance texture's EvalColor against CGAL's AABB tree (closest point and primitive, then
// the face-normal side test) on the same triangles and the same query points: a sphere of
// 100k or 1M triangles, points spread around it within the texture's distance; apart, and in
// turns in one run.
#include <benchmark/benchmark.h>

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <host.h>
#include <host/primitive_meshes.h>
#include <lumocore/context.h>
#include <plugin_entry.h>

#include "distance_tex.h"
#include "paired_turns.h"

namespace {

struct Soup {
    Mesh mesh;
    std::vector<Point3> queries;
};

// A UV sphere of radius 10 with about `triangles` faces, and query points within 3 of it.
const Soup& soup(int triangles) {
    static std::map<int, std::unique_ptr<Soup>> made;
    auto& s = made[triangles];
    if (s)
        return *s;
    s = std::make_unique<Soup>();
    BuildSphereMesh(s->mesh, 10.0f, int(std::sqrt(double(triangles))));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1), r(7, 13);
    for (int i = 0; i < 4096; ++i) {
        Point3 d(u(rng), u(rng), u(rng));
        s->queries.push_back(d.Normalize() * r(rng));
    }
    return *s;
}

// The texture on a node holding the soup's mesh, its tree built (outside any timing).
struct DistanceTexture {
    explicit DistanceTexture(const Soup& s) {
        static bool once = [] {
            DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
            return true;
        }();
        (void)once;
        auto* tri = CreateNewTriObject();
        tri->GetMesh() = s.mesh;
        INode* node = GetCOREInterface()->CreateObjectNode(tri);
        tex = static_cast<LumoDistanceTex*>(GetLumoDistanceTexDesc()->Create());
        IParamBlock2* pb = tex->GetParamBlock(0);
        pb->SetCount(dist_objects, 1);
        pb->SetValue(dist_objects, 0, node, 0);
        pb->SetValue(dist_distance, 0, 5.0f);
        Interval valid = FOREVER;
        tex->Update(0, valid);
        tex->EvalColor(ctx);
    }
    ~DistanceTexture() {
        tex->DeleteMe();
        GetCOREInterface()->ResetScene();
    }
    AColor at(const Point3& p) {
        for (int a = 0; a < 3; ++a)
            ctx.hit.point[a] = p[a];
        return tex->EvalColor(ctx);
    }
    LumoDistanceTex* tex;
    LumoUtils::LumoContext ctx;
};

void BM_DistanceTexEvalColor(benchmark::State& state) {
    const Soup& s = soup(int(state.range(0)));
    DistanceTexture texture(s);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(texture.at(s.queries[i++ & 4095]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DistanceTexEvalColor)->Arg(100000)->Arg(1000000);

using K = CGAL::Simple_cartesian<double>;
using Triangle = K::Triangle_3;
using Primitive = CGAL::AABB_triangle_primitive<K, std::vector<Triangle>::iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

// CGAL's tree over the soup's triangles, its distance search structure built before timing.
struct CgalSearch {
    explicit CgalSearch(const Soup& s) {
        for (const Face& f : s.mesh.faces) {
            auto P = [&](std::uint32_t v) {
                const Point3& q = s.mesh.verts[v];
                return K::Point_3(q.x, q.y, q.z);
            };
            Triangle t(P(f.v[0]), P(f.v[1]), P(f.v[2]));
            if (!t.is_degenerate())
                tris.push_back(t);
        }
        tree.insert(tris.begin(), tris.end());
        tree.accelerate_distance_queries();
        side(s.queries[0]);
    }
    // The nearest point and face, and the face-normal side test.
    bool side(const Point3& p) const {
        K::Point_3 q(p.x, p.y, p.z);
        auto [nearest, prim] = tree.closest_point_and_primitive(q);
        const Triangle& t = *prim;
        K::Vector_3 n = CGAL::cross_product(t[1] - t[0], t[2] - t[0]);
        return n * (q - nearest) > 0;
    }
    std::vector<Triangle> tris;
    Tree tree;
};

void BM_CgalClosestPointAndSide(benchmark::State& state) {
    const Soup& s = soup(int(state.range(0)));
    CgalSearch cgal(s);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cgal.side(s.queries[i++ & 4095]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CgalClosestPointAndSide)->Arg(100000)->Arg(1000000);

// Both in turns of 64 queries of the same points (PairedTurns): CGAL's time over the
// texture's.
void BM_CgalOverDistanceTex(benchmark::State& state) {
    const Soup& s = soup(int(state.range(0)));
    DistanceTexture texture(s);
    CgalSearch cgal(s);
    constexpr std::size_t kTurn = 64;
    std::size_t i = 0;
    PairedTurns turns;
    for (auto _ : state) {
        turns.turn(
            [&] {
                for (std::size_t k = 0; k < kTurn; ++k)
                    benchmark::DoNotOptimize(cgal.side(s.queries[(i + k) & 4095]));
            },
            [&] {
                for (std::size_t k = 0; k < kTurn; ++k)
                    benchmark::DoNotOptimize(texture.at(s.queries[(i + k) & 4095]));
            });
        i += kTurn;
    }
    turns.report(state, double(state.iterations()) * kTurn, "cgal_us", "texture_us",
                 "cgal_over_texture", 1e-6);
}
BENCHMARK(BM_CgalOverDistanceTex)->Arg(100000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
