// The core's shading pipeline: child contexts and the normal flip, shadow rays that ask the
// surfaces they cross, indirect light, layered BSDFs, the default forward trace with traced
// sub-rays, fixed-count adaptive runs and the core's facets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "lumocore/bsdf.h"
#include "lumocore/core.h"
#include "lumocore/layered_bsdf.h"
#include "lumocore/shade_interfaces.h"

namespace LumoUtils {
namespace {

// A square in the plane z = z0 facing +z, tagged with a material id.
TriangleMesh square(float z0, float half, int tag) {
    TriangleMesh m;
    m.vertices = {{-half, -half, z0}, {half, -half, z0}, {half, half, z0}, {-half, half, z0}};
    m.faces = {{0, 1, 2}, {0, 2, 3}};
    m.materialID = tag;
    return m;
}

// Shades every hit with its tag's colour; tag 1 lets half the light through, tag 2 all.
class TagShader : public SurfaceShader {
  public:
    void shade(LumoContext& ctx) override {
        ctx.resultColor = ctx.materialID == 7 ? Color(0.25f, 0.5f, 1) : Color(0.1f, 0.1f, 0.1f);
        ++shaded;
    }
    Color transparency(LumoContext& ctx) override {
        ++queries;
        EXPECT_TRUE(ctx.rayFlags & kRayTransparency);
        return ctx.materialID == 1   ? Color(0.5f, 0.5f, 0.5f)
               : ctx.materialID == 2 ? Color(1, 1, 1)
                                     : Color();
    }
    int shaded = 0, queries = 0;
};

struct Scene {
    explicit Scene(std::vector<TriangleMesh> meshes) {
        core.beginFrame();
        for (auto& m : meshes)
            core.addTriangleMesh(m);
        core.compileScene();
        core.setSurfaceShader(&shader);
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
    TagShader shader;
};

TEST(ChildContexts, ContinueTraceSetHitAndRelease) {
    Scene s({makeSphereMesh(Point3(0, 0, 0), 2, 24, 48)});
    LumoContext& root = s.hitFromAbove();
    EXPECT_NEAR(root.hit.distance, 8, 1e-2);
    EXPECT_FALSE(root.hitInside);

    LumoContext* c = root.continueRay(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ray.tmin, root.hit.distance);
    EXPECT_EQ(c->ray.skipId, root.hit.id);
    ASSERT_TRUE(c->trace());
    // The far side of the sphere, from inside: facing normals point back up the ray.
    EXPECT_TRUE(c->hitInside);
    EXPECT_NEAR(c->hit.distance, 12, 1e-2);
    EXPECT_GT(c->shadingNormal.z, 0.99f);
    c->setHit(kSetHitOutward);
    EXPECT_LT(c->shadingNormal.z, -0.99f);
    EXPECT_LT(c->geomNormal.z, -0.99f);
    EXPECT_TRUE(c->hitInside);

    // Children come from the thread's store and go back newest first.
    LumoContext* d = c->newChild(3, Color(0.5f, 0.5f, 0.5f), kRayReflection, Point3(0, 0, 1));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->rayType(), 3);
    EXPECT_EQ(d->rayFlags, kRayReflection);
    EXPECT_FLOAT_EQ(d->rayWeight.g, 0.5f);
    EXPECT_EQ(d->rayDepth, 2);
    d->release();
    c->release();
    LumoContext* again = root.continueRay(0);
    EXPECT_EQ(again, c);
    again->release();
}

TEST(ChildContexts, NormalFlipTwiceRestoresTheNormalsBitForBit) {
    Scene s({makeSphereMesh(Point3(0.3f, 0.1f, 0), 2, 24, 48)});
    LumoContext& root = s.hitFromAbove();
    Point3 n = root.shadingNormal, g = root.geomNormal;
    root.flipNormal();
    EXPECT_EQ(root.shadingNormal.x, -n.x);
    root.flipNormal();
    EXPECT_EQ(std::memcmp(&n, &root.shadingNormal, sizeof n), 0);
    EXPECT_EQ(std::memcmp(&g, &root.geomNormal, sizeof g), 0);
}

TEST(ShadowRays, AskEverySurfaceOnTheWayHowMuchLightPasses) {
    struct Case {
        std::vector<int> tags;
        float expected;
    } cases[] = {{{}, 1.0f},     {{1}, 0.5f},    {{1, 1}, 0.25f},
                 {{2, 1}, 0.5f}, {{1, 0}, 0.0f}, {{2, 2, 2}, 1}};
    for (const Case& c : cases) {
        std::vector<TriangleMesh> meshes{square(0, 10, 9)};
        for (std::size_t i = 0; i < c.tags.size(); ++i)
            meshes.push_back(square(1.0f + float(i), 10, c.tags[i]));
        Scene s(meshes);
        LumoContext& root = s.core.rootContext(0);
        double o[3] = {0, 0, 10};
        float d[3] = {0, 0, -1};
        root.setRay(o, d, 0, 1e18);
        // Start on the floor, towards a light above everything.
        HitRecord floor;
        floor.point[2] = 0;
        floor.id = -5;
        root.takeHit(1, floor);
        double from[3] = {0, 0, 1e-3};
        Color t = s.core.shadowTransmittance(root, from, Point3(0, 0, 1), 100);
        EXPECT_FLOAT_EQ(t.r, c.expected) << c.tags.size() << " surfaces";
        EXPECT_EQ(s.shader.shaded, 0) << "shadow rays shade nothing";
    }
}

TEST(IndirectLight, IsTheBackgroundUnlessAskedForThenTracedOncePerContext) {
    Scene s({makeSphereMesh(Point3(0, 0, 0), 20, 24, 48), square(0, 1, 3)});
    s.core.settings().background = Color(0.3f, 0.2f, 0.1f);
    LumoContext& root = s.hitFromAbove();
    EXPECT_EQ(root.getDiffuseLight().r, 0.3f);
    EXPECT_EQ(s.shader.shaded, 0);

    s.core.settings().giSamples = 16;
    root.takeHit(1, root.hit);
    Color e = root.getDiffuseLight();
    // Every hemisphere ray meets the enclosing sphere, shaded (0.1, 0.1, 0.1).
    EXPECT_NEAR(e.r, 0.1f, 1e-6f);
    EXPECT_EQ(s.shader.shaded, 16);
    root.getDiffuseLight();
    EXPECT_EQ(s.shader.shaded, 16) << "once per context";
    // A ray that is already a diffuse bounce sees the background again.
    LumoContext* bounce = root.newChild(2, Color(1, 1, 1), kRayGI, Point3(0, 0, 1));
    ASSERT_NE(bounce, nullptr);
    ASSERT_TRUE(bounce->trace());
    EXPECT_EQ(bounce->getDiffuseLight().r, 0.3f);
    bounce->release();
}

// Every surface glows `emission` and reflects `albedo` of the light arriving over it.
class GlowShader : public SurfaceShader {
  public:
    GlowShader(float emission, float albedo) : emission_(emission), albedo_(albedo) {}
    void shade(LumoContext& ctx) override {
        ++shaded;
        ctx.diffuseAlbedo = Color(albedo_, albedo_, albedo_);
        ctx.resultColor = Color(emission_, emission_, emission_) + ctx.getDiffuseLight() * albedo_;
    }
    Color transparency(LumoContext&) override { return {}; }
    long shaded = 0;

