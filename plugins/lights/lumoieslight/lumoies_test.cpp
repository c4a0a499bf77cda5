// The IES light's host object and render side: its block, its state and colour in render
// units, the profile reload rules, its chunks and scripting functions, its frame with the
// rotation, and light at a point through the white BRDF.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <host/inode.h>
#include <host/interface.h>
#include <host/render_context.h>
#include <host/render_params.h>
#include <host/scene_file.h>
#include <host/tone_operator.h>
#include <host/units.h>

#include <extra_buttons.h>
#include <lumocore/context.h>
#include <lumocore/core.h>
#include <white_brdf.h>

#include "ies_light_desc.h"
#include "lumoies.h"

namespace LumoUtils {
namespace {

constexpr float kPi = 3.1415927f;

// A type C profile of one column, 1000 lm stated, written where the test can read it.
std::string writeProfile(const std::string& name, float lumens, const char* dims = "0 0 0") {
    const std::string path = testing::TempDir() + "/" + name;
    std::ofstream out(path);
    out << "IESNA:LM-63-2002\nTILT=NONE\n1 " << lumens << " 1 3 1 1 2 " << dims
        << "\n1 1 10\n0 90 180\n0\n1000 500 0\n";
    return path;
}

class LumoIESTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GetCOREInterface()->ResetScene();
        SetMasterScale(1.0);
        light = static_cast<LumoIES*>(GetLumoIESDesc()->Create(FALSE));
        node = GetCOREInterface()->CreateObjectNode(light);
    }
    void TearDown() override {
        GetCOREInterface()->ResetScene();
        SetMasterScale(kDefaultMetresPerUnit);
    }
    LumoIES* light = nullptr;
    INode* node = nullptr;
};

TEST_F(LumoIESTest, BlockAndFixedAnswers) {
    IParamBlock2* pb = light->pblock;
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->NumParams(), 27);
    EXPECT_STREQ(pb->GetDesc()->int_name, "LumoIES parameters");
    // Controls 100 on in the table's order, the Exclude button after them.
    EXPECT_EQ(pb->GetParamDef(ies_enabled).ctrl_IDs[0], 100);
    EXPECT_EQ(pb->GetParamDef(ies_file).ctrl_IDs[0], 104);
    EXPECT_EQ(pb->GetParamDef(ies_shadow_bias).ctrl_IDs[0], 113);
    EXPECT_EQ(pb->GetParamDef(ies_use_light_shape).ctrl_IDs[0], 118);
    EXPECT_EQ(pb->GetParamDef(ies_area_speculars).ctrl_IDs[0], 137);
    EXPECT_EQ(ExcludeButton::excludeButtonID, 138);
    EXPECT_FLOAT_EQ(pb->GetFloat(ies_power), 1700);
    EXPECT_EQ(pb->GetInt(ies_shape_subdivs), 8);
    EXPECT_EQ(light->Type(), 2);
    EXPECT_TRUE(light->IsDir());
    EXPECT_EQ(light->GetShadowType(), 0xffff);
    EXPECT_EQ(light->GetRGBColor(0), Color(1, 1, 1));
    EXPECT_EQ(light->GetDecayType(), 2);
    EXPECT_EQ(light->GetInterface(LUMO_LIGHT_LIST_INTERFACE),
              static_cast<BaseInterface*>(static_cast<FPMixinInterface*>(light)));
}

TEST_F(LumoIESTest, LightStateInRenderUnits) {
    IParamBlock2* pb = light->pblock;
    // The light's own state, not its viewport proxy's.
    pb->SetValue(ies_enable_viewport_shading, 0, 0);
    pb->SetValue(ies_color, 0, Color(2, 1, 0));
    LightState ls;
    Interval valid = FOREVER;
    ASSERT_EQ(light->EvalLightState(0, valid, &ls), REF_SUCCEED);
    EXPECT_TRUE(ls.on);
    EXPECT_EQ(ls.color, Color(2, 1, 0));  // divided by its mean, 1
    EXPECT_NEAR(ls.intens, 1700 / 39.47842f * kPi / 1500, 1e-6f);
    // A tone operator's physical unit replaces 1500.
    ToneOperator op(100);
    GetToneOperatorInterface()->SetToneOperator(&op);
    light->EvalLightState(0, valid, &ls);
    EXPECT_NEAR(ls.intens, 1700 / 39.47842f * kPi / 100, 1e-5f);
    GetToneOperatorInterface()->SetToneOperator(nullptr);
    // Black has no mean: the light is black, not NaN.
    pb->SetValue(ies_color, 0, Color(0, 0, 0));
    light->EvalLightState(0, valid, &ls);
    EXPECT_EQ(ls.color, Color(0, 0, 0));
    pb->SetValue(ies_enabled, 0, 0);
    light->EvalLightState(0, valid, &ls);
    EXPECT_FALSE(ls.on);
    EXPECT_EQ(ls.intens, 0);
}

