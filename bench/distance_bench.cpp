// The distance texture's EvalColor against CGAL's AABB tree (closest point and primitive, then
// the face-normal side test) on the same triangles and the same query points: a sphere of
// 100k or 1M triangles, points spread around it within the texture's distance.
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

void BM_DistanceTexEvalColor(benchmark::State& state) {
    static bool once = [] {
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        return true;
    }();
    (void)once;
    const Soup& s = soup(int(state.range(0)));
    auto* tri = CreateNewTriObject();
    tri->GetMesh() = s.mesh;
    INode* node = GetCOREInterface()->CreateObjectNode(tri);
    auto* tex = static_cast<LumoDistanceTex*>(GetLumoDistanceTexDesc()->Create());
    IParamBlock2* pb = tex->GetParamBlock(0);
    pb->SetCount(dist_objects, 1);
    pb->SetValue(dist_objects, 0, node, 0);
    pb->SetValue(dist_distance, 0, 5.0f);
    Interval valid = FOREVER;
    tex->Update(0, valid);
    LumoUtils::LumoContext ctx;
    tex->EvalColor(ctx);  // builds the tree outside the timing
    std::size_t i = 0;
    for (auto _ : state) {
        const Point3& p = s.queries[i++ & 4095];
        for (int a = 0; a < 3; ++a)
            ctx.hit.point[a] = p[a];
        benchmark::DoNotOptimize(tex->EvalColor(ctx));
    }
    state.SetItemsProcessed(state.iterations());
    tex->DeleteMe();
    GetCOREInterface()->ResetScene();
}
BENCHMARK(BM_DistanceTexEvalColor)->Arg(100000)->Arg(1000000);

using K = CGAL::Simple_cartesian<double>;
using Triangle = K::Triangle_3;
using Primitive = CGAL::AABB_triangle_primitive<K, std::vector<Triangle>::iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

void BM_CgalClosestPointAndSide(benchmark::State& state) {
    const Soup& s = soup(int(state.range(0)));
    std::vector<Triangle> tris;
    for (const Face& f : s.mesh.faces) {
        auto P = [&](std::uint32_t v) {
            const Point3& q = s.mesh.verts[v];
            return K::Point_3(q.x, q.y, q.z);
        };
        Triangle t(P(f.v[0]), P(f.v[1]), P(f.v[2]));
        if (!t.is_degenerate())
            tris.push_back(t);
    }
    Tree tree(tris.begin(), tris.end());
    tree.accelerate_distance_queries();
    std::size_t i = 0;
    for (auto _ : state) {
        const Point3& p = s.queries[i++ & 4095];
        K::Point_3 q(p.x, p.y, p.z);
        auto [nearest, prim] = tree.closest_point_and_primitive(q);
        const Triangle& t = *prim;
        K::Vector_3 n = CGAL::cross_product(t[1] - t[0], t[2] - t[0]);
        benchmark::DoNotOptimize(n * (q - nearest) > 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CgalClosestPointAndSide)->Arg(100000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
