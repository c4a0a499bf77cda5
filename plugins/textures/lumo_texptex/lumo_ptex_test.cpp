/*
 * Drives a LumoPtex map the way a renderer would, on a unit cube in a host scene, and checks its
 * colours, bump, caching, dialog and saving. The fixture builds the scene and copies the cube's
 * triangles; use() then sets a file, runs Update and begins a render, and hitSide() makes the hits
 * to evaluate. RenderEnd closes a render and releases what the lookups loaded. The cache holder is
 * shared by the whole process, so a render left open could disturb another test's user counts.
 */
#include "lumo_ptex.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <host.h>
#include <host/imtl_params.h>
#include <host/stdmat.h>
#include <lumocore/core.h>
#include <lumocore/shade_facets.h>
#include <plugin_entry.h>

#include "ptex_cache_holder.h"
#include "ptex_test_support.h"

namespace LumoUtils {
namespace {

using testing::ScratchFolder;

struct ModuleSetUp {
    ModuleSetUp() { DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr); }
};

// A box whose material's diffuse map is a LumoPtex reading `file`, rendered by `threads`.
class PtexMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A function-local static, so the module's process-attach code runs once, before the first
        // test creates anything, and not again for later fixtures.
        static ModuleSetUp once;
        // Enough for the threaded test, which passes thread indices 0 to 15.
        core.frameData().renderThreads = 16;
        core.progressLog().setSink([](const LogLine&) {});
        host::registerBuiltinClasses();
        host::ClassDirectory::instance().add(GetLumoPtexDesc());
        box = static_cast<Object*>(GetBoxDesc()->Create());
        // A unit cube: each side a unit square.
        for (ParamID id : {box_length, box_width, box_height})
            box->GetParamBlock(0)->SetValue(id, 0, 1.0f);
        node = GetCOREInterface()->CreateObjectNode(box);
        auto* mtl = static_cast<Mtl*>(GetStdMatDesc()->Create());
        map = static_cast<LumoPtex*>(GetLumoPtexDesc()->Create());
        mtl->SetSubTexmap(0, map);
        node->SetMtl(mtl);
        // The conversion makes a separate TriObject. Its mesh is copied into the fixture before
        // the object is deleted, so hitSide() can read triangles for the whole test.
        auto* tri = static_cast<TriObject*>(box->ConvertToType(0, triObjectClassID));
        mesh = tri->GetMesh();
        tri->DeleteThis();
    }
    void TearDown() override { GetCOREInterface()->ResetScene(); }

    // Starts a render on `file`. The map works from the parameters as Update last read them, so a
    // later SetValue needs another Update to count.
    void use(const std::string& file) {
        map->GetParamBlock(0)->SetValue(ptex_filename, 0, file.c_str());
        Interval valid = FOREVER;
        map->Update(0, valid);
        map->RenderBegin(0);
    }
    // Six 32 x 32 faces of one float channel whose value is u, filtered bilinearly.
    void useRamp(const char* name) {
        Ptex::Testing::TestFile file;
        file.type = Ptex::DataType::Float;
        for (int face = 0; face < 6; ++face) {
            Ptex::Testing::TestFace f;
            f.info.ulog2 = f.info.vlog2 = 5;
            // Rows of v with u running fastest. A texel holds u at its centre, so the first is 0.5
            // / 32 = 0.0156 and the last 31.5 / 32 = 0.9844; away from the edges, bilinear
            // filtering then gives back u itself.
            for (int v = 0; v < 32; ++v)
                for (int u = 0; u < 32; ++u)
                    f.texels.push_back((float(u) + 0.5f) / 32.0f);
            file.faces.push_back(f);
        }
        use(Ptex::Testing::writeTemp(name, file.build()));
        // use() has already run Update, so the filter choice needs a second one. It comes before
        // the first lookup, which is when the render's state loads.
        map->GetParamBlock(0)->SetValue(ptex_filter_type, 0, 1);
        Interval valid = FOREVER;
        map->Update(0, valid);
    }
    // A hit in the middle of side `side` (two triangles each), on render thread `thread`.
    LumoContext hitSide(int side, int thread = 0, int triangle = 0) {
        LumoContext ctx;
        ctx.core = &core;
        ctx.threadIndex = thread;
        const Face& f = mesh.faces[std::size_t(2 * side + triangle)];
        HitRecord& h = ctx.hit;
        h.faceIndex = 2 * side + triangle;
        h.faceBase = mesh.verts[f.v[0]];
        h.faceEdge1 = mesh.verts[f.v[1]] - h.faceBase;
        h.faceEdge2 = mesh.verts[f.v[2]] - h.faceBase;
        h.geomNormal = CrossProd(h.faceEdge1, h.faceEdge2).Normalize();
        h.bary = Point3(0.5f, 0, 0.5f);  // the quad's centre, on the shared diagonal
        // The point the barycentrics describe: weights 0.5, 0, 0.5 are the midpoint of corners 0
        // and 2, half of edge 2 away from corner 0.
        Point3 p = h.faceBase + h.faceEdge2 * 0.5f;
        for (int a = 0; a < 3; ++a)
            h.point[a] = ctx.Pref[a] = p[a];
        ctx.hitValid = true;
        // One fixed key for all hits: a second lookup on the same face, thread and map is answered
        // from the cache. A test that wants a fresh value changes the key or sets
        // kContextMovedPoint.
        ctx.shadingKey = 7;
        return ctx;
    }

    ScratchFolder folder;
    LumoCore core;
    Object* box = nullptr;
    INode* node = nullptr;
    LumoPtex* map = nullptr;
    Mesh mesh;
};