TEST_F(LumoIESTest, TemperatureModeWritesTheShownColour) {
    IParamBlock2* pb = light->pblock;
    pb->SetValue(ies_color_mode, 0, 1);
    const Color c = pb->GetColor(ies_color, 0);
    EXPECT_FLOAT_EQ(c.maxComponent(), 1.0f);
    EXPECT_GT(c.r, 0.7f);
    pb->SetValue(ies_color_temperature, 0, 3000.0f);
    EXPECT_FLOAT_EQ(pb->GetColor(ies_color, 0).r, 1.0f);
    EXPECT_LT(pb->GetColor(ies_color, 0).b, 0.5f);
    pb->SetValue(ies_color_temperature, 0, 0.0f);
    EXPECT_EQ(pb->GetColor(ies_color, 0), Color(0, 0, 0));
}

TEST_F(LumoIESTest, ANewFileSetsThePowerAFailedOneLeavesItUniform) {
    IParamBlock2* pb = light->pblock;
    const std::string path = writeProfile("power.ies", 900);
    pb->SetValue(ies_file, 0, path.c_str());
    EXPECT_FLOAT_EQ(pb->GetFloat(ies_power), 900);
    EXPECT_TRUE(light->profile.hasTable());
    // A scene load reloads without touching the power.
    pb->SetValue(ies_power, 0, 50.0f);
    light->proc(nullptr);
    EXPECT_FLOAT_EQ(pb->GetFloat(ies_power), 50);
    EXPECT_EQ(light->fileBaseName, "power.ies");
    // A missing file: no stale table, no power change.
    pb->SetValue(ies_file, 0, (testing::TempDir() + "/missing.ies").c_str());
    EXPECT_FALSE(light->profile.hasTable());
    EXPECT_EQ(light->profileFailed, 1);
    EXPECT_FLOAT_EQ(pb->GetFloat(ies_power), 50);
    EXPECT_FLOAT_EQ(light->profile.evalCandela({0, 0, -1}, kCandelaSmooth, false), 1.0f);
    std::remove(path.c_str());
}

TEST_F(LumoIESTest, UpdateTakesRotationAndColourInRenderUnits) {
    IParamBlock2* pb = light->pblock;
    pb->SetValue(ies_file, 0, writeProfile("update.ies", 1000).c_str());
    pb->SetValue(ies_power, 0, light->profile.getTotalLumens());  // P = L
    node->SetNodeTM(0, Matrix3::Translation({1, 2, 3}));
    LumoIESObjLightDesc desc(node, light);
    RendContext rc;
    RenderGlobalContext globals;
    ASSERT_EQ(desc.Update(0, rc, &globals, TRUE, TRUE), 1);
    EXPECT_TRUE(desc.enabled);
    EXPECT_NEAR(desc.lightColor.r, kPi / 1500, 1e-7f);
    EXPECT_NEAR(desc.lightColor.b, kPi / 1500, 1e-7f);
    EXPECT_EQ(desc.useLightShape, 0);  // the profile's opening is a point
    // Turned 90 degrees about X: the light's -Z (straight down) now points along world -Y.
    pb->SetValue(ies_rotation_X, 0, 90.0f);
    desc.Update(0, rc, &globals, TRUE, TRUE);
    const Point3 down = desc.lightToWorldR.VectorTransform({0, 0, -1});
    EXPECT_NEAR(down.y, -1, 1e-6f);
    EXPECT_NEAR(std::fabs(down.z), 0, 1e-6f);
    EXPECT_EQ(desc.position(), Point3(1, 2, 3));
    EXPECT_NEAR((Point3(1, 1, 3) * desc.worldToLightR - Point3(0, 0, -1)).Length(), 0, 1e-6f);
    EXPECT_NEAR(desc.candela({0, -1, 0}, kCandelaBilinear), 1000 / kPi, 1e-2f);
    EXPECT_EQ(desc.candela({0, 1, 0}, kCandelaBilinear), 0);
    EXPECT_NEAR(desc.candela({0, 0, 1}, kCandelaBilinear), 500 / kPi, 1e-2f);
    // A node scaled to nothing lights nothing.
    node->SetNodeTM(0, Matrix3::Scale({0, 0, 0}));
    desc.Update(0, rc, &globals, TRUE, TRUE);
    EXPECT_FALSE(desc.enabled);
    EXPECT_EQ(desc.GetInterface(LUMO_RENDER_LIGHT_INTERFACE),
              static_cast<BaseInterface*>(static_cast<LumoRenderLightWithChannels*>(&desc)));
}

