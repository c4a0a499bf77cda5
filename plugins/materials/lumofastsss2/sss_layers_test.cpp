// The layers of the Fast SSS 2 BSDF: refraction and Fresnel, Phong exponents, the phase
// function and distance sampler, the bump wrapper's channel value, and newBSDF from the pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "lumocore/channels.h"
#include "lumocore/core.h"
#include "sss_complex_bsdf.h"
#include "sss_optics.h"

namespace LumoUtils {
namespace {

TEST(SSSOptics, RefractionFresnelAndTotalInternalReflection) {
    const Point3 n(0, 0, 1);
    bool tir = true;
    Point3 t = refractDirection(Point3(0, 0, -1), n, 1.5f, tir);
    EXPECT_FALSE(tir);
    EXPECT_NEAR(t.z, -1, 1e-6f);
    // Snell at 45 degrees into glass.
    Point3 d45 = Point3(1, 0, -1).Normalize();
    t = refractDirection(d45, n, 1.5f, tir);
    EXPECT_NEAR(t.x, std::sin(std::asin(std::sin(0.78539816f) / 1.5f)), 1e-5f);
    EXPECT_NEAR(fresnelReflectance(Point3(0, 0, -1), n, 1.5f), 0.04f, 1e-6f);
    EXPECT_NEAR(fresnelReflectance(d45, n, 1.5f), 0.05024f, 1e-5f);
    EXPECT_EQ(fresnelReflectance(d45, n, 1.0f), 0.0f);
    // Leaving glass at a grazing angle: totally reflected.
    Point3 out = Point3(0.9f, 0, 0.1f).Normalize();
    t = refractDirection(out, n, 1.5f, tir);
    EXPECT_TRUE(tir);
    EXPECT_NEAR(t.z, -out.z, 1e-6f);
    EXPECT_EQ(fresnelReflectance(out, n, 1.5f), 1.0f);
    // Entering a thinner medium past its critical angle takes the fixed cosine.
    t = refractDirection(Point3(0.9f, 0, -0.1f).Normalize(), n, 0.5f, tir);
    EXPECT_FALSE(tir);
    EXPECT_LT(t.z, 0);
    // Grazing incidence: everything reflected, no 0/0.
    EXPECT_EQ(fresnelReflectance(Point3(1, 0, 0), n, 1.5f), 1.0f);
}

TEST(PhongLayer, ExponentsFromGlossiness) {
    EXPECT_EQ(PhongBSDF::exponentOf(1.0f), -1.0f);
    EXPECT_EQ(PhongBSDF::exponentOf(0.99995f), -1.0f);
    EXPECT_EQ(PhongBSDF::exponentOf(0.0f), 0.0f);
    EXPECT_NEAR(PhongBSDF::exponentOf(0.6f), 1 / std::pow(0.4f, 3.5f) - 1, 1e-3f);
}

TEST(SingleScattering, PhaseFunctionAndDistanceSampler) {
    FastSSS2Params params;
    params.phaseFunction = 0;
    PhaseFunctionBRDF phase;
    phase.color = Color(1, 1, 1);
    phase.params = &params;
    LumoContext ctx;
    ctx.shadingNormal = Point3(0, 0, 1);
    Color light(1, 1, 1), orig(1, 1, 1);
    EXPECT_FLOAT_EQ(phase.eval(ctx, Vector(0, 0.6f, 0.8f), light, orig, 1, 1).r, 1.0f)
        << "g = 0 scatters evenly";
    EXPECT_EQ(light.r, 0.0f);
    light = Color(1, 1, 1);
    EXPECT_EQ(phase.eval(ctx, Vector(0, 0, -1), light, orig, 1, 1).r, 0.0f) << "below";

    SSSCoefficients k{};
    SSSSingleScatterSampler sampler;
    sampler.coefficients = &k;
    sampler.phase = phase;
    sampler.maxDistance = 1;
    sampler.ray = &ctx;
    Color r(9, 9, 9);
    float w = 0;
    k.extinction = Color(0, 1, 1);  // sigma_min 0: every sample beyond reach
    sampler.sampleColor(r, ctx, ctx, 0.5f, w);
    EXPECT_EQ(r.r, 0.0f);
    k.extinction = Color(1, 1, 1);
    sampler.maxDistance = 0.1f;  // -ln(0.5) = 0.69 past the segment
    sampler.sampleColor(r, ctx, ctx, 0.5f, w);
    EXPECT_EQ(r.g, 0.0f);

    // N subdivisions take N squared samples, held to an int: the block allows a million.
    const std::pair<int, int> counts[] = {{1, 1},
                                          {8, 64},
                                          {46340, 2147395600},
                                          {46341, std::numeric_limits<int>::max()},
                                          {1000000, std::numeric_limits<int>::max()},
                                          {0, 1}};
    for (auto [subdivs, samples] : counts)
        EXPECT_EQ(singleScatterSamples(subdivs), samples) << subdivs;
}

TEST(BumpLayer, DegenerateFrameWritesUpToTheNormalChannel) {
    LumoCore core;
    core.beginFrame();
    NamedRenderChannel normals(kBumpChannelAlias, "normal");
    std::vector<RenderChannel*> list{&normals};
    ChannelWriter writer;
    writer.resize(1);
    writer.setAliases(list);
    writer.beginSample();
    LumoContext& ctx = core.rootContext(0);
    ctx.channelWriter = &writer;
    ctx.shadingNormal = Point3(0, 0, 1);
    MyDiffuseBRDF diffuse;
    diffuse.normal = Point3(0, 0, 1);
    BumpBRDFSampler bump;
    bump.wrapped = &diffuse;
    bump.bumpVector = Vector();
    ASSERT_EQ(bump.getBRDF(BSDF_FRONT), &bump);
    Point3 before = ctx.shadingNormal;
    bump.traceForward(ctx, 0);
    ASSERT_TRUE(writer.written(0));
    EXPECT_EQ(writer.value(0)[2], 1.0f);
    EXPECT_EQ(std::memcmp(&before, &ctx.shadingNormal, sizeof before), 0);
}

// A sphere hit: newBSDF leaves the context's normal as it found it, bit for bit, also on the
// back side, and pooled elements are reused after deleteBSDF.
TEST(FastSSS2Shading, NewBSDFRestoresTheNormalAndReusesElements) {
    LumoCore core;
    core.frameData().renderThreads = 2;
    core.beginFrame();
    core.addTriangleMesh(makeSphereMesh(Point3(0, 0, 0), 2, 24, 48));
    core.compileScene();
    auto params = std::make_unique<FastSSS2Params>();
    params->IOR = 1.3f;
    params->updateDerived();
    FastSSS2Shading shading;
    shading.params = params.get();
    EXPECT_EQ(shading.newBSDF(core.rootContext(0), false), nullptr) << "no pools, no render";
    shading.makePools(2);
    for (double z : {10.0, 0.5}) {  // from outside, then from inside
        LumoContext& ctx = core.rootContext(1);
        double o[3] = {0.3, 0.2, z};
        float d[3] = {0, 0, -1};
        ctx.setRay(o, d, 0, 1e18);
        HitRecord hit;
        ASSERT_TRUE(core.intersectScene(ctx, hit));
        ctx.takeHit(1, hit);
        Point3 n = ctx.shadingNormal;
        BSDFSampler* a = shading.newBSDF(ctx, false);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::memcmp(&n, &ctx.shadingNormal, sizeof n), 0) << z;
        BSDFSampler* b = shading.newBSDF(ctx, false);
        EXPECT_NE(a, b);
        EXPECT_EQ(shading.pools()->inUse(1), 2);
        shading.deleteBSDF(ctx, b);
        shading.deleteBSDF(ctx, a);
        shading.deleteBSDF(ctx, nullptr);
        EXPECT_EQ(shading.pools()->inUse(1), 0);
        EXPECT_EQ(shading.newBSDF(ctx, false), a) << "last given back, first taken";
        shading.deleteBSDF(ctx, a);
    }
    shading.freePools();
}

}  // namespace
}  // namespace LumoUtils
