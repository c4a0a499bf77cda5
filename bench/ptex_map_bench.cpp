// The Ptex map's EvalColor on shading points it has not cached, against OpenImageIO's texture
// system on a mip-mapped TIFF of the same texels, and against the bare Ptex filter, all three
// with the same face coordinates and footprints: random points on one side of a box whose
// face is 1024 x 1024 8-bit RGB, footprints of about three texels. One thread and all.
//
// Pairs: the map's box filter against OpenImageIO's bilinear, trilinear mip-mapping; its
// bicubic filter against OpenImageIO's bicubic. The map's figures include finding the face and
// footprint from the hit; the bare filter's are the floor for them, also taken in turns with
// the map's in one run (MapOverBareFilter), whose ratio a loaded machine moves least.
#include <benchmark/benchmark.h>

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/texture.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <host.h>
#include <host/stdmat.h>
#include <lumocore/core.h>
#include <lumocore/shade_facets.h>
#include <plugin_entry.h>

#include "identity_mapping.h"
#include "lumo_ptex.h"
#include "ptex/cache.h"
#include "ptex/filter.h"
#include "ptex_lookup.h"
#include "test_writer.h"

namespace {

using namespace LumoUtils;
namespace fs = std::filesystem;

constexpr int kLog2 = 10, kRes = 1 << kLog2;
constexpr int kPoints = 1 << 16;
constexpr float kFootprint = 3.0f / kRes;

std::vector<float> noiseTexels(int side) {
    std::vector<float> t;
    t.reserve(std::size_t(side) * side * 3);
    std::uint32_t seed = 11;
    for (int i = 0; i < side * side * 3; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Smooth enough that filters differ, rough enough that they read every texel.
        t.push_back(float((seed >> 8) & 255) / 255.0f);
    }
    return t;
}

struct Fixture {
    fs::path dir;
    std::string ptexFile, tiffFile;
    LumoCore core;
    IdentityMapping mapping;
    Mesh mesh;
    LumoPtex* boxMap = nullptr;
    LumoPtex* cubicMap = nullptr;
    std::vector<LumoContext> hits;
    struct HitPoint {
        int triangle;
        Point3 bary;
        float p[3];
        Point3 dPdx, dPdy;
    };
    struct Triangle {
        Point3 base, e1, e2;
    };
    std::vector<HitPoint> points;
    Triangle triangles[2];
    std::vector<PtexFaceCoords> coords;
    std::shared_ptr<Ptex::Cache> cache;
    std::unique_ptr<Ptex::Filter> boxFilter, cubicFilter;
    OIIO::TextureSystem* oiio = nullptr;
    int threads = 1;