// Blue grows with the side's number and is compared as a ratio to green, so a factor common to the
// channels cancels: side 5 expects 0.4 * 5 = 2, blue twice green. The six hits carry the same
// shading key, so a cache that ignored the face would repeat side 0's colour.
TEST_F(PtexMapTest, EachSideShowsItsFaceRampAndBlue) {
    use(Ptex::Testing::writeTemp("box_sides.ptx", testing::boxTexture().build()));
    for (int side = 0; side < 6; ++side) {
        LumoContext ctx = hitSide(side);
        AColor c = map->EvalColor(ctx);
        EXPECT_NEAR(c.r / c.g, 1.0f, 1e-3f) << side;
        EXPECT_NEAR(c.b / c.g, 0.4f * float(side), 1e-3f) << side;
        EXPECT_FLOAT_EQ(c.a, 1.0f);
    }
    EXPECT_EQ(PtexCacheHolder::instance().users(), 1);
    map->RenderEnd(0);
    EXPECT_EQ(PtexCacheHolder::instance().users(), 0);
    EXPECT_FALSE(PtexCacheHolder::instance().hasCache());
}

TEST_F(PtexMapTest, EachThreadCachesAFacesColourPerShadingKey) {
    use(Ptex::Testing::writeTemp("box_cache.ptx", testing::boxTexture().build()));
    LumoContext ctx = hitSide(2);
    AColor first = map->EvalColor(ctx);
    EXPECT_EQ(map->filterCalls(), 1);
    EXPECT_EQ(map->EvalColor(ctx), first);
    EXPECT_EQ(map->filterCalls(), 1) << "same face, same key: cached";
    ctx.shadingKey = 8;
    map->EvalColor(ctx);
    EXPECT_EQ(map->filterCalls(), 2) << "a new shading point filters";
    ctx.flags |= kContextMovedPoint;
    map->EvalColor(ctx);
    map->EvalColor(ctx);
    EXPECT_EQ(map->filterCalls(), 4) << "a moved point always filters";
    ctx.flags = 0;
    // Key 8's entry from before the moved lookups still answers, so the count stays at 4.
    map->EvalColor(ctx);
    EXPECT_EQ(map->filterCalls(), 4) << "and stores nothing";
    LumoContext negative = hitSide(1);
    negative.hit.faceIndex = -1;
    EXPECT_EQ(map->EvalColor(negative), AColor(1, 1, 1, 1)) << "no face: white, no slot";

    // Sixteen threads start at once: the state loads once, each thread filters on its own.
    map->RenderEnd(0);
    // The render that just ended dropped its loaded state, so the threads below meet an unloaded
    // map and race to load it.
    map->RenderBegin(0);
    std::vector<std::thread> threads;
    // Sized before the threads start: each one writes its own element, so no lock is needed and
    // nothing reallocates.
    std::vector<AColor> colors(16);
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            LumoContext c = hitSide(3, t);
            colors[std::size_t(t)] = map->EvalColor(c);
        });
    for (auto& t : threads)
        t.join();
    // The log covers the whole test: one load from the lookups above on thread 0 and one for the
    // sixteen threads together.
    int loads = 0;
    for (const LogLine& l : core.progressLog().lines())
        loads += l.text.find("loaded.") != std::string::npos;
    EXPECT_EQ(loads, 2) << "one load per render";
    for (const AColor& c : colors)
        EXPECT_EQ(c, colors[0]);
    map->RenderEnd(0);
}

