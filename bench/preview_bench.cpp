// The fur's viewport preview rebuild (generator set-up, one hair on each chosen face, on the
// source snapshot the fur keeps while the source is unchanged) against a plain loop calling the
// same strand generator for the same hairs on a snapshot taken once, on 1,000 and 100,000 faces
// with 1,000 and 100,000 hairs; and the rebuild after each move of the source, which reads its
// transform anew and keeps its mesh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <host.h>
#include <plugin_entry.h>

#include "fur_preview.h"
#include "lumofur.h"
#include "lumofur_classdesc.h"

namespace {

// A strip of triangles along x in the xy plane.
class Strip : public GeomObject {
  public:
    explicit Strip(int faces) : faces_(faces) {}
    Class_ID ClassID() override { return Class_ID(0x15, 0); }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    // Each call builds a new mesh and sets needDelete, so the caller owns the result and has to
    // delete it.
    Mesh* GetRenderMesh(TimeValue, INode*, BOOL& needDelete) override {
        auto* mesh = new Mesh;
        mesh->setNumVerts(faces_ + 2);
        // Vertices zigzag between y = 0 and y = 1: 0 is (0, 0), 1 is (0, 1), 2 is (1, 0), 3 is (1,
        // 1). Face f takes vertices f to f + 2, so n faces need n + 2 vertices.
        for (int i = 0; i < faces_ + 2; ++i)
            mesh->setVert(i, {float(i / 2), float(i % 2), 0});
        mesh->setNumFaces(faces_);
        for (int f = 0; f < faces_; ++f)
            mesh->faces[std::size_t(f)].setVerts(f, f + 1, f + 2);
        needDelete = TRUE;
        return mesh;
    }

  private:
    int faces_;
};

// Both ends reset the one global scene, so two of these must not be alive at once: the second
// would clear the nodes the first points to.
struct Scene {
    Scene(int faces, int hairs) {
        // The benchmark calls the plug-in's entry point itself, before it asks for the fur's class
        // description.
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        Interface* ip = GetCOREInterface();
        ip->ResetScene();
        source = ip->CreateObjectNode(new Strip(faces));
        fur = static_cast<LumoFur*>(GetLumoFurDesc()->Create(FALSE));
        ip->CreateObjectNode(fur);
        fur->GetParamBlock(lumofur_params)->SetValue(fur_sourceNode, 0, source);
        fur->GetParamBlock(lumofur_display)->SetValue(fur_viewport_maxHairs, 0, hairs);
    }
    ~Scene() { GetCOREInterface()->ResetScene(); }
    INode* source;
    LumoFur* fur;
};

void BM_PreviewRebuild(benchmark::State& state) {
    Scene scene(int(state.range(0)), int(state.range(1)));
    std::size_t lines = 0;
    for (auto _ : state) {
        scene.fur->buildPreview(0, true);
        lines = scene.fur->preview().polylines.size();
    }
    // The count comes from the last rebuild alone, hence the multiplication by iterations for the
    // items.
    state.counters["hairs"] = double(lines);
    state.SetItemsProcessed(state.iterations() * std::int64_t(lines));
}

void BM_PreviewRebuildSourceMoved(benchmark::State& state) {
    Scene scene(int(state.range(0)), int(state.range(1)));
    std::size_t lines = 0;
    Matrix3 tm;
    for (auto _ : state) {
        tm.SetTrans(Point3(0, 0, float(lines % 2)));
        scene.source->SetNodeTM(0, tm);
        scene.fur->buildPreview(0, false);
        // Summed over all rebuilds, so the items processed below need no multiplication by
        // iterations.
        lines += scene.fur->preview().polylines.size();
    }
    state.SetItemsProcessed(std::int64_t(lines));
}

// Snapshot, transformed mesh and generator are made before the timed loop, which leaves only
// choosing faces, reading corners and growing strands to be measured.
void BM_PlainGeneratorLoop(benchmark::State& state) {
    const int faces = int(state.range(0)), hairs = int(state.range(1));
    Scene scene(faces, hairs);
    LumoUtils::StaticMeshInfo info;
    info.update(scene.source, scene.source->EvalWorldState(0).obj, 0, nullptr, 0);
    const Matrix3 tm = scene.source->GetObjTMAfterWSM(0);
    LumoUtils::StaticTransformedMesh mesh;
    mesh.init(tm, &info, tm, nullptr, tm, 0);
    LumoUtils::TempHairGen gen(*scene.fur, 0, mesh);
    // At most one hair a face. 64 bits because b * i reaches 10^10 with 100,000 of each.
    const std::int64_t b = std::min(hairs, faces);
    // Every strand overwrites the last in this one buffer, so no storing of polylines is timed.
    std::vector<Point3> knots(std::size_t(gen.getNumKnots()));
    static const Point3 kBary[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::int64_t kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (std::int64_t i = 0; i < faces; ++i) {
            // Picks b faces spread evenly: a face is taken when the rounded-down share b * i /
            // faces steps up after it. With 100,000 faces and b = 1,000 the first is face 99 (0 to
            // 1), then 199, up to 99,999; with b equal to faces, every face is taken.
            if (b * i / faces == b * (i + 1) / faces)
                continue;
            Point3 c[3], n[3];
            for (int k = 0; k < 3; ++k) {
                c[k] = mesh.getPoint(int(i), kBary[k]);
                n[k] = mesh.getNormal(int(i), kBary[k]);
            }
            kept += gen.generateStrand(int(i), 0, c, n, knots.data(), nullptr, nullptr);
        }
        benchmark::DoNotOptimize(knots.data());
    }
    state.counters["hairs"] = double(kept);
    state.SetItemsProcessed(state.iterations() * kept);
}

}  // namespace

// The first list is faces and the second hairs, giving four pairs.
BENCHMARK(BM_PreviewRebuild)
    ->ArgsProduct({{1000, 100000}, {1000, 100000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewRebuildSourceMoved)
    ->ArgsProduct({{1000, 100000}, {1000, 100000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGeneratorLoop)
    ->ArgsProduct({{1000, 100000}, {1000, 100000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
