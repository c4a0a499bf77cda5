// The Fast SSS render side against the renderer core: the layer colours and plain mode of
// newBSDF, the "Naive" thickness ray and disc samples, and the "Fast" lookups, back-scatter
// estimate, map settings and forward-trace results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fastsss_shading.h"
#include "lumocore/core.h"

namespace LumoUtils {
namespace {

// A square in the plane z = z0 facing +z (or -z when flipped).
TriangleMesh square(float z0, float half, bool down = false) {
    TriangleMesh m;
    m.vertices = {{-half, -half, z0}, {half, -half, z0}, {half, half, z0}, {-half, half, z0}};
    if (down)
        m.faces = {{0, 2, 1}, {0, 3, 2}};
    else
        m.faces = {{0, 1, 2}, {0, 2, 3}};
    return m;
}

// White light from every direction the BRDF is asked about, counted.
class WhiteLight : public DirectLightSource {
  public:
    Color directLight(LumoContext& ctx, BRDFSampler&) override {
        ++calls;
        return ctx.hasHit() ? Color(1, 1, 1) : Color();
    }
    int calls = 0;
};

struct Fixture {
    explicit Fixture(std::vector<TriangleMesh> meshes, int algorithm = kFastSSSFast) {
        core.frameData().renderThreads = 1;
        core.beginFrame();
        for (auto& m : meshes)
            core.addTriangleMesh(m);
        core.compileScene();
        core.setDirectLightSource(&light);
        params.algorithm = algorithm;
        shading.params = &params;
    }
    ~Fixture() {
        shading.renderEnd();
        core.deleteIrradianceMaps();
    }
    // The root context with the hit of a ray from (0, 0, 10) down -z.
    LumoContext& hitFromAbove() {
        LumoContext& root = core.rootContext(0);
        double o[3] = {0, 0, 10};
        float d[3] = {0, 0, -1};
        root.setRay(o, d, 0, 1e18);
        HitRecord hit;
        EXPECT_TRUE(core.intersectScene(root, hit));
        root.takeHit(1, hit);
        return root;
    }
    LumoCore core;
    WhiteLight light;
    FastSSSParams params;
    FastSSSShading shading;
};

TEST(FastSSSBSDF, LayerColoursMaskEachOtherAfterTheColourMultiplier) {
    Fixture f({square(0, 5)});
    f.shading.renderBegin(&f.core);
    LumoContext& ctx = f.hitFromAbove();
    struct Case {
        Color S, D, B;
        float multiplier;
        Color wantS, wantD, wantB;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}, 2, {0.25f, 0.25f, 0.25f}, {}, {}},
        {{0.25f, 0.25f, 0.25f},
         {0.5f, 0.5f, 0.5f},
         {0.5f, 0.5f, 0.5f},
         1,
         {0.25f, 0.25f, 0.25f},
         {0.375f, 0.375f, 0.375f},
         {0.1875f, 0.1875f, 0.1875f}},
        {{1, 1, 1}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, 1, {1, 1, 1}, {}, {}},
        // A negative colour counts as black instead of a NaN power.
        {{-1, 0.5f, 0}, {0, 0, 0}, {0, 0, 0}, 0.5f, {0, 0.70710677f, 0}, {}, {}},
    };
    for (const Case& c : cases) {
        f.params.shallowColor = c.S;
        f.params.deepColor = c.D;
        f.params.backColor = c.B;
        f.params.colorMultiplier = c.multiplier;
        auto* b = static_cast<FastSSSBSDF*>(f.shading.newBSDF(ctx));
        ASSERT_NE(b, nullptr);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(b->shallowLayerColor[k], c.wantS[k]);
            EXPECT_FLOAT_EQ(b->deepLayerColor[k], c.wantD[k]);
            EXPECT_FLOAT_EQ(b->backLayerColor[k], c.wantB[k]);
            EXPECT_FLOAT_EQ(b->color[k], c.wantS[k] + c.wantD[k]);
        }
        EXPECT_EQ(b->getBRDF(BSDF_BACK), nullptr);
        EXPECT_EQ(b->getBRDF(BSDF_FRONT), b);
        f.shading.deleteBSDF(ctx, b);
    }
    EXPECT_EQ(f.shading.pools()->inUse(0), 0);
}