TEST_F(PtexMapTest, TheBumpOfARampIsItsSlope) {
    // One channel whose value is u: the bump tilts the normal against u's direction.
    useRamp("ramp.ptx");
    map->RenderBegin(0);
    LumoContext ctx = hitSide(1);  // top, normal +Z, u along +X
    ctx.dPdx = Point3(0.1f, 0, 0);
    ctx.dPdy = Point3(0, 0.1f, 0);
    // The ramp must read back across the footprint first: x = u - 0.5, so u = 0.45 sits at x =
    // -0.05. The hits share face and key, and kContextMovedPoint keeps the later ones from getting
    // the first one's cached colour.
    for (float u : {0.45f, 0.5f, 0.55f}) {
        LumoContext at = hitSide(1);
        at.hit.point[0] = u - 0.5f;
        at.flags = kContextMovedPoint;
        EXPECT_NEAR(map->EvalColor(at).r, u, 1e-3f) << "the ramp at " << u;
    }
    // The value rises by 0.1 over 0.1 units of X, a slope of 1, and doesn't change along Y. The
    // perturbation is the negated slope, hence (-1, 0, 0).
    Point3 n = map->EvalNormalPerturb(ctx);
    EXPECT_NEAR(n.x, -1.0f, 1e-3f);
    EXPECT_NEAR(n.y, 0.0f, 1e-3f);
    EXPECT_NEAR(n.z, 0.0f, 1e-3f);
    EXPECT_EQ(ctx.flags, 0u) << "the flags are restored";
    map->RenderEnd(0);
}

// A shading object that places the hit `shift` further along X in object space.
class ShiftedObject : public RenderShadeable, public ObjectShadeInstance {
  public:
    explicit ShiftedObject(float shift) : shift_(shift) {}
    void shade(LumoContext&) override {}
    int getShadeFlags() override { return 0; }
    PluginInterface* getInterface(int id) override {
        return id == kObjectShadeInstanceID ? static_cast<ObjectShadeInstance*>(this) : nullptr;
    }
    RenderPlugin* getPlugin() override { return this; }
    Point3 getObjectHitPoint(LumoContext&) override { return {}; }
    Point3 renderToObjectVector(LumoContext&, const Point3& v) override { return v; }
    // The inverse of objectToRenderPoint: with a shift of 0.25, render x = 0 becomes object x =
    // 0.25, and back. The vector methods change nothing, since a translation doesn't affect
    // directions.
    Point3 renderToObjectPoint(LumoContext&, const Point3& p) override {
        return p + Point3(shift_, 0, 0);
    }
    Point3 objectToRenderVector(LumoContext&, const Point3& v) override { return v; }
    Point3 objectToRenderPoint(LumoContext&, const Point3& p) override {
        return p - Point3(shift_, 0, 0);
    }
    Point3 getVelocity(LumoContext&) override { return {}; }
    DoublePoint3 getHitPoint(LumoContext&) override { return {}; }

  private:
    float shift_;
};

TEST_F(PtexMapTest, EachHitIsPlacedByItsOwnShadingObject) {
    // A thread keeps its last shading object's facets: hits of two objects in turn, and the
    // same objects again in a later render, must each be placed by their own.
    useRamp("ramp_objects.ptx");
    // Declared outside the render loop so both renders see the same two addresses, which makes
    // leftovers of the first render look current in the second.
    ShiftedObject none(0.0f), quarter(0.25f);
    std::uint32_t key = 100;
    for (int render = 0; render < 2; ++render) {
        map->RenderBegin(0);
        for (ShiftedObject* object : {&none, &quarter, &quarter, &none, &quarter}) {
            LumoContext ctx = hitSide(1);  // top, u along +X, the centre at u = 0.5
            ctx.shadeable = object;
            // The hits are all on one face, so without a new key the cache would return the first
            // object's colour.
            ctx.shadingKey = ++key;
            float expected = object == &quarter ? 0.75f : 0.5f;
            EXPECT_NEAR(map->EvalColor(ctx).r, expected, 1e-3f) << "render " << render;
        }
        map->RenderEnd(0);
    }
}

