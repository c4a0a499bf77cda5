/*
 * Checks the sun's direct light, its pooled samplers and its photons against small scenes and
 * hand-worked values. Where rays are needed, `SunScene` supplies a floor, an optional roof and a
 * root context resting on its hit; `sunAt` sets up a sun that `Owned` releases, and
 * `RecordingBRDF` keeps what the light code passed in, so that sample counts, probabilities and
 * flags are compared as well as colours. A sampler's calls have an order: take it from a pool,
 * `setup`, `sampleRay`, `getSample`, then hand it back to the context it came from.
 */
#include "sun_sampling.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "lumocore/bsdf.h"
#include "lumocore/core.h"
#include "sun_sampler_pools.h"

namespace LumoUtils {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A white Lambert surface that records what the light loop asked of it.
class RecordingBRDF : public BRDFSampler {
  public:
    Color getDiffuseColor(Color& m) override {
        m = Color();
        return {};
    }
    // Hands over the whole multiplier and leaves black in `m`, so the light is not scaled. The
    // count shows that the light asks once per call, not once per sample.
    Color getLightMult(Color& m) override {
        ++multipliers;
        Color r = m;
        m = Color();
        return r;
    }
    // Answers light * cos / pi, with the cosine held at 0 below the surface. `probLight` is only
    // recorded, so no weighting against BRDF sampling enters the expected colours.
    Color eval(const LumoContext& ctx, const Vector& d, Color& light, Color& unshadowed,
               float probLight, int f) override {
        probabilities.push_back(probLight);
        flags = f;
        // Has to be copied before `unshadowed` is set to black below.
        lightSeen = unshadowed;
        Color c = light * (std::max(0.0f, DotProd(d, ctx.shadingNormal)) / kPi);
        light = unshadowed = Color();
        return c;
    }
    std::vector<float> probabilities;
    int multipliers = 0, flags = -1;
    Color lightSeen;
};

// A floor at z = 0 and, when asked, a roof at z = 5 over x < 0.
struct SunScene {
    explicit SunScene(bool roof) {
        // The order matters: `beginFrame` first, then the meshes, and `compileScene` after the
        // last of them, before a ray is traced.
        core.beginFrame();
        TriangleMesh floor;
        floor.vertices = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};
        floor.faces = {{0, 1, 2}, {0, 2, 3}};
        core.addTriangleMesh(floor);
        if (roof) {
            TriangleMesh r;
            r.vertices = {{-100, -100, 5}, {0, -100, 5}, {0, 100, 5}, {-100, 100, 5}};
            r.faces = {{0, 1, 2}, {0, 2, 3}};
            core.addTriangleMesh(r);
        }
        core.compileScene();
    }
    // The root context on the floor at (x, 0), lit from above.
    LumoContext& at(float x) {
        LumoContext& root = core.rootContext(0);
        // The ray starts at z = 1, below the roof's z = 5, so it meets the floor on both sides of
        // x = 0 and the roof acts on shadow rays only.
        double o[3] = {x, 0, 1};
        float d[3] = {0, 0, -1};
        root.setRay(o, d, 0, 1e18);
        HitRecord hit;
        EXPECT_TRUE(core.intersectScene(root, hit));
        root.takeHit(1, hit);
        root.shadingNormal = Point3(0, 0, 1);
        return root;
    }
    LumoCore core;
};

struct Owned {
    SunSkyContext* ctx = nullptr;
    ~Owned() { releaseSunSkyContext(ctx); }
};

SunSkyContext* sunAt(Owned& o, Point3 dir, int subdivs = 3, float size = 1, int threads = 1) {
    SunSkyParams p;
    p.sunDirection = dir.Normalize();
    p.shadowSubdivs = subdivs;
    p.sizeMultiplier = size;
    p.shadowBias = 0.01f;
    updateSunSkyContext(o.ctx, p, threads);
    return o.ctx;
}