TEST(FastSSSBSDF, PlainModeOutsideFirstCameraHitsOrWhenTheSwitchAsks) {
    Fixture f({square(0, 5)});
    f.shading.renderBegin(&f.core);
    LumoContext& ctx = f.hitFromAbove();
    struct Case {
        unsigned flags;
        int diffuseLevel, plainSwitch, plain;
    } cases[] = {
        {kRayCamera, 0, 0, 0},           {kRayCamera | 0x10, 0, 0, 1},
        {kRayCamera | 0x20, 0, 0, 1},    {kRayCamera | 0x1000, 0, 0, 1},
        {kRayCamera | 0x40000, 0, 0, 1}, {0, 0, 0, 1},
        {kRayCamera, 1, 0, 1},           {kRayCamera, -1, 0, 0},
        {kRayCamera, 0, 1, 1},           {kRayCamera | 0x8, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ctx.rayFlags = c.flags;
        ctx.diffuseLevel = c.diffuseLevel;
        f.core.settings().plainShading = c.plainSwitch;
        auto* b = static_cast<FastSSSBSDF*>(f.shading.newBSDF(ctx));
        EXPECT_EQ(b->plainMode, c.plain) << std::hex << c.flags << " level " << c.diffuseLevel;
        // Plain mode lights like a diffuse BRDF; otherwise the light loop adds nothing.
        Color light(1, 1, 1), orig(1, 1, 1);
        Color e = b->eval(ctx, Point3(0, 0, 1), light, orig, 1, kBrdfEvalDiffuse);
        EXPECT_EQ(e.r > 0, c.plain == 1);
        EXPECT_EQ(light.r, c.plain ? 0.0f : 1.0f) << "left as it is outside plain mode";
        f.shading.deleteBSDF(ctx, b);
    }
}

TEST(FastSSSBSDF, NoPoolsNoBSDF) {
    FastSSSParams params;
    FastSSSShading shading;
    shading.params = &params;
    LumoContext ctx;
    EXPECT_EQ(shading.newBSDF(ctx), nullptr);
    shading.deleteBSDF(ctx, nullptr);
}

TEST(FastSSSNaive, ThicknessRayPlacesTheDeepPoint) {
    // A slab 4 thick: the thickness ray from the top hits the bottom at 4.
    Fixture f({square(0, 50), square(-4, 50, true)}, kFastSSSNaive);
    f.params.deepRadius = 10;
    f.params.traceDepth = 1;
    f.params.subdivs = 3;
    f.shading.renderBegin(&f.core);
    LumoContext& ctx = f.hitFromAbove();
    FastSSSSampler s;
    EXPECT_EQ(f.shading.setUpNaiveSampler(ctx, s), 9);
    EXPECT_NEAR(s.deepPoint.z, -2, 1e-4f) << "half the thickness, under the deep radius";
    EXPECT_NE(s.skipped, kNoSkipId);
    EXPECT_NEAR(DotProd(s.U, ctx.shadingNormal), 0, 1e-6f);
    EXPECT_NEAR(DotProd(s.V, s.U), 0, 1e-6f);
    EXPECT_NEAR(s.U.Length(), 1, 1e-6f);

    // Without a hit within 2 x deep radius x trace depth the deep point sits at that product.
    f.params.traceDepth = 0.1f;
    FastSSSSampler shallow;
    f.shading.setUpNaiveSampler(ctx, shallow);
    EXPECT_NEAR(shallow.deepPoint.z, -1, 1e-4f);
    EXPECT_EQ(shallow.skipped, kNoSkipId);

    // One sample for prepass contexts and for flag 0x20; the count is capped, not wrapped.
    ctx.rayFlags |= 0x20;
    EXPECT_EQ(f.shading.setUpNaiveSampler(ctx, s), 1);
    ctx.rayFlags &= ~0x20u;
    f.params.subdivs = 1000000;
    long long many = f.shading.setUpNaiveSampler(ctx, s);
    EXPECT_GT(many, 1);
    EXPECT_LE(many, 1ll << 24);
}

TEST(FastSSSNaive, DiscSamplesByLayerShareAndBias) {
    struct Case {
        float u, p, bias;
        bool shallow;
        float radius, weight;
    } cases[] = {
        {0.8f, 0.6f, 1, true, 3.535534f, 2.5f},
        {0.8f, 0.6f, 2, true, 1.25f, 2.5f},
        {0.15f, 0.6f, 1, false, 7.5f, 1 / 0.6f},
        {0.6f, 0.6f, 3, true, 0, 2.5f},  // r = 0: the centre, whatever the bias
        {0.3f, 0, 1, true, 5 * 0.5477226f, 1},
    };
    for (const Case& c : cases) {
        FastSSSDiscSample d = fastSSSDiscSample(c.u, c.p, 5, 10, c.bias);
        EXPECT_EQ(d.shallow, c.shallow) << c.u;
        EXPECT_NEAR(d.radius, c.radius, 1e-5f) << c.u;
        EXPECT_NEAR(d.weight, c.weight, 1e-5f) << c.u;
    }
}

TEST(FastSSSNaive, NothingScattersFromBlackLayersOrWithoutADeepRadius) {
    for (int which = 0; which < 3; ++which) {
        Fixture f({square(0, 50), square(-4, 50, true)}, kFastSSSNaive);
        f.params.subdivs = 2;
        if (which == 0)
            f.params.shallowColor = f.params.deepColor = Color();
        else if (which == 1)
            f.params.deepRadius = 0;
        else
            f.params.shallowRadius = 0;
        f.shading.renderBegin(&f.core);
        LumoContext& ctx = f.hitFromAbove();
        Color c = f.shading.naiveShade(ctx);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(std::isfinite(c[k])) << which;
        if (which < 2) {
            EXPECT_EQ(c.r, 0.0f) << which;
        }
    }
}

TEST(FastSSSNaive, OnlyExitsSeenFromInsideAreLit) {
    // The slab's top is where the sample rays leave: lit, so the colour is not black.
    Fixture f({square(0, 50), square(-4, 50, true)}, kFastSSSNaive);
    f.params.subdivs = 2;
    f.shading.renderBegin(&f.core);
    EXPECT_GT(f.shading.naiveShade(f.hitFromAbove()).r, 0.1f);

    // Every sample of a point on a surface that faces away from its own inside: the rays from
    // under it meet it from outside, and are black; so is a ray that meets nothing.
    for (bool down : {false, true}) {
        Fixture g({square(0, 100, down)}, kFastSSSNaive);
        g.shading.renderBegin(&g.core);
        LumoContext& top = g.hitFromAbove();
        FastSSSSampler s;
        g.shading.setUpNaiveSampler(top, s);
        LumoContext* h = top.spawnSecondary();
        ASSERT_NE(h, nullptr);
        int lit = 0;
        for (float u : {0.05f, 0.3f, 0.6f, 0.9f}) {
            Color result(9, 9, 9);
            float w = 0;
            s.sampleColor(result, top, *h, u, w);
            lit += result.r > 0;
        }
        EXPECT_EQ(lit, down ? 0 : 4) << (down ? "facing down" : "facing up");
        top.releaseSecondary(h);
    }
}

TEST(FastSSSFast, MapSettingsRecord) {
    unsigned char r[kIrradianceSettingsSize];
    std::memset(r, 0xab, sizeof r);
    fastSSSMapSettings(r, 64, -2);
    auto f = [&](int at) {
        float v;
        std::memcpy(&v, r + at, 4);
        return v;
    };
    auto i = [&](int at) {
        int v;
        std::memcpy(&v, r + at, 4);
        return v;
    };
    EXPECT_EQ(f(0), 1.0f);
    EXPECT_EQ(f(4), 1.0f);
    EXPECT_EQ(i(8), 0);
    EXPECT_EQ(f(12), 0.8f);
    EXPECT_EQ(i(20), 64);
    EXPECT_EQ(i(24), 1);
    EXPECT_EQ(i(28), 1);
    EXPECT_EQ(i(36), 4);
    EXPECT_EQ(i(48), 1);
    EXPECT_EQ(i(52), -2);
    EXPECT_EQ(i(56), -2);
    EXPECT_EQ(i(60), 0);
    EXPECT_EQ(i(84), 1);
    EXPECT_EQ(f(92), 1.0f);
    EXPECT_EQ(f(104), 1.0f);
    EXPECT_EQ(f(108), 0.0f);
    EXPECT_EQ(f(120), 1.0f);
    EXPECT_EQ(f(136), 1.0f);
    EXPECT_EQ(i(168), 0);

    // The maps are made with it and computed by the prepass.
    Fixture fx({square(0, 5)});
    fx.shading.mapSettings = [](int& rate, int& interpolation) {
        rate = -2;
        interpolation = 7;
    };
    fx.shading.renderBegin(&fx.core);
    fx.core.newIrradianceMaps();
    IrradianceMap* m = fx.core.irradianceMapAt(fx.shading.front.ownerIndex);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->wantsPrepass());
    EXPECT_EQ(m->minRate(), -2);
    EXPECT_EQ(m->interpolationSamples(), 7);
    EXPECT_NE(fx.core.irradianceMapAt(fx.shading.back.ownerIndex), nullptr);
}