// Covers a path that doesn't exist, a file with the wrong content and a list whose one entry
// doesn't exist. A warning has to name the file that was set: for the list that is broken.ifl, not
// gone.ptx.
TEST_F(PtexMapTest, AFileThatCannotBeReadWarnsOnceAndGivesWhite) {
    for (std::string file : {folder.path("missing.ptx"), folder.write("bad.ptx", "not a ptex"),
                             folder.write("broken.ifl", "gone.ptx\n")}) {
        SCOPED_TRACE(file);
        core.progressLog().clear();
        use(file);
        // Two different sides, so the second white can't be the first one's cache entry.
        LumoContext a = hitSide(0), b = hitSide(4);
        EXPECT_EQ(map->EvalColor(a), AColor(1, 1, 1, 1));
        EXPECT_EQ(map->EvalColor(b), AColor(1, 1, 1, 1));
        int warnings = 0;
        for (const LogLine& l : core.progressLog().lines())
            warnings +=
                l.level == LogLevel::Warning &&
                l.text.find(std::filesystem::path(file).filename().string()) != std::string::npos;
        EXPECT_GE(warnings, 1);
        map->RenderEnd(0);
    }
    LumoContext other;
    EXPECT_EQ(map->EvalColor(other), AColor(0, 0, 0, 0)) << "not the renderer's context";
}

// Two maps share the cache. The second ends its render and is then deleted; if the deletion
// counted it down again, users would fall to 0 and the cache would go while the first map still
// needs it.
TEST_F(PtexMapTest, TheSharedCacheOutlivesAMapThatEndsTwice) {
    use(Ptex::Testing::writeTemp("box_users.ptx", testing::boxTexture().build()));
    auto* second = static_cast<LumoPtex*>(GetLumoPtexDesc()->Create());
    second->GetParamBlock(0)->SetValue(ptex_filename, 0, map->resolvedName().c_str());
    Interval valid = FOREVER;
    second->Update(0, valid);
    second->RenderBegin(0);
    LumoContext a = hitSide(0), b = hitSide(0);
    map->EvalColor(a);
    second->EvalColor(b);
    EXPECT_EQ(PtexCacheHolder::instance().users(), 2);
    second->RenderEnd(0);
    second->DeleteThis();  // counted down at RenderEnd already
    EXPECT_EQ(PtexCacheHolder::instance().users(), 1);
    EXPECT_TRUE(PtexCacheHolder::instance().hasCache());
    // A side and key the first map hasn't looked up, so the colour has to come through the texture
    // and not from a stored entry.
    LumoContext c = hitSide(5);
    c.shadingKey = 99;
    EXPECT_NEAR(map->EvalColor(c).b, 1.0f, 1e-3f) << "the first map still reads";
    map->RenderEnd(0);
    EXPECT_EQ(PtexCacheHolder::instance().users(), 0);
}