TEST(SunDirectLight, SamplesTheConeWithTheBRDFAndTheShadows) {
    SunScene scene(true);
    Owned o;
    SunSkyContext* sun = sunAt(o, {0, 0, 1});
    RecordingBRDF brdf;
    Color lit;
    computeSunDirectLight(sun, lit, scene.at(20), brdf, 1, 0, nullptr);
    EXPECT_EQ(brdf.probabilities.size(), 9u) << "subdivisions 3";
    EXPECT_EQ(brdf.multipliers, 1);
    // At size 1 the sine of the disc's angle is 695000 / 149140000 = 0.00466, so 1 - cos is about
    // 1.09e-5 and the expected probability about 92,000.
    EXPECT_FLOAT_EQ(brdf.probabilities[0], 1.0f / (1.0f - sun->cosSunRadius));
    EXPECT_EQ(brdf.flags, 3) << "diffuse and specular";
    // Twice the irradiance colour reaches the BRDF. Over so narrow a cone the cosine stays within
    // about 1.1e-5 of 1, so the check on `lit` can hold to 1e-4.
    EXPECT_EQ(brdf.lightSeen, sun->irradianceColor * 2.0f);
    // A white Lambert floor facing the sun: 2 G / pi, G the irradiance colour.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(lit[i], 2 * sun->irradianceColor[i] / kPi, 1e-4f * sun->irradianceColor[i]);

    // At x = -20 the roof covers the whole cone, which spreads by only about 0.02 on its way up.
    // Nine samples are still evaluated; they just carry no light.
    Color shaded;
    RecordingBRDF under;
    computeSunDirectLight(sun, shaded, scene.at(-20), under, 1, 0, nullptr);
    EXPECT_EQ(shaded, Color()) << "under the roof";
    EXPECT_EQ(under.probabilities.size(), 9u);
    Color unshadowed;
    RecordingBRDF free;
    computeSunDirectLight(sun, unshadowed, scene.at(-20), free, 0, 0, nullptr);
    EXPECT_NEAR(unshadowed.g, lit.g, 1e-4f * lit.g) << "shadows off";
}

TEST(SunDirectLight, EdgeCasesOfTheConeAndTheRay) {
    SunScene scene(false);
    {
        Owned o;
        SunSkyContext* sun = sunAt(o, {0, 0, -1});
        RecordingBRDF brdf;
        // Starts white, so the check fails if the early return leaves `out` untouched instead of
        // writing black.
        Color c(1, 1, 1);
        computeSunDirectLight(sun, c, scene.at(0), brdf, 1, 0, nullptr);
        EXPECT_EQ(c, Color()) << "the sun below the surface";
        EXPECT_TRUE(brdf.probabilities.empty());
        EXPECT_EQ(brdf.multipliers, 0);
    }
    {
        Owned o;
        // Size 0.3 gives a sine of about 0.0014 and 1 - cos of about 9.8e-7, just under the 1e-6
        // at which the disc counts as a point.
        SunSkyContext* sun = sunAt(o, {0, 0, 1}, 3, 0.3f);
        RecordingBRDF brdf;
        Color c;
        computeSunDirectLight(sun, c, scene.at(0), brdf, 1, 0, nullptr);
        // cos α above 0.999999: a point, one sample, no light sampling.
        EXPECT_EQ(brdf.probabilities, std::vector<float>{1e18f});
    }
    {
        Owned o;
        SunSkyParams p;
        p.sunDirection = Point3(0, 0, 1);
        p.invisible = 1;
        p.affectSpecular = 0;
        updateSunSkyContext(o.ctx, p, 1);
        RecordingBRDF brdf;
        Color c;
        computeSunDirectLight(o.ctx, c, scene.at(0), brdf, 1, 0, nullptr);
        // With no samples this loop would pass unnoticed; the check on `flags` after it catches
        // that, as they start at -1.
        for (float prob : brdf.probabilities)
            EXPECT_EQ(prob, 1e18f) << "an invisible sun";
        EXPECT_EQ(brdf.flags, 1);
    }
    {
        Owned o;
        SunSkyContext* sun = sunAt(o, {0, 0, 1});
        RecordingBRDF brdf;
        Color c;
        LumoContext& ctx = scene.at(0);
        ctx.rayFlags |= kRayGI;
        computeSunDirectLight(sun, c, ctx, brdf, 1, 0, nullptr);
        EXPECT_EQ(brdf.flags, 1) << "indirect rays: diffuse only";
        EXPECT_EQ(brdf.probabilities[0], 1e18f);
        ctx.rayFlags &= ~kRayGI;
        // An indirect-light ray takes one sample of the disc unless it asks for them all.
        ctx.kind = RayKind::GI;
        RecordingBRDF one, all;
        computeSunDirectLight(sun, c, ctx, one, 1, 0, nullptr);
        EXPECT_EQ(one.probabilities.size(), 1u);
        ctx.rayFlags |= 0x100;
        computeSunDirectLight(sun, c, ctx, all, 1, 0, nullptr);
        EXPECT_EQ(all.probabilities.size(), 9u);
        ctx.rayFlags &= ~0x100u;
        ctx.kind = RayKind::Camera;
    }
}