TEST(FastSSSFast, BackScatterFadesWithTheThicknessCrossed) {
    // A slab 2 thick: the far side is 2 past the hit.
    Fixture f({square(0, 50), square(-2, 50, true)});
    LumoContext& ctx = f.hitFromAbove();
    const Color colour(1, 0, 0);
    struct Case {
        float depth, want;
    } cases[] = {{4, 0.5f}, {8, 0.75f}, {2, 0}, {0, 0}};
    for (const Case& c : cases) {
        Color e = backScatterEstimate(ctx, c.depth, colour, 0.25f, 0);
        EXPECT_NEAR(e.r, c.want, 1e-4f) << c.depth;
        EXPECT_NEAR(e.g, c.want, 1e-4f) << "the light is white; the colour weights it in eval";
    }
}

// Fills a map with one sample at p of value v through a prepass lookup.
void storeSample(LumoCore& core, int owner, const Point3& p, const Color& v) {
    IrradianceMap* m = core.irradianceMapAt(owner);
    m->setRecording(true);
    struct Fixed : IrradianceSampler {
        Color v;
        void sample(Color& r, int, int, IrradianceSample* rec) override {
            r = v;
            if (rec)
                encodeIrradiance(v, *rec);
        }
    } s;
    s.v = v;
    LumoContext& ctx = core.rootContext(0);
    ctx.hit.point[0] = p.x;
    ctx.hit.point[1] = p.y;
    ctx.hit.point[2] = p.z;
    m->irradiance(ctx, s);
    m->finish(kIrradianceFinishAll);
}

