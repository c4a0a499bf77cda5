/*
 * Checks the diffuse BRDF against factors worked out by hand. The evaluation test goes through
 * roughness, light weighting and the consumption of the light; the other covers sides,
 * multipliers, opacity and the forward trace. Every BRDF that is evaluated comes from make(),
 * which fills all the fields because the class sets none of them itself.
 */
#include "diffuse_brdf_roughness.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lumocore/context.h"

namespace LumoUtils {
namespace {

DiffuseBRDF_roughness make(float roughness, int lightWeights = 0, int doubleSided = 0) {
    DiffuseBRDF_roughness b;
    b.color = Color(0.5f, 1, 0.25f);
    b.useLightWeights = lightWeights;
    b.roughness = roughness;
    b.doubleSided = doubleSided;
    b.normal = Vector(0, 0, 1);
    return b;
}

TEST(DiffuseBRDFRoughness, EvalFollowsTheRoughnessLaw) {
    LumoContext ctx;
    const float c60 = 0.5f;
    Vector at60(std::sqrt(0.75f), 0, c60), below(0, 0, -1);
    struct Case {
        float roughness;
        Vector dir;
        float factor;
    } cases[] = {
        {0, at60, c60},                                  // Lambert: the plain cosine
        {1, at60, 0.5f},                                 // flat
        {1, below, 0.5f},                                // powf(0, 0) is 1 below the surface
        {0, below, 0},                                   // clamped
        {0.5f, at60, std::pow(c60, 0.5f) * 1.5f * 0.5f}  // in between
    };
    for (const Case& k : cases) {
        DiffuseBRDF_roughness b = make(k.roughness);
        // Made anew for each case, since eval() leaves both black. Light 2 times the colour (0.5,
        // 1, 0.25) gives the factors 2 and 2 * 0.5 expected below.
        Color light(2, 2, 2), orig(3, 3, 3);
        Color r = b.eval(ctx, k.dir, light, orig, 1e18f, kBrdfEvalDiffuse);
        EXPECT_NEAR(r.g, 2 * k.factor, 1e-6f) << "roughness " << k.roughness;
        EXPECT_NEAR(r.r, 2 * 0.5f * k.factor, 1e-6f);
        EXPECT_EQ(light.r + orig.r, 0.0f);
    }
    // Without the diffuse bit: black, and the light is still taken.
    DiffuseBRDF_roughness b = make(0);
    Color light(2, 2, 2), orig(3, 3, 3);
    EXPECT_EQ(b.eval(ctx, at60, light, orig, 1, 0).g, 0.0f);
    EXPECT_EQ(light.g + orig.g, 0.0f);
    // Light weights: p^2 / ((2c)^2 + p^2).
    DiffuseBRDF_roughness w = make(0, 1);
    // The calls above emptied light, so it is refilled. With c = 0.5 the lobe height 2c is 1, and
    // p = 1 gives weight 0.5 and a green of 0.25.
    light = Color(1, 1, 1);
    EXPECT_NEAR(w.eval(ctx, at60, light, orig, 1, kBrdfEvalDiffuse).g, c60 * 1 / (1 + 1), 1e-6f);
    // Light at grazing angle with no probability: weight 0, not 0/0.
    DiffuseBRDF_roughness flat = make(1, 1);
    light = Color(1, 1, 1);
    // At roughness 1 the power term is pow(0, 0) = 1 even below the surface, so the factor is 0.5
    // and the zero must come from the weight.
    Color r = flat.eval(ctx, below, light, orig, 0, kBrdfEvalDiffuse);
    EXPECT_EQ(r.g, 0.0f);
    EXPECT_EQ(lightSampleWeight(0, 0), 0.0f);
}

TEST(DiffuseBRDFRoughness, SidesMultipliersAndForwardTrace) {
    DiffuseBRDF_roughness one = make(0), two = make(0, 0, 1);
    EXPECT_EQ(one.getBRDF(BSDF_FRONT), &one);
    EXPECT_EQ(one.getBRDF(BSDF_BACK), nullptr);
    EXPECT_EQ(two.getBRDF(BSDF_BACK), two.getBRDF(BSDF_FRONT));
    Color m(4, 4, 4);
    EXPECT_EQ(one.getDiffuseColor(m).r, 2.0f);
    EXPECT_EQ(m.r, 0.0f);
    // Clearing does not depend on the value: negative and very large multipliers end black as
    // well.
    m = Color(-7, 1e30f, 3);
    one.getLightMult(m);
    EXPECT_EQ(m.g, 0.0f);

    // Transparency is black, so opacity is white; above 1 transparency never goes negative.
    LumoContext ctx;
    EXPECT_EQ(one.getOpacity(ctx).r, 1.0f);
    struct Clear : DiffuseBRDF_roughness {
        Color getTransparency(const LumoContext&) override { return Color(2, 0.5f, 0); }
    } clear;
    EXPECT_EQ(clear.getOpacity(ctx).r, 0.0f);
    EXPECT_EQ(clear.getOpacity(ctx).g, 0.5f);

    // Without diffuse light the trace still writes a complete result: black, but with full alpha
    // and no transparency.
    one.traceForward(ctx, 0);
    EXPECT_EQ(ctx.resultColor.r, 0.0f);
    EXPECT_EQ(ctx.resultAlpha.r, 1.0f);
    EXPECT_EQ(ctx.resultTransparency.r + ctx.resultAlphaTransparency.r, 0.0f);
}

}  // namespace
}  // namespace LumoUtils