TEST(SunDirectLight, TheSetUpProcedureSeesEveryChildAndSamplesStayInTheCone) {
    SunScene scene(false);
    Owned o;
    SunSkyContext* sun = sunAt(o, {1, 0, 1});
    // Counts the children that the light sets up. One is expected although subdivisions of 3 give
    // nine samples: the procedure runs per child, not per shadow ray.
    struct Counting : SunSkySetupContextProc {
        void apply(LumoContext&) override { ++children; }
        int children = 0;
    } proc;
    RecordingBRDF brdf;
    Color c;
    computeSunDirectLight(sun, c, scene.at(0), brdf, 1, 0, &proc);
    EXPECT_EQ(proc.children, 1);
    for (float u : {0.0f, 0.3f, 1.0f})
        for (float phi : {0.0f, 2.0f, 6.0f}) {
            Point3 d = sunConeDirection(sun, u, phi);
            EXPECT_NEAR(d.Length(), 1, 1e-6f);
            EXPECT_GE(DotProd(d, sun->params.sunDirection), sun->cosSunRadius - 1e-6f);
        }
}

TEST(SunSamplers, ComeFromTheCallingThreadsPool) {
    Owned o;
    SunSkyContext* sun = sunAt(o, {0, 0, 1}, 3, 1, 4);
    ASSERT_EQ(sun->poolCount, 4);
    LumoContext ctx;
    ctx.threadIndex = 2;
    SunLightSampler* s = newSunLightSampler(sun, ctx, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->context, sun);
    EXPECT_EQ(sunSamplersInUse(sun->pools, 2), 1);
    // Taking a sampler for thread 2 must leave the other pools alone, as a render thread touches
    // only its own.
    for (int i : {0, 1, 3})
        EXPECT_EQ(sunSamplersInUse(sun->pools, i), 0);
    deleteSunLightSampler(sun, ctx, s);
    EXPECT_EQ(sunSamplersInUse(sun->pools, 2), 0);
    deleteSunLightSampler(sun, ctx, nullptr);
    EXPECT_EQ(sunSamplersInUse(sun->pools, 2), 0);
    EXPECT_EQ(newSunLightSampler(sun, ctx, nullptr), s) << "recycled";
    deleteSunLightSampler(sun, ctx, s);
    ctx.threadIndex = 9;
    EXPECT_EQ(newSunLightSampler(sun, ctx, nullptr), nullptr) << "no pool for that thread";
}

TEST(SunPhotons, EmissionProbabilitiesOfTheDisc) {
    Owned o;
    SunSkyParams p;
    p.sunDirection = Point3(0, 0, 1);
    p.sunPosition = Point3(0, 0, 100);
    p.photonEmitRadius = 10;
    updateSunSkyContext(o.ctx, p, 0);
    float a, b;
    EXPECT_FLOAT_EQ(getSunEmissionPdfs(o.ctx, a, b), kPi * 100);
    EXPECT_EQ(a, 1.0f);
    EXPECT_FLOAT_EQ(b, 1.0f / (kPi * 100));
    // (6, 7) lies sqrt(85) = 9.2 from the axis, inside the radius of 10; (8, 7) lies sqrt(113) =
    // 10.6 away, outside. The distance along the sun direction must not count.
    EXPECT_FLOAT_EQ(sunEmissionPdfAt(o.ctx, {6, 7, 0}), 1.0f / (kPi * 100));
    EXPECT_EQ(sunEmissionPdfAt(o.ctx, {8, 7, 0}), 0.0f);
    // An area of 0 must not lead to a division by zero: the probability stays finite, and even the
    // centre gets 0.
    p.photonEmitRadius = 0;
    updateSunSkyContext(o.ctx, p, 0);
    EXPECT_EQ(getSunEmissionPdfs(o.ctx, a, b), 0.0f);
    EXPECT_TRUE(std::isfinite(b));
    EXPECT_EQ(sunEmissionPdfAt(o.ctx, {0, 0, 0}), 0.0f);
}