  private:
    float emission_, albedo_;
};

// Inside a closed sphere every indirect ray meets a wall, so at depth 50 a path that never
// stopped would bounce 50 times. The mean light stays the sum over all 50 bounces, e (1 - a^50)
// / (1 - a), while dim walls end their paths after a few bounces; white walls, whose paths
// keep their full weight, are followed to the last bounce.
TEST(IndirectLight, DimPathsEndEarlyAndTheMeanStaysThatOfEveryBounce) {
    struct Case {
        float albedo;
        int trials;
        double tolerance;  // of the mean, relative
        long maxShadedPerTrial;
    } cases[] = {{0.5f, 20000, 0.02, 5}, {0.8f, 20000, 0.03, 12}, {1.0f, 20, 1e-5, 50}};
    constexpr int kDepth = 50;
    constexpr float kEmission = 1;
    for (const Case& c : cases) {
        Scene s({makeSphereMesh(Point3(0, 0, 0), 20, 24, 48)});
        GlowShader glow(kEmission, c.albedo);
        s.core.setSurfaceShader(&glow);
        s.core.settings().giSamples = 1;
        s.core.settings().giBounces = kDepth;
        s.core.settings().maxRayDepth = kDepth + 2;
        s.core.settings().background = Color();
        LumoContext& root = s.hitFromAbove();
        double sum = 0;
        for (int i = 0; i < c.trials; ++i) {
            root.takeHit(1, root.hit);
            sum += root.getDiffuseLight().r;
        }
        const double expected =
            c.albedo < 1 ? kEmission * (1 - std::pow(double(c.albedo), kDepth)) / (1 - c.albedo)
                         : kEmission * kDepth;
        EXPECT_NEAR(sum / c.trials, expected, c.tolerance * expected) << "albedo " << c.albedo;
        EXPECT_LE(glow.shaded, c.maxShadedPerTrial * c.trials) << "albedo " << c.albedo;
        if (c.albedo == 1) {
            EXPECT_EQ(glow.shaded, long(kDepth) * c.trials) << "full-weight paths go on";
        }
    }
}

// A layer of one colour that passes `through` of the light below it.
class TintLayer : public BRDFSampler, public BSDFSampler {
  public:
    TintLayer(Color c, Color t, bool front = true) : color(c), through(t), front_(front) {}
    Color getDiffuseColor(Color& m) override {
        Color r = color * m;
        m = m * through;
        return r;
    }
    Color getLightMult(Color& m) override { return getDiffuseColor(m); }
    Color eval(const LumoContext&, const Vector&, Color& light, Color& orig, float, int) override {
        Color r = color * light;
        light = light * through;
        orig = orig * through;
        return r;
    }
    void lightFinished(int) override { ++finished; }
    void traceForward(LumoContext& ctx, int) override {
        ctx.resultColor = color;
        ctx.resultTransparency = through;
    }
    Color getTransparency(const LumoContext&) override { return through; }
    BRDFSampler* getBRDF(BSDFSide side) override {
        return side == BSDF_FRONT || !front_ ? this : nullptr;
    }
    Color color, through;
    int finished = 0;