    Fixture() {
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
        dir = fs::temp_directory_path() / ("lumo_ptex_map_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        writeFiles();
        setUpScene();
        makePoints();
        std::string error;
        cache = Ptex::Cache::create(std::size_t(256) << 20);
        auto texture = cache->get(ptexFile, error);
        Ptex::FilterOptions box, cubic;
        box.type = Ptex::FilterType::Box;
        cubic.type = Ptex::FilterType::Bicubic;
        boxFilter = Ptex::Filter::create(texture, box);
        cubicFilter = Ptex::Filter::create(texture, cubic);
        oiio = OIIO::TextureSystem::create(false);
        oiio->attribute("max_memory_MB", 256.0f);
    }
    ~Fixture() {
        OIIO::TextureSystem::destroy(oiio);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Side 0 is the big face; the others are small so the file stays small.
    void writeFiles() {
        std::vector<float> texels = noiseTexels(kRes);
        Ptex::Testing::TestFile file;
        file.type = Ptex::DataType::UInt8;
        file.nchan = 3;
        file.reductions = true;
        file.tileLog2 = 6;
        for (int face = 0; face < 6; ++face) {
            Ptex::Testing::TestFace f;
            f.info.ulog2 = f.info.vlog2 = face == 0 ? kLog2 : 2;
            f.texels = face == 0 ? texels : std::vector<float>(16 * 3, 0.5f);
            file.faces.push_back(f);
        }
        ptexFile = (dir / "box.ptx").string();
        std::vector<std::uint8_t> bytes = file.build();
        std::ofstream(ptexFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

        // The same texels, row v of the face as scanline v.
        OIIO::ImageSpec layout(kRes, kRes, 3, OIIO::TypeDesc::UINT8);
        OIIO::ImageBuf image(layout);
        std::vector<std::uint8_t> bytes8(texels.size());
        for (std::size_t i = 0; i < texels.size(); ++i)
            bytes8[i] = std::uint8_t(std::lround(texels[i] * 255.0f));
        image.set_pixels(OIIO::ROI::All(), OIIO::TypeDesc::UINT8, bytes8.data());
        OIIO::ImageSpec tiling;
        tiling.tile_width = tiling.tile_height = 64;
        tiling.attribute("maketx:filtername", "box");
        tiffFile = (dir / "box.tx").string();
        if (!OIIO::ImageBufAlgo::make_texture(OIIO::ImageBufAlgo::MakeTxTexture, image, tiffFile,
                                              tiling))
            std::fprintf(stderr, "make_texture failed: %s\n", OIIO::geterror().c_str());
    }

    LumoPtex* makeMap(INode* node, int filterType) {
        auto* mtl = static_cast<Mtl*>(GetStdMatDesc()->Create());
        auto* map = static_cast<LumoPtex*>(GetLumoPtexDesc()->Create());
        mtl->SetSubTexmap(0, map);
        node->SetMtl(mtl);
        IParamBlock2* pb = map->GetParamBlock(0);
        pb->SetValue(ptex_filename, 0, ptexFile.c_str());
        pb->SetValue(ptex_filter_type, 0, filterType);
        pb->SetValue(ptex_filter_width, 0, 1.0f);
        Interval valid = FOREVER;
        map->Update(0, valid);
        map->RenderBegin(0);
        return map;
    }

    void setUpScene() {
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        core.frameData().renderThreads = threads;
        core.progressLog().setSink([](const LogLine&) {});
        host::registerBuiltinClasses();
        host::ClassDirectory::instance().add(GetLumoPtexDesc());
        auto* box = static_cast<Object*>(GetBoxDesc()->Create());
        for (ParamID id : {box_length, box_width, box_height})
            box->GetParamBlock(0)->SetValue(id, 0, 1.0f);
        auto* tri = static_cast<TriObject*>(box->ConvertToType(0, triObjectClassID));
        mesh = tri->GetMesh();
        tri->DeleteThis();
        // One node per map: each finds its mesh through its material's node.
        boxMap = makeMap(GetCOREInterface()->CreateObjectNode(box), 2);
        auto* box2 = static_cast<Object*>(GetBoxDesc()->Create());
        for (ParamID id : {box_length, box_width, box_height})
            box2->GetParamBlock(0)->SetValue(id, 0, 1.0f);
        cubicMap = makeMap(GetCOREInterface()->CreateObjectNode(box2), 4);
    }

    // Random points on the big side's two triangles, footprints along its edges.
    void makePoints() {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kPoints; ++i) {
            int tri = i & 1;
            const Face& f = mesh.faces[std::size_t(tri)];
            LumoContext ctx;
            ctx.core = &core;
            ctx.shadeable = &mapping;
            HitRecord& h = ctx.hit;
            h.faceIndex = tri;
            h.faceBase = mesh.verts[f.v[0]];
            h.faceEdge1 = mesh.verts[f.v[1]] - h.faceBase;
            h.faceEdge2 = mesh.verts[f.v[2]] - h.faceBase;
            h.geomNormal = CrossProd(h.faceEdge1, h.faceEdge2).Normalize();
            float a = unit(rng), b = unit(rng);
            if (a + b > 1)
                a = 1 - a, b = 1 - b;
            h.bary = Point3(1 - a - b, a, b);
            Point3 p = h.faceBase + h.faceEdge1 * a + h.faceEdge2 * b;
            for (int k = 0; k < 3; ++k)
                h.point[k] = ctx.Pref[k] = p[k];
            Point3 e1 = h.faceEdge1, e2 = h.faceEdge2;
            ctx.dPdx = e1 * (kFootprint / Length(e1));
            ctx.dPdy = e2 * (kFootprint / Length(e2));
            ctx.hitValid = true;
            hits.push_back(ctx);
            triangles[tri] = {h.faceBase, h.faceEdge1, h.faceEdge2};
            points.push_back({tri, h.bary, {p.x, p.y, p.z}, ctx.dPdx, ctx.dPdy});
        }
    }

    // What a renderer sets for a new hit, no more, from a compact record: whole contexts would
    // cost more to copy and to bring from memory than the lookup. A new shading key: the map's
    // colour cache misses.
    void setHit(LumoContext& ctx, const HitPoint& hp, std::uint32_t key) const {
        HitRecord& to = ctx.hit;
        to.faceIndex = hp.triangle;
        to.faceBase = triangles[hp.triangle].base;
        to.faceEdge1 = triangles[hp.triangle].e1;
        to.faceEdge2 = triangles[hp.triangle].e2;
        to.bary = hp.bary;
        for (int k = 0; k < 3; ++k)
            to.point[k] = ctx.Pref[k] = hp.p[k];
        ctx.dPdx = hp.dPdx;
        ctx.dPdy = hp.dPdy;
        ctx.shadingKey = key;
    }

    // The face coordinates the map filters with, read back through its own lookup.
    void findCoords(const OrigMeshInterface& view, int numFaces) {
        for (LumoContext& ctx : hits) {
            PtexFaceCoords fc;
            findPtexFace(ctx, view, true, numFaces, true, fc);
            coords.push_back(fc);
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void mapRun(benchmark::State& state, LumoPtex* map) {
    Fixture& f = fixture();
    std::uint32_t key = std::uint32_t(state.thread_index()) << 24;
    std::size_t i = std::size_t(state.thread_index()) * 977;
    LumoContext ctx = f.hits[0];
    ctx.threadIndex = state.thread_index();
    float sum = 0;
    for (auto _ : state) {
        f.setHit(ctx, f.points[i++ & (kPoints - 1)], ++key);
        sum += map->EvalColor(ctx).r;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_MapEvalColor_Box(benchmark::State& state) {
    mapRun(state, fixture().boxMap);
}
void BM_MapEvalColor_Bicubic(benchmark::State& state) {
    mapRun(state, fixture().cubicMap);
}

void filterRun(benchmark::State& state, const Ptex::Filter& filter) {
    Fixture& f = fixture();
    std::size_t i = std::size_t(state.thread_index()) * 977;
    float sum = 0, out[3];
    for (auto _ : state) {
        const PtexFaceCoords& c = f.coords[i++ & (kPoints - 1)];
        filter.eval(out, 0, 3, c.faceId, c.u, c.v, c.uw1, c.vw1, c.uw2, c.vw2);
        sum += out[0];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_BareFilter_Box(benchmark::State& state) {
    filterRun(state, *fixture().boxFilter);
}
void BM_BareFilter_Bicubic(benchmark::State& state) {
    filterRun(state, *fixture().cubicFilter);
}

// The map and the bare filter in turns of 256 lookups of the same points, timed apart: both
// meet the same load from the rest of the machine, so their ratio holds where their rates,
// taken seconds apart, move with it. One thread.
void pairedRun(benchmark::State& state, LumoPtex* map, const Ptex::Filter& filter) {
    using Clock = std::chrono::steady_clock;
    Fixture& f = fixture();
    constexpr int kTurn = 256;
    std::uint32_t key = 0;
    std::size_t i = 0;
    LumoContext ctx = f.hits[0];
    ctx.threadIndex = 0;
    float sum = 0, out[3];
    Clock::duration inMap{}, inFilter{};
    bool mapFirst = true;
    for (auto _ : state) {
        const std::size_t first = i;
        auto mapTurn = [&] {
            auto t0 = Clock::now();
            for (std::size_t j = first; j < first + kTurn; ++j) {
                f.setHit(ctx, f.points[j & (kPoints - 1)], ++key);
                sum += map->EvalColor(ctx).r;
            }
            inMap += Clock::now() - t0;
        };
        auto filterTurn = [&] {
            auto t0 = Clock::now();
            for (std::size_t j = first; j < first + kTurn; ++j) {
                const PtexFaceCoords& c = f.coords[j & (kPoints - 1)];
                filter.eval(out, 0, 3, c.faceId, c.u, c.v, c.uw1, c.vw1, c.uw2, c.vw2);
                sum += out[0];
            }
            inFilter += Clock::now() - t0;
        };
        // The second of the two reads texels the first brought into the processor's caches:
        // each goes first every other turn.
        if (mapFirst) {
            mapTurn();
            filterTurn();
        } else {
            filterTurn();
            mapTurn();
        }
        mapFirst = !mapFirst;
        i += kTurn;
    }
    benchmark::DoNotOptimize(sum);
    const double n = double(state.iterations()) * kTurn;
    state.counters["map_ns"] = std::chrono::duration<double, std::nano>(inMap).count() / n;
    state.counters["filter_ns"] = std::chrono::duration<double, std::nano>(inFilter).count() / n;
    state.counters["map_over_filter"] = double(inMap.count()) / double(inFilter.count());
}

void BM_MapOverFilter_Box(benchmark::State& state) {
    pairedRun(state, fixture().boxMap, *fixture().boxFilter);
}
void BM_MapOverFilter_Bicubic(benchmark::State& state) {
    pairedRun(state, fixture().cubicMap, *fixture().cubicFilter);
}

void oiioRun(benchmark::State& state, OIIO::TextureOpt::InterpMode interp,
             OIIO::TextureOpt::MipMode mip) {
    Fixture& f = fixture();
    OIIO::TextureSystem* ts = f.oiio;
    OIIO::TextureSystem::Perthread* thread = ts->get_perthread_info();
    OIIO::TextureSystem::TextureHandle* handle =
        ts->get_texture_handle(OIIO::ustring(f.tiffFile), thread);
    OIIO::TextureOpt opt;
    opt.interpmode = interp;
    opt.mipmode = mip;
    opt.swrap = opt.twrap = OIIO::TextureOpt::WrapClamp;
    std::size_t i = std::size_t(state.thread_index()) * 977;
    float sum = 0, out[3];
    for (auto _ : state) {
        const PtexFaceCoords& c = f.coords[i++ & (kPoints - 1)];
        ts->texture(handle, thread, opt, c.u, c.v, c.uw1, c.vw1, c.uw2, c.vw2, 3, out);
        sum += out[0];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_OIIO_BilinearTrilinear(benchmark::State& state) {
    oiioRun(state, OIIO::TextureOpt::InterpBilinear, OIIO::TextureOpt::MipModeTrilinear);
}
void BM_OIIO_Bicubic(benchmark::State& state) {
    oiioRun(state, OIIO::TextureOpt::InterpBicubic, OIIO::TextureOpt::MipModeDefault);
}

}  // namespace

int main(int argc, char** argv) {
    Fixture& f = fixture();
    // Every figure reads the same coordinates: take them from the map's own lookup, once its
    // first lookup has loaded the texture and found the mesh.
    LumoContext first = f.hits[0];
    first.threadIndex = 0;
    f.boxMap->EvalColor(first);
    f.cubicMap->EvalColor(first);
    if (const OrigMeshInterface* view = f.boxMap->meshView())
        f.findCoords(*view, 6);
    if (f.coords.size() != f.hits.size()) {
        std::fprintf(stderr, "the map found no mesh for its face coordinates\n");
        return 1;
    }
    int all = f.threads;
    for (auto* b :
         {benchmark::RegisterBenchmark("MapEvalColor/box", BM_MapEvalColor_Box),
          benchmark::RegisterBenchmark("BarePtexFilter/box", BM_BareFilter_Box),
          benchmark::RegisterBenchmark("OIIO/bilinear_trilinear", BM_OIIO_BilinearTrilinear),
          benchmark::RegisterBenchmark("MapEvalColor/bicubic", BM_MapEvalColor_Bicubic),
          benchmark::RegisterBenchmark("BarePtexFilter/bicubic", BM_BareFilter_Bicubic),
          benchmark::RegisterBenchmark("OIIO/bicubic", BM_OIIO_Bicubic)})
        b->Threads(1)->Threads(all)->UseRealTime();
    benchmark::RegisterBenchmark("MapOverBareFilter/box", BM_MapOverFilter_Box);
    benchmark::RegisterBenchmark("MapOverBareFilter/bicubic", BM_MapOverFilter_Bicubic);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