TEST(SunSamplers, DrawTheConeFromTheBiasedPointAndRecordTheSunsLight) {
    SunScene scene(true);
    Owned o;
    SunSkyContext* sun = sunAt(o, {1, 0, 2}, 3, 1, 1);
    LumoContext& ctx = scene.at(20);
    SunLightSampler* s = newSunLightSampler(sun, ctx, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getSubdivs(), 3);
    EXPECT_EQ(s->getPdf(), 1e18f);
    RecordingBRDF brdf;
    LumoContext* child = s->setup(ctx, brdf);
    ASSERT_NE(child, nullptr);
    EXPECT_NEAR(s->origin.z, 0.01f, 1e-6f) << "moved by the shadow bias";
    EXPECT_EQ(s->flags, 3) << "flag 8 only when the render enables it";
    for (float u : {0.0f, 0.5f, 0.999f}) {
        ASSERT_EQ(s->sampleRay(ctx, *child, u), 1.0f);
        Point3 d(child->ray.dir[0], child->ray.dir[1], child->ray.dir[2]);
        EXPECT_GE(DotProd(d, sun->params.sunDirection), sun->cosSunRadius - 1e-6f);
        EXPECT_EQ(child->ray.tmin, 0.0);
        EXPECT_NEAR(child->ray.origin[2], 0.01, 1e-6);
    }
    LightSample record;
    // Shadowed light is light * (1 - transparency), held at 0: 0.25 leaves 0.75 of the red, 1
    // leaves no green, and 2 would turn the blue negative without the clamp.
    record.transparency = Color(0.25f, 1, 2);
    s->getSample(ctx, record);
    const Color light = sun->irradianceColor * 2.0f;
    EXPECT_EQ(record.light, light);
    EXPECT_FLOAT_EQ(record.shadowedLight.r, 0.75f * light.r);
    EXPECT_EQ(record.shadowedLight.g, 0.0f);
    EXPECT_EQ(record.shadowedLight.b, 0.0f) << "never negative";
    // The sample's point: the shading point carried onto the sun's plane.
    EXPECT_NEAR(DotProd(record.point - sun->params.sunPosition, sun->params.sunDirection), 0,
                1e-3f);
    EXPECT_NEAR(Length(CrossProd(record.point - s->origin, sun->params.sunDirection)), 0, 1e-3f);
    ctx.releaseSecondaryConst(child);

    // Through the core's own sampling loop the sampler lights the floor as the direct light
    // does, and nothing under the roof.
    RecordingBRDF direct;
    Color own;
    computeSunDirectLight(sun, own, scene.at(20), direct, 1, 0, nullptr);
    RecordingBRDF viaSampler;
    // The two colours come from separate sets of samples, so they are compared to 1% rather than
    // exactly.
    Color sampled = s->eval(scene.at(20), viaSampler, 64);
    EXPECT_NEAR(sampled.g, own.g, 0.01f * own.g);
    RecordingBRDF under;
    EXPECT_EQ(s->eval(scene.at(-20), under, 16), Color());
    deleteSunLightSampler(sun, ctx, s);

    // No child where the cone is below the surface or the BRDF takes nothing of the light.
    Owned below;
    SunLightSampler* t = newSunLightSampler(sunAt(below, {0, 0, -1}), ctx, nullptr);
    RecordingBRDF b2;
    EXPECT_EQ(t->setup(scene.at(20), b2), nullptr);
    // Goes back to `below.ctx`, the context it came from, and not to the pools of `sun`.
    deleteSunLightSampler(below.ctx, ctx, t);
    // Offers 1e-7 in one channel rather than plain black, so `setup` has to treat a negligible
    // multiplier as nothing and not just test for zero.
    struct Black : RecordingBRDF {
        Color getLightMult(Color& m) override {
            m = Color();
            return Color(1e-7f, 0, 0);
        }
    } black;
    SunLightSampler* u = newSunLightSampler(sun, ctx, nullptr);
    EXPECT_EQ(u->setup(scene.at(20), black), nullptr);
    float a, pdf;
    LumoContext ray;
    // 10,000 units along x is about 8,900 from the axis of this tilted sun, far beyond the default
    // emission radius of 50.
    ray.ray.origin[0] = 1e4;
    u->getEmissionPdfs(ray, a, pdf);
    EXPECT_EQ(pdf, 1e18f) << "a ray from off the emission disc";
    deleteSunLightSampler(sun, ctx, u);
}