TEST_F(LumoIESTest, EmittedPhotonsCarryTwiceTheScaledCandela) {
    IParamBlock2* pb = light->pblock;
    pb->SetValue(ies_file, 0, writeProfile("photon.ies", 1000).c_str());
    LumoIESObjLightDesc desc(node, light);
    RendContext rc;
    desc.Update(0, rc, nullptr, TRUE, TRUE);
    LumoContext ctx;
    ctx.samples = SampleStream::forPixel(3, 4, 0, 99);
    Color sum;
    double expected = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        desc.emitPhoton(ctx, 0.5f);
        const Point3 d(ctx.ray.dir[0], ctx.ray.dir[1], ctx.ray.dir[2]);
        EXPECT_NEAR(d.Length(), 1, 1e-5f);
        expected += desc.lightColor.r * light->profile.evalCandela(d, kCandelaSmooth, false);
        sum += ctx.emittedColor;
    }
    EXPECT_NEAR(sum.r / n, expected / n, 1e-6);
    // Over the sphere the mean candela is the table's flux over 4 pi: the mean photon carries
    // it (the file's stated 1000 lm is not what its table holds).
    const float flux = light->profile.computeTotalLumens(false);
    EXPECT_NEAR(sum.r / n, desc.lightColor.r * flux / (4 * kPi * kPi), 0.05 * sum.r / n);
}

TEST_F(LumoIESTest, ChunksAndScriptFunctions) {
    INode* a = GetCOREInterface()->CreateObjectNode(new LumoIES);
    a->SetName("a");
    FPValue tab;
    tab = FPValue::NodeTab(std::make_shared<INodeTab>());
    tab.n_tab->Append(a);
    FPParams args;
    args.params.push_back(tab);
    FPValue result;
    auto* fp = static_cast<FPMixinInterface*>(light);
    // Function 0 gives no table for an include list.
    EXPECT_EQ(fp->Invoke(3, 0, result, &args), FPS_OK);  // set the include list
    EXPECT_EQ(fp->Invoke(0, 0, result, nullptr), FPS_OK);
    EXPECT_EQ(result.type, kScriptUndefined);
    EXPECT_EQ(fp->Invoke(2, 0, result, nullptr), FPS_OK);
    EXPECT_EQ(result.type, kScriptNodeTable);
    ASSERT_NE(result.n_tab, nullptr);
    EXPECT_EQ((*result.n_tab)[0], a);
    EXPECT_EQ(fp->Invoke(4, 0, result, nullptr), FPS_OK);
    EXPECT_EQ(result.i, 1);
    FPParams zero;
    zero.params.push_back(FPValue::Int(0));
    EXPECT_EQ(fp->Invoke(5, 0, result, &zero), FPS_OK);
    EXPECT_FALSE(light->Include());
    EXPECT_EQ(fp->Invoke(9, 0, result, nullptr), FPS_NO_SUCH_FUNCTION);

    // The list and the version survive a save and a load.
    light->paramVersion = 7;
    ISave save;
    ASSERT_EQ(light->Save(&save), IO_OK);
    LumoIES loaded;
    ILoad load(save.Bytes().data(), save.Bytes().size());
    ASSERT_EQ(loaded.Load(&load), IO_OK);
    EXPECT_EQ(loaded.paramVersion, 7);
    EXPECT_EQ(loaded.exclList.Count(), 1);
    // A file without the version chunk loads as version 0.
    ISave listOnly;
    listOnly.BeginChunk(kLightExclListChunk);
    light->exclList.Save(&listOnly);
    listOnly.EndChunk();
    ILoad load2(listOnly.Bytes().data(), listOnly.Bytes().size());
    ASSERT_EQ(loaded.Load(&load2), IO_OK);
    EXPECT_EQ(loaded.paramVersion, 0);
}

}  // namespace
}  // namespace LumoUtils