TEST(FastSSSFast, LookupsUseTheShallowDeepAndBackRadii) {
    // S 0.5 and D' 0.5: each front lookup adds its layer's half of what it finds. The front
    // map's sample (8) lies 4 from the point, the back map's (2) 1 from it. Where a radius
    // finds nothing the sampler answers: the white light for the front map, nothing for the
    // back map (backscatter depth 0).
    struct Case {
        const char* what;
        float shallowRadius, deepRadius, backRadius;
        bool inside;
        float want;
    } cases[] = {
        {"shallow finds nothing", 2, 5, 2, false, 0.5f + 4 + 2},
        {"all front, no back", 5, 5, 0.5f, false, 4 + 4},
        {"from inside: no shallow lookup", 5, 5, 0.5f, true, 4},
        {"deep finds nothing", 5, 3, 2, false, 4 + 0.5f + 2},
    };
    for (const Case& c : cases) {
        Fixture f({square(0, 50)});
        f.params.shallowColor = Color(0.5f, 0.5f, 0.5f);
        f.params.deepColor = Color(1, 1, 1);
        f.params.shallowRadius = c.shallowRadius;
        f.params.deepRadius = c.deepRadius;
        f.params.backRadius = c.backRadius;
        f.shading.renderBegin(&f.core);
        f.core.newIrradianceMaps();
        storeSample(f.core, f.shading.front.ownerIndex, Point3(4, 0, 0), Color(8, 8, 8));
        storeSample(f.core, f.shading.back.ownerIndex, Point3(0, 1, 0), Color(2, 2, 2));
        LumoContext& ctx = f.hitFromAbove();
        ctx.rayFlags = kRayCamera;
        ctx.diffuseLevel = 1;  // not first-level: no diffuse term
        auto* b = static_cast<FastSSSBSDF*>(f.shading.newBSDF(ctx));
        b->backLayerColor = Color(1, 0, 0);
        b->plainMode = 0;
        ctx.hitInside = c.inside;
        Color A = b->fastShade(ctx, 0);
        EXPECT_NEAR(A.r, c.want, 1e-4f) << c.what;
        EXPECT_NEAR(A.b, c.want, 1e-4f) << c.what;
        f.shading.deleteBSDF(ctx, b);
    }
}