// Values differ from the starting ones, such as filter type 4 where the map's member starts at 2,
// and the colour channels get different numbers, so a lost or swapped parameter shows up.
TEST_F(PtexMapTest, AllParametersRoundTripThroughTheSceneFile) {
    IParamBlock2 *g = map->GetParamBlock(0), *t = map->GetParamBlock(1), *m = map->GetParamBlock(2);
    g->SetValue(ptex_filename, 0, "ptex/box.ptx");
    g->SetValue(ptex_cache_size, 0, 20);
    g->SetValue(ptex_filter_type, 0, 4);
    g->SetValue(ptex_filter_width, 0, 2.5f);
    g->SetValue(ptex_filter_blur, 0, 0.25f);
    g->SetValue(ptex_filter_sharpness, 0, 0.5f);
    g->SetValue(ptex_lerp, 0, 0);
    g->SetValue(ptex_reverse_vertex_order, 0, 1);
    g->SetValue(ptex_auto_color_channels, 0, 0);
    g->SetValue(ptex_red_channel, 0, 3);
    g->SetValue(ptex_green_channel, 0, 2);
    g->SetValue(ptex_blue_channel, 0, 1);
    g->SetValue(ptex_alpha_type, 0, 2);
    g->SetValue(ptex_auto_alpha_channel, 0, 0);
    g->SetValue(ptex_alpha_channel, 0, 4);
    t->SetValue(ptex_start_frame, 0, 320);
    t->SetValue(ptex_end_condition, 0, 1);
    t->SetValue(ptex_playback_rate, 0, 2.0f);
    m->SetValue(ptex_gamma_type, 0, 1);
    m->SetValue(ptex_color_space, 0, 2);
    m->SetValue(ptex_gamma_value, 0, 1.8f);
    const std::string nodeName = node->GetName();
    std::vector<std::uint8_t> saved = host::SaveScene(GetCOREInterface());
    // Empties the scene so that the lookup by name can only find the loaded node.
    GetCOREInterface()->ResetScene();
    std::string error;
    ASSERT_TRUE(host::LoadScene(GetCOREInterface(), saved.data(), saved.size(), error)) << error;
    INode* loaded = GetCOREInterface()->GetINodeByName(nodeName.c_str());
    ASSERT_NE(loaded, nullptr);
    auto* back = dynamic_cast<LumoPtex*>(loaded->GetMtl()->GetSubTexmap(0));
    ASSERT_NE(back, nullptr);
    g = back->GetParamBlock(0), t = back->GetParamBlock(1), m = back->GetParamBlock(2);
    EXPECT_STREQ(g->GetStr(ptex_filename), "ptex/box.ptx");
    EXPECT_EQ(g->GetInt(ptex_cache_size), 20);
    EXPECT_EQ(g->GetInt(ptex_filter_type), 4);
    EXPECT_FLOAT_EQ(g->GetFloat(ptex_filter_width), 2.5f);
    EXPECT_FLOAT_EQ(g->GetFloat(ptex_filter_blur), 0.25f);
    EXPECT_FLOAT_EQ(g->GetFloat(ptex_filter_sharpness), 0.5f);
    EXPECT_EQ(g->GetInt(ptex_lerp), 0);
    EXPECT_EQ(g->GetInt(ptex_reverse_vertex_order), 1);
    EXPECT_EQ(g->GetInt(ptex_auto_color_channels), 0);
    EXPECT_EQ(g->GetInt(ptex_red_channel), 3);
    EXPECT_EQ(g->GetInt(ptex_green_channel), 2);
    EXPECT_EQ(g->GetInt(ptex_blue_channel), 1);
    EXPECT_EQ(g->GetInt(ptex_alpha_type), 2);
    EXPECT_EQ(g->GetInt(ptex_auto_alpha_channel), 0);
    EXPECT_EQ(g->GetInt(ptex_alpha_channel), 4);
    EXPECT_EQ(t->GetInt(ptex_start_frame), 320);
    EXPECT_EQ(t->GetInt(ptex_end_condition), 1);
    EXPECT_FLOAT_EQ(t->GetFloat(ptex_playback_rate), 2.0f);
    EXPECT_EQ(m->GetInt(ptex_gamma_type), 1);
    EXPECT_EQ(m->GetInt(ptex_color_space), 2);
    EXPECT_FLOAT_EQ(m->GetFloat(ptex_gamma_value), 1.8f);
    EXPECT_EQ(back->SubAnimName(1), "Time");
    EXPECT_EQ(back->SubAnimName(2), "Gamma correction");
}