TEST(SunPhotons, LeaveTheDiscRoundTheTargetAtTheSunsDistance) {
    LumoCore core;
    core.beginFrame();
    Owned o;
    SunSkyParams p;
    p.sunDirection = Point3(0, 0.6f, 0.8f);
    p.targetDistance = 500;
    p.sunPosition = Point3(10, 20, 30) + p.sunDirection * 500;  // the target at (10, 20, 30)
    p.photonEmitRadius = 40;
    updateSunSkyContext(o.ctx, p, 1);
    const Point3 target(10, 20, 30);
    LumoContext& ctx = core.rootContext(0);
    for (int i = 0; i < 50; ++i) {
        ctx.rayFlags = 0x4000000;  // the ray wants its densities
        emitSunPhoton(o.ctx, ctx, 2.0f);
        const Point3 origin(float(ctx.ray.origin[0]), float(ctx.ray.origin[1]),
                            float(ctx.ray.origin[2]));
        const Point3 d(ctx.ray.dir[0], ctx.ray.dir[1], ctx.ray.dir[2]);
        // Back along the ray by the sun's distance lands within r of the target.
        const Point3 landing = origin + d * 500.0f;
        EXPECT_LE(Length(landing - target), 40.0f * 1.001f);
        EXPECT_GE(DotProd(-d, p.sunDirection), o.ctx->cosSunRadius - 1e-6f);
        EXPECT_EQ(ctx.ray.time, 0.0f) << "no random photon time asked for";
        EXPECT_EQ(ctx.emissionPdfs[0], 1.0f);
        EXPECT_FLOAT_EQ(ctx.emissionPdfs[1], 1.0f / (kPi * 1600));
        EXPECT_EQ(ctx.shadingNormal, Point3(0, 0, 0));
    }
    const Color c = ctx.emittedColor;
    // Radius squared times `scale` times (1 - cos) is 1600 * 2 * 1.09e-5, about 0.035 of the
    // disc's colour. No random number enters it, so checking the last photon is enough.
    EXPECT_FLOAT_EQ(c.g, o.ctx->discColor.g * 1600 * 2 * (1 - o.ctx->cosSunRadius));
    // A random time within the shutter when the render asks for one.
    core.settings().emissionFifthSample = true;
    // A random time may come out as 0, so one time above 0 among eight photons is asked for, not
    // eight.
    bool timed = false;
    for (int i = 0; i < 8; ++i) {
        emitSunPhoton(o.ctx, ctx, 1.0f);
        EXPECT_GE(ctx.ray.time, 0.0f);
        EXPECT_LT(ctx.ray.time, 1.0f);
        timed = timed || ctx.ray.time > 0;
    }
    EXPECT_TRUE(timed);
    // An emission disc of no size gives no photon power.
    p.photonEmitRadius = 0;
    updateSunSkyContext(o.ctx, p, 1);
    emitSunPhoton(o.ctx, ctx, 1.0f);
    EXPECT_EQ(ctx.emittedColor, Color());
}

}  // namespace
}  // namespace LumoUtils