  private:
    bool front_;
};

TEST(LayeredBSDF, LowerLayersSeeTheLightThroughTheOnesAbove) {
    TintLayer top(Color(0.2f, 0.2f, 0.2f), Color(0.5f, 0.5f, 0.5f));
    TintLayer bottom(Color(1, 0.5f, 0), Color());
    LayeredBSDF layered;
    LumoContext ctx;
    layered.setNumBSDFs(ctx, 2, 0);
    layered.setTransparency(Color());
    layered.setBSDF(0, &top, Color(), 0);
    layered.setBSDF(1, &bottom, Color(), 0);
    ASSERT_EQ(layered.getBRDF(BSDF_FRONT), &layered);

    Color light(1, 1, 1), orig(1, 1, 1);
    Color r = layered.eval(ctx, Vector(0, 0, 1), light, orig, 1, kBrdfEvalDiffuse);
    EXPECT_FLOAT_EQ(r.r, 0.2f + 0.5f);
    EXPECT_FLOAT_EQ(r.g, 0.2f + 0.25f);
    EXPECT_FLOAT_EQ(r.b, 0.2f);
    EXPECT_EQ(light.r, 0.0f);
    layered.lightFinished(0);
    EXPECT_EQ(top.finished + bottom.finished, 2);

    Color m(2, 2, 2);
    Color dc = layered.getDiffuseColor(m);
    EXPECT_FLOAT_EQ(dc.r, 0.4f + 1.0f);

    layered.traceForward(ctx, 1);
    EXPECT_FLOAT_EQ(ctx.resultColor.r, 0.2f + 0.5f);
    EXPECT_EQ(ctx.resultTransparency.r, 0.0f);
    EXPECT_EQ(ctx.resultAlpha.r, 1.0f);

    // A transparency query passes through every layer.
    ctx.rayFlags = kRayTransparency;
    EXPECT_EQ(layered.getTransparency(ctx).r, 0.0f);
    bottom.through = Color(0.5f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(layered.getTransparency(ctx).r, 0.25f);

    // No layer on the back: the back side does not answer.
    TintLayer frontOnly(Color(1, 1, 1), Color(), true);
    layered.setNumBSDFs(ctx, 1, 0);
    layered.setBSDF(0, &frontOnly, Color(), 0);
    EXPECT_EQ(layered.getBRDF(BSDF_BACK), nullptr);
}

// Traces four mirror sub-rays straight up and halves what they bring back.
class TracingBRDF : public TintLayer {
  public:
    TracingBRDF() : TintLayer(Color(), Color()) {}
    void traceForward(LumoContext& ctx, int doDiffuse) override {
        BRDFSampler::traceForward(ctx, doDiffuse);
    }
    int getTraceSampleCount(const LumoContext&) override { return 4; }
    LumoContext* getNewContext(const LumoContext& ctx, int& id, int) override {
        id = 0x1234;
        return ctx.newChild(3, Color(1, 1, 1), kRayReflection, Point3(0, 0, 1));
    }
    float setupContext(const LumoContext& parent, LumoContext& child, float u, int) override {
        values.push_back(u);
        setReflectDerivs(parent, child, Vector(0, 0, 1), 0, 1e18);
        return 1.0f;
    }
    Color filterTraceResult(const LumoContext&, const Color& c) override { return c * 0.5f; }
    std::vector<float> values;
};

TEST(DefaultForwardTrace, TracesSubRaysSeededByPixelSampleAndSampler) {
    Scene s({square(0, 10, 9), square(5, 10, 7)});
    s.core.settings().background = Color(0.3f, 0.3f, 0.3f);
    LumoContext& root = s.core.rootContext(0);
    double o[3] = {0, 0, 1};
    float d[3] = {0, 0, -1};
    root.setRay(o, d, 0, 1e18);
    HitRecord hit;
    ASSERT_TRUE(s.core.intersectScene(root, hit));
    root.takeHit(1, hit);
    root.pixelX = 3;
    root.pixelY = 4;
    TracingBRDF brdf;
    brdf.color = Color(0.5f, 0.5f, 0.5f);
    brdf.traceForward(root, 1);
    // Half of the tag-7 colour overhead, plus the background through the diffuse colour.
    EXPECT_FLOAT_EQ(root.resultColor.b, 0.5f + 0.15f);
    EXPECT_FLOAT_EQ(root.resultColor.r, 0.125f + 0.15f);
    ASSERT_EQ(brdf.values.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(brdf.values[i], i * 0.25f);
        EXPECT_LT(brdf.values[i], (i + 1) * 0.25f);
    }
    TracingBRDF again;
    again.traceForward(root, 0);
    EXPECT_EQ(again.values, brdf.values) << "the same pixel and sample draw the same values";
    root.pixelX = 4;
    TracingBRDF other;
    other.traceForward(root, 0);
    EXPECT_NE(other.values, brdf.values);
}

class CountingSampler : public AdaptiveColorSampler {
  public:
    void sampleColor(Color& r, LumoContext&, LumoContext&, float u, float& w) override {
        values.push_back(u);
        r = Color(u, u, u);
        w = 1;
    }
    void multiplyResult(float) override {}
    std::vector<float> values;
};

TEST(AdaptiveRun, TakesTheCountAndSeedsBySamplerId) {
    LumoCore core;
    LumoContext& root = core.rootContext(0);
    CountingSampler a, b, c;
    Color ra;
    EXPECT_EQ(core.sampleAdaptive(root, a, ra, 9, 0xfa6542), 9);
    EXPECT_EQ(a.values.size(), 9u);
    core.sampleAdaptive(root, b, ra, 9, 0xfa6542);
    core.sampleAdaptive(root, c, ra, 9, 0x764397ab);
    EXPECT_EQ(a.values, b.values);
    EXPECT_NE(a.values, c.values);
}

TEST(AdaptiveRun, OnTheCallersSecondaryTakesAtLeastOneSampleAndNeverDividesByZero) {
    LumoCore core;
    LumoContext& root = core.rootContext(0);
    LumoContext* s =
        root.spawnSecondary(2, Color(1, 1, 1), kRayTransparency | kRayOcclusion, Point3(0, 0, 1));
    ASSERT_NE(s, nullptr);
    struct OnSecondary : CountingSampler {
        void sampleColor(Color& r, LumoContext& rc, LumoContext& sec, float u, float& w) override {
            CountingSampler::sampleColor(r, rc, sec, u, w);
            secondaries.push_back(&sec);
            w = weightGiven;
        }
        void multiplyResult(float f) override { factor = f; }
        std::vector<LumoContext*> secondaries;
        float weightGiven = 1;
        float factor = -1;
    };
    for (int count : {0, -3, 4}) {
        OnSecondary sampler;
        Color r;
        EXPECT_EQ(core.sampleAdaptive(r, sampler, root, *s, count, 0xfa2456), std::max(1, count));
        EXPECT_EQ(sampler.secondaries, std::vector<LumoContext*>(std::max(1, count), s));
        EXPECT_FLOAT_EQ(sampler.factor, 1.0f / float(std::max(1, count)));
    }
    OnSecondary dropped;  // every sample dropped: black, and a factor of 0, not a division
    dropped.weightGiven = 0;
    Color r(1, 1, 1);
    core.sampleAdaptive(r, dropped, root, *s, 3, 1);
    EXPECT_EQ(r, Color());
    EXPECT_EQ(dropped.factor, 0.0f);
    root.releaseSecondary(s);
}

TEST(Secondaries, StandAtTheHitWithTheKindFlagsAndNormalAsked) {
    Scene scene({makeSphereMesh(Point3(0, 0, 0), 2, 24, 48)});
    LumoContext& root = scene.hitFromAbove();
    root.rayWeight = Color(0.5f, 1, 1);
    LumoContext* s = root.spawnSecondary(2, Color(1, 0.5f, 1), 8 | 2, Point3(0, 1, 0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, RayKind::Occlusion);
    EXPECT_EQ(s->rayFlags, 8u | 2u);
    EXPECT_EQ(s->rayWeight, Color(0.5f, 0.5f, 1));
    EXPECT_EQ(s->shadingNormal, Point3(0, 1, 0));
    EXPECT_EQ(s->P(), root.P());
    EXPECT_EQ(s->shadeable, root.shadeable);
    EXPECT_EQ(s->rayDepth, root.rayDepth + 1);
    root.releaseSecondary(s);
    // Indirect-light rays are kind 3 and carry flag 0x20, as maps test them.
    LumoContext* gi = root.newChild(2, Color(1, 1, 1), kRayGI, Point3(0, 0, 1));
    ASSERT_NE(gi, nullptr);
    EXPECT_EQ(int(gi->kind), 3);
    EXPECT_EQ(gi->rayFlags & 0x20u, 0x20u);
    gi->release();
}

// Records the secondary's value of dimension 1 at every sample of a run.
class LatticeSampler : public AdaptiveColorSampler {
  public:
    void sampleColor(Color& r, LumoContext& rc, LumoContext& secondary, float u,
                     float& w) override {
        us.push_back(u);
        phis.push_back(rc.core->getSampleValue(secondary, 1));
        r = Color();
        w = 1;
    }
    void multiplyResult(float) override {}
    std::vector<float> us, phis;
};

TEST(AdaptiveRun, SecondaryValuesCoverEveryStratumAndRepeatForTheSamePixel) {
    LumoCore core;
    core.beginFrame();
    LumoContext& root = core.rootContext(0);
    root.core = &core;
    root.pixelX = 3;
    root.pixelY = 5;
    const int n = 64;
    LatticeSampler a, b;
    Color out;
    core.sampleAdaptive(root, a, out, n, 0xfa2456);
    core.sampleAdaptive(root, b, out, n, 0xfa2456);
    EXPECT_EQ(a.phis, b.phis);
    // Both values of the run spread over [0, 1): every eighth of it holds an eighth of each.
    for (const auto* values : {&a.us, &a.phis}) {
        int bins[8] = {};
        for (float v : *values) {
            ASSERT_GE(v, 0.0f);
            ASSERT_LT(v, 1.0f);
            ++bins[int(v * 8)];
        }
        for (int bin : bins)
            EXPECT_NEAR(bin, n / 8, 2);
    }
    // Outside a run the value is the context's own stream.
    LumoContext* s = root.spawnSecondary();
    ASSERT_NE(s, nullptr);
    SampleStream copy = s->samples;
    EXPECT_EQ(core.getSampleValue(*s, 1), copy.next());
    root.releaseSecondary(s);
}

TEST(CoreTrace, FillsTheHitRecordAndLeavesTheHitForSetHit) {
    Scene s({makeSphereMesh(Point3(0, 0, 0), 2, 24, 48)});
    LumoContext& root = s.hitFromAbove();
    LumoContext* c = root.newChild(2, Color(1, 1, 1), 0x1000, Point3(0, 0, -1));
    ASSERT_NE(c, nullptr);
    HitRecord hit;
    ASSERT_TRUE(s.core.trace(*c, hit));
    // Through the sphere to its far side, skipping the surface the child leaves.
    EXPECT_NEAR(hit.distance, 4, 1e-2);
    EXPECT_NEAR(hit.point[2], -2, 1e-2);
    EXPECT_LT(hit.geomNormal.z, -0.99f);
    EXPECT_NE(hit.id, root.hit.id);
    EXPECT_FALSE(c->hasHit());
    c->setHit(kSetHitOutward);
    EXPECT_TRUE(c->hasHit());
    EXPECT_NEAR(c->hit.distance, 4, 1e-2);
    // A miss leaves an empty record.
    double o[3] = {0, 0, 10};
    float up[3] = {0, 0, 1};
    c->setRay(o, up, 0, 1e18);
    EXPECT_FALSE(s.core.trace(*c, hit));
    EXPECT_EQ(hit.primitive, nullptr);
    EXPECT_EQ(hit.distance, 0);
    c->release();
}

class Facet : public PluginInterface {
  public:
    explicit Facet(int id) : id_(id) {}
    int getInterfaceID() override { return id_; }
    RenderPlugin* getPlugin() override { return nullptr; }

  private:
    int id_;
};

TEST(CoreFacets, AddFindRemove) {
    LumoCore core;
    Facet a(2010020601), b(2010020601);
    EXPECT_EQ(core.getInterface(2010020601), nullptr);
    EXPECT_EQ(core.addInterface(&a, 0), 1);
    EXPECT_EQ(core.addInterface(nullptr, 0), 0);
    EXPECT_EQ(core.getInterface(2010020601), &a);
    core.addInterface(&b, 0);
    EXPECT_EQ(core.getInterface(2010020601), &b);
    EXPECT_EQ(core.removeInterface(&b), 1);
    EXPECT_EQ(core.removeInterface(&b), 0);
    EXPECT_EQ(core.getInterface(2010020601), &a);
    EXPECT_EQ(core.getServicesInterface(kServicesKeepFileNameInterface), nullptr);
}

}  // namespace
}  // namespace LumoUtils