TEST_F(PtexMapTest, ThreeRolloutsWithTheirControlIdsAndEnableRules) {
    IMtlParams editor;
    auto* dlg = static_cast<SkelTexMultiParamDlg*>(map->CreateParamDlg(nullptr, &editor));
    ASSERT_EQ(dlg->numMaps(), 3);
    // First and last control id of each rollout. Together with the count they prove the ids have
    // no gaps: 100 to 122 must be 122 - 100 + 1 = 23 different ids.
    const std::pair<int, int> expected[3] = {{100, 122}, {123, 127}, {128, 131}};
    for (int m = 0; m < 3; ++m) {
        ASSERT_NE(dlg->paramMap(m), nullptr);
        std::set<int> ids;
        for (HWND c : win::children(dlg->paramMap(m)->GetHWnd()))
            if (GetDlgCtrlID(c) >= 0)
                ids.insert(GetDlgCtrlID(c));
        EXPECT_EQ(*ids.begin(), expected[m].first) << m;
        EXPECT_EQ(*ids.rbegin(), expected[m].second) << m;
        EXPECT_EQ(int(ids.size()), expected[m].second - expected[m].first + 1) << m;
    }
    EXPECT_EQ(editor.RollupPages()[0].title, "LumoPtex plugin");
    EXPECT_EQ(editor.RollupPages()[2].title, "Gamma correction");
    IParamBlock2* general = map->GetParamBlock(0);
    HWND page = dlg->paramMap(0)->GetHWnd();
    // Finds a parameter's control by the first control id in its definition, on the first page, so
    // it serves the general block alone.
    auto enabled = [&](ParamID id) {
        return IsWindowEnabled(GetDlgItem(page, general->GetParamDef(id).ctrl_IDs[0])) != FALSE;
    };
    EXPECT_FALSE(enabled(ptex_red_channel)) << "auto channels on";
    EXPECT_FALSE(enabled(ptex_filter_sharpness)) << "box filter";
    // Nothing here refreshes the page: a parameter set from code has to update the open controls
    // by itself.
    general->SetValue(ptex_filter_type, 0, 4);
    EXPECT_TRUE(enabled(ptex_filter_sharpness)) << "bicubic";
    general->SetValue(ptex_auto_color_channels, 0, 0);
    EXPECT_TRUE(enabled(ptex_red_channel));
    general->SetValue(ptex_filter_type, 0, 0);
    EXPECT_FALSE(enabled(ptex_filter_width)) << "no filtering";
    // The filter list shows the eight filter names; a pick sets the parameter.
    HWND list = GetDlgItem(page, general->GetParamDef(ptex_filter_type).ctrl_IDs[0]);
    ASSERT_EQ(win::controlItems(list).size(), 8u);
    EXPECT_EQ(win::controlItems(list)[6], "Catmull-Rom");
    win::select(list, 6);
    EXPECT_EQ(general->GetInt(ptex_filter_type), 6);
    dlg->DeleteThis();
}

TEST_F(PtexMapTest, TheFileIsDeclaredToTheHostsAssetTracking) {
    // Plain records and accessor declarations are kept apart, so the test can require that the
    // file arrives exactly once through an accessor, with the path as it was set.
    struct Declared : IEnumAuxAssetsCallback {
        void RecordAsset(const MaxSDK::AssetManagement::AssetUser& a) override {
            recorded.push_back(a.GetFileName());
        }
        void DeclareAsset(MaxSDK::AssetManagement::IAssetAccessor& a) override {
            declared.push_back(a.GetAsset().GetFileName());
        }
        std::vector<MSTR> recorded, declared;
    } assets;
    map->GetParamBlock(0)->SetValue(ptex_filename, 0, "ptex/box.ptx");
    GetCOREInterface()->EnumAuxFiles(assets, FILE_ENUM_ACCESSOR_INTERFACE);
    EXPECT_EQ(assets.declared, (std::vector<MSTR>{"ptex/box.ptx"}));
}

// The example scene's textures are this writer's output, byte for byte. Run with
// LUMO_WRITE_SCENE_FILES=1 to write them again after a change of the writer or the textures.
TEST(PtexSceneFiles, AreTheTestWritersBoxTextures) {
    const std::pair<const char*, Ptex::Testing::TestFile> files[] = {
        {"box.ptx", testing::boxTexture()}, {"box_later.ptx", testing::boxTextureLater()}};
    for (const auto& [name, file] : files) {
        std::filesystem::path path = std::filesystem::path(LUMO_SOURCE_ROOT) / "scenes/ptex" / name;
        std::vector<std::uint8_t> bytes = file.build();
        // Being set is enough, even to 0. The stream is a temporary, so it is flushed and closed
        // at the end of the statement, before the file is read back.
        if (std::getenv("LUMO_WRITE_SCENE_FILES"))
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ifstream in(path, std::ios::binary);
        // A file that can't be opened gives an empty vector and so a failed comparison. The extra
        // parentheses keep the line from being parsed as a function declaration.
        std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(stored, bytes) << path;
    }
}

}  // namespace
}  // namespace LumoUtils