TEST(FastSSSFast, FirstLevelPointsWithoutMapsAddDiffuseAndBackScatter) {
    // Plain mode (or no front map): the diffuse term and the back-scatter estimate only.
    for (float depth : {0.0f, 4.0f}) {
        Fixture f({square(0, 50), square(-2, 50, true)});
        f.params.backColor = Color(1, 1, 1);
        f.params.shallowColor = Color(0.25f, 0.25f, 0.25f);
        f.params.deepColor = Color(0, 0, 0);
        f.params.backscatterDepth = depth;
        f.core.settings().background = Color(1, 1, 1);
        f.shading.renderBegin(&f.core);  // maps registered, never made: none
        LumoContext& ctx = f.hitFromAbove();
        ctx.rayFlags = kRayCamera;
        auto* b = static_cast<FastSSSBSDF*>(f.shading.newBSDF(ctx));
        Color A = b->fastShade(ctx, 1);
        // Diffuse: the background through S + D' (0.25); back-scatter: B' = 0.75 lit white
        // through the slab, halved.
        EXPECT_NEAR(A.r, depth > 0 ? 0.25f + 0.5f : 0.25f, 1e-4f) << depth;
        f.shading.deleteBSDF(ctx, b);
    }
}

TEST(FastSSSFast, ForwardTraceWritesEveryListedChannelUnlessTheRayIsFaint) {
    Fixture f({square(0, 50)}, kFastSSSNaive);
    f.params.subdivs = 1;
    f.shading.renderBegin(&f.core);
    f.shading.addRenderChannel(1);
    f.shading.addRenderChannel(3);
    LumoContext& ctx = f.hitFromAbove();
    ChannelWriter& w = f.core.channelWriter(0);
    w.resize(4);
    ctx.channelWriter = &w;
    for (float weight : {1.0f, 5e-7f}) {
        w.beginSample();
        ctx.rayWeight = Color(weight, weight, weight);
        auto* b = static_cast<FastSSSBSDF*>(f.shading.newBSDF(ctx));
        b->traceForward(ctx, 1);
        EXPECT_EQ(ctx.resultAlpha.r, 1.0f);
        EXPECT_EQ(ctx.resultTransparency.r, 0.0f);
        EXPECT_EQ(w.written(1), weight > 1e-6f);
        EXPECT_EQ(w.written(3), weight > 1e-6f);
        EXPECT_FALSE(w.written(0));
        EXPECT_FALSE(w.written(2));
        if (weight > 1e-6f) {
            EXPECT_EQ(w.value(3)[0], ctx.resultColor.r);
        } else {
            EXPECT_EQ(ctx.resultColor.r, 0.0f);
        }
        f.shading.deleteBSDF(ctx, b);
    }
}

TEST(FastSSSFast, BlackLayersAndFaintRaysGiveBlack) {
    Fixture f({square(0, 50)});
    f.params.shallowColor = f.params.deepColor = Color();
    f.shading.renderBegin(&f.core);
    f.core.newIrradianceMaps();
    LumoContext& ctx = f.hitFromAbove();
    ctx.channelWriter = &f.core.channelWriter(0);
    auto* b = static_cast<FastSSSBSDF*>(f.shading.newBSDF(ctx));
    ctx.resultColor = Color(7, 7, 7);
    EXPECT_EQ(b->fastShade(ctx, 1).r, 0.0f);
    EXPECT_EQ(ctx.resultColor.r, 7.0f) << "no diffuse term either";
    EXPECT_EQ(f.light.calls, 0);
    f.shading.deleteBSDF(ctx, b);
}

}  // namespace
}  // namespace LumoUtils