namespace LumoUtils {
namespace {

TEST_F(LumoIESTest, RolloutShowsTheFileNameAndOpensTheExclusionDialog) {
    Interface* ip = GetCOREInterface();
    const std::string path = writeProfile("lamp.v2.ies", 800);
    light->pblock->SetValue(ies_file, 0, path.c_str());
    int asked = 0;
    host::setExclusionListDialogHandler([&](ExclList& list, bool shadows) {
        ++asked;
        EXPECT_TRUE(shadows);
        list.Append(node);
        return true;
    });
    light->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
    ASSERT_NE(light->paramMap, nullptr);
    HWND page = light->paramMap->GetHWnd();
    char caption[64] = {};
    GetWindowTextA(GetDlgItem(page, 104), caption, sizeof caption);
    EXPECT_STREQ(caption, "lamp");
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(138, BN_CLICKED), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(light->exclList.Count(), 1);
    // Temperature mode enables the temperature and disables the colour.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 133)));
    light->pblock->SetValue(ies_color_mode, 0, 1);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 133)));
    light->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
    host::setExclusionListDialogHandler(nullptr);
}

}  // namespace
}  // namespace LumoUtils

namespace LumoUtils {
namespace {

// Counts the BRDF's evaluations: one per area sample that reaches it.
class CountingBRDF : public WhiteBRDF {
  public:
    Color eval(const LumoContext& ctx, const Vector& d, Color& light, Color& lightOrig, float p,
               int flags) override {
        ++evals;
        return WhiteBRDF::eval(ctx, d, light, lightOrig, p, flags);
    }
    int evals = 0;
};

TEST_F(LumoIESTest, TheAreaFormTakesSubdivsSquaredSamplesAndNoneOnGIRays) {
    IParamBlock2* pb = light->pblock;
    pb->SetValue(ies_file, 0, writeProfile("panel.ies", 1000, "0.5 0.5 0").c_str());
    pb->SetValue(ies_cast_shadows, 0, 0);
    node->SetNodeTM(0, Matrix3::Translation({0, 0, 2}));
    LumoCore core;
    core.beginFrame();
    core.compileScene();
    LumoIESObjLightDesc desc(node, light);
    RendContext rc;
    desc.Update(0, rc, nullptr, TRUE, TRUE);
    desc.ls.on = TRUE;
    ASSERT_EQ(desc.useLightShape, 1);
    ASSERT_EQ(desc.shapeSubdivs, 8);
    LumoContext ctx;
    ctx.core = &core;
    ctx.shadingNormal = ctx.diffuseNormal = Point3(0, 0, 1);
    CountingBRDF brdf;
    const Color lit = desc.computeDirectLight(ctx, brdf);
    EXPECT_EQ(brdf.evals, 64);
    EXPECT_GT(lit.r, 0);
    ctx.kind = RayKind(3);
    CountingBRDF gi;
    EXPECT_EQ(desc.computeDirectLight(ctx, gi), Color());
    EXPECT_EQ(gi.evals, 0);
    // A surface facing away gets nothing from the point form.
    desc.useLightShape = 0;
    ctx.kind = RayKind::Camera;
    ctx.shadingNormal = Point3(0, 0, -1);
    EXPECT_EQ(desc.computeDirectLight(ctx, brdf), Color());
    // Pooled samplers: one per thread of the render, none for a thread outside it.
    LightSampler* s = desc.newLightSampler(ctx);
    ASSERT_NE(s, nullptr);
    desc.deleteLightSampler(ctx, s);
    ctx.threadIndex = core.getNumThreads();
    EXPECT_EQ(desc.newLightSampler(ctx), nullptr);
}

// Indirect-light rays carry the core's GI flag; an occlusion probe's flag is another bit and
// keeps the specular part.
TEST_F(LumoIESTest, GIRaysLoseSpecularWhenTheSettingsSaySo) {
    LumoCore core;
    core.settings().giLightSpecular = false;
    LumoIESObjLightDesc desc(node, light);
    desc.affectDiffuse = desc.affectSpecular = true;
    LumoContext ctx;
    ctx.core = &core;
    const struct {
        unsigned rayFlags;
        int flags;
    } cases[] = {{0, 3}, {kRayGI, 1}, {kRayOcclusion, 3}, {kRayGI | kRayCamera, 1}};
    for (const auto& c : cases) {
        ctx.rayFlags = c.rayFlags;
        EXPECT_EQ(desc.evalFlags(ctx), c.flags) << "ray flags " << c.rayFlags;
    }
    core.settings().giLightSpecular = true;
    ctx.rayFlags = kRayGI;
    EXPECT_EQ(desc.evalFlags(ctx), 3);
}

// A pooled sampler keeps what its last shading point left in it; the next point must light as
// it would through a sampler never used before.
TEST_F(LumoIESTest, APooledSamplerTakenAgainLightsItsNewShadingPoint) {
    IParamBlock2* pb = light->pblock;
    // Curved enough between its angles that the two lookup modes part.
    const std::string path = testing::TempDir() + "/reused.ies";
    std::ofstream(path) << "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 5 1 1 2 0.5 0.5 0\n1 1 10\n"
                           "0 20 40 90 180\n0\n1000 950 300 100 0\n";
    pb->SetValue(ies_file, 0, path.c_str());
    pb->SetValue(ies_use_light_shape, 0, 2);
    pb->SetValue(ies_cast_shadows, 0, 0);
    node->SetNodeTM(0, Matrix3::Translation({0, 0, 2}));
    LumoCore core;
    core.beginFrame();
    core.compileScene();
    RendContext rc;
    auto lightAt = [&](LumoIESObjLightDesc& desc, double x, unsigned rayFlags,
                       LightSampler** taken) {
        LumoContext ctx;
        ctx.core = &core;
        ctx.shadingNormal = ctx.diffuseNormal = Point3(0, 0, 1);
        ctx.hit.point[0] = x;
        ctx.rayFlags = rayFlags;
        ctx.samples = SampleStream::forPixel(3, 4, 0, 1);
        LightSampler* s = desc.newLightSampler(ctx);
        *taken = s;
        if (!s)
            return Color(-1, -1, -1);
        WhiteBRDF brdf;
        const Color c = s->eval(ctx, brdf, 16);
        desc.deleteLightSampler(ctx, s);
        return c;
    };
    // Points and lookup modes (bilinear, smooth) in turn.
    const struct {
        double x;
        unsigned rayFlags;
    } cases[] = {{0.0, 0x1010}, {1.5, 0x1010}, {1.5, 0}, {0.0, 0}};
    LumoIESObjLightDesc used(node, light);
    used.Update(0, rc, nullptr, TRUE, TRUE);
    used.ls.on = TRUE;
    LightSampler* first = nullptr;
    std::vector<Color> seen;
    for (const auto& c : cases) {
        LumoIESObjLightDesc fresh(node, light);
        fresh.Update(0, rc, nullptr, TRUE, TRUE);
        fresh.ls.on = TRUE;
        LightSampler* s = nullptr;
        const Color expected = lightAt(fresh, c.x, c.rayFlags, &s);
        const Color got = lightAt(used, c.x, c.rayFlags, &s);
        if (!first)
            first = s;
        EXPECT_EQ(s, first) << "the one sampler of the thread's free list";
        EXPECT_GT(expected.r, 0);
        EXPECT_EQ(got, expected) << "x " << c.x << ", ray flags " << c.rayFlags;
        seen.push_back(got);
    }
    EXPECT_LT(seen[1].r, seen[0].r) << "the farther point gets less";
    EXPECT_NE(seen[1], seen[2]) << "the two lookup modes differ here";
    EXPECT_NE(seen[2], seen[3]);
}

TEST_F(LumoIESTest, RenderThreadsTakeSamplersFromPoolsMadeOnceWhoeverAsksFirst) {
    IParamBlock2* pb = light->pblock;
    pb->SetValue(ies_file, 0, writeProfile("pooled.ies", 1000, "0.5 0.5 0").c_str());
    node->SetNodeTM(0, Matrix3::Translation({0, 0, 2}));
    LumoCore core;
    core.frameData().renderThreads = 8;
    core.beginFrame();
    core.compileScene();
    LumoIESObjLightDesc desc(node, light);
    RendContext rc;
    desc.Update(0, rc, nullptr, TRUE, TRUE);
    const int threads = core.getNumThreads();
    ASSERT_EQ(threads, 8);
    std::vector<int> failures(std::size_t(threads), 0);
    std::vector<std::thread> workers;
    // Every thread's first request may be the one that makes the pools.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            LumoContext ctx;
            ctx.core = &core;
            ctx.threadIndex = t;
            ctx.shadingNormal = ctx.diffuseNormal = Point3(0, 0, 1);
            for (int i = 0; i < 2000; ++i) {
                LightSampler* a = desc.newLightSampler(ctx);
                LightSampler* b = desc.newLightSampler(ctx);
                failures[std::size_t(t)] += !a || !b || a == b;
                desc.deleteLightSampler(ctx, b);
                desc.deleteLightSampler(ctx, a);
            }
        });
    for (std::thread& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(failures[std::size_t(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace LumoUtils
