// LumoDirt's evaluation: where it gives nothing, indirect-light rays, the lobe exponents,
// occlusion over the floor, the per-thread cache and the reflection channels, excluded
// objects, and the block's identity.
#include <gtest/gtest.h>

#include <host/interface.h>
#include <host/iparamb2.h>

#include "dirt_test_support.h"
#include "dirt_tex.h"

namespace LumoUtils {
namespace {

using dirttest::Scene;

// Gives each test a new texture with its block, and afterwards deletes it and resets the scene, so
// nodes created by one test don't reach the next.
class DirtEval : public ::testing::Test {
  protected:
    void SetUp() override { pb = dirt->GetParamBlock(0); }
    void TearDown() override {
        dirt->DeleteMe();
        GetCOREInterface()->ResetScene();
    }
    // Runs the calls in render order. Update picks up block values set just before, and both it
    // and RenderBegin drop the cache, so each call here samples afresh. Tests that need a cache
    // hit call EvalColor directly.
    AColor eval(LumoContext& rc) {
        Interval valid = FOREVER;
        dirt->Update(0, valid);
        dirt->RenderBegin(0);
        return dirt->EvalColor(rc);
    }
    LumoDirt* dirt = new LumoDirt;
    IParamBlock2* pb = nullptr;
};

void expectColor(const AColor& c, const AColor& expected, const char* what) {
    EXPECT_NEAR(c.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(c.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(c.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(c.a, expected.a, 1e-5f) << what;
}

TEST_F(DirtEval, GivesNothingOutsideTheRendererTooDeepAndForADegenerateNormal) {
    // No Update has run yet; a plain host context is turned away before any parameter is read.
    ShadeContext host;
    expectColor(dirt->EvalColor(host), AColor(0, 0, 0, 0), "host context");
    Scene scene({});
    LumoContext& rc = scene.floorContext();
    rc.rayDepth = kDirtMaxRayDepth;
    expectColor(eval(rc), AColor(0, 0, 0, 0), "ray depth 150");
    rc.rayDepth = 0;
    // The floor's normal is (0, 0, 1), so this bias cancels it to length 0 and leaves no direction
    // to sample.
    pb->SetValue(dirt_bias, 0, Point3(0, 0, -1));
    expectColor(eval(rc), AColor(0, 0, 0, 0), "bias against the normal");
}

TEST_F(DirtEval, IndirectLightRaysTakeTheUnoccludedColourWhenIgnored) {
    Scene scene({{1, 100, 2, Color()}});  // anything traced would be occluded
    pb->SetValue(dirt_unoccluded_color, 0, Color(0.5f, 0.25f, 1));
    LumoContext& rc = scene.floorContext();
    // The ray kind and the ray flag each mark an indirect ray by themselves, so they are set one
    // at a time.
    rc.kind = RayKind::GI;
    expectColor(eval(rc), AColor(0.5f, 0.25f, 1, 1), "kind 3");
    EXPECT_EQ(scene.surfaces[0]->hits, 0) << "no ray traced";
    rc.kind = RayKind::Camera;
    rc.rayFlags = kRayGI;
    // Alpha now carries the occlusion, and an ignored ray has none: the expected alpha changes
    // from 1 to 0.
    pb->SetValue(dirt_affect_alpha, 0, 1);
    expectColor(eval(rc), AColor(0.5f, 0.25f, 1, 0), "flag 0x20, alpha affected");
    // Not ignored, a GI ray takes one sample: fully occluded here.
    pb->SetValue(dirt_ignore_for_gi, 0, 0);
    expectColor(eval(rc), AColor(0, 0, 0, 1), "one sample");
    EXPECT_EQ(scene.surfaces[0]->hits, 1);
}

TEST_F(DirtEval, LobeExponentsFollowTheModeAndGlossiness) {
    // A plain context is enough because no glossiness map is set, and exponentAt passes the
    // context on just to that map.
    ShadeContext sc;
    struct Case {
        int mode;
        float glossiness;
        // At glossiness 0.5, modes 1 and 2 give 1 / 0.5^3.5 - 1 = 10.3137 and mode 3 gives 1 /
        // 0.5^2 - 1 = 3.
        float exponent;
    } cases[] = {{0, 0.5f, 1.0f},  // the distribution
                 {1, 0.5f, 10.3137f}, {2, 0.5f, 10.3137f}, {3, 0.5f, 3.0f},
                 {1, 1.0f, -1.0f},    {3, 1.0f, -1.0f}};
    for (const Case& c : cases) {
        pb->SetValue(dirt_mode, 0, c.mode);
        pb->SetValue(dirt_reflection_glossiness, 0, c.glossiness);
        Interval valid = FOREVER;
        dirt->Update(0, valid);
        EXPECT_NEAR(dirt->exponentAt(sc), c.exponent, 1e-4f) << c.mode << " " << c.glossiness;
    }
}

TEST_F(DirtEval, ReflectionOcclusionWritesItsChannelsAlsoFromTheCache) {
    Scene scene({{1, 100, 2, Color()}});
    pb->SetValue(dirt_mode, 0, 1);
    pb->SetValue(dirt_reflection_glossiness, 0, 1.0f);  // the mirror direction: up, occluded
    pb->SetValue(dirt_occluded_color, 0, Color(0.25f, 0.3f, 0.5f));
    pb->SetValue(dirt_unoccluded_color, 0, Color(0.5f, 0, 1));
    LumoContext& rc = scene.floorContext();
    scene.writer().beginSample();
    expectColor(eval(rc), AColor(0.25f, 0.3f, 0.5f, 1), "occluded");
    const int traced = scene.surfaces[0]->hits;
    // Each of the 8 * 8 samples follows the same mirror direction and meets the roof once.
    EXPECT_EQ(traced, 64) << "subdivs 8 squared";
    auto channel = [&](int alias) {
        const int id = scene.channelOf(alias);
        const float* v = scene.writer().value(id);
        EXPECT_TRUE(scene.writer().written(id)) << alias;
        return AColor(v[0], v[1], v[2], 1);
    };
    expectColor(channel(kDirtRawChannel), AColor(0.25f, 0.3f, 0.5f, 1), "raw");
    expectColor(channel(kDirtUnoccludedChannel), AColor(0.5f, 0, 1, 1), "unoccluded");
    // The ratio is taken per channel: 0.25 / 0.5 = 0.5 in red and 0.5 / 1 = 0.5 in blue. Green has
    // no unoccluded value to divide by.
    expectColor(channel(kDirtRatioChannel), AColor(0.5f, 1, 0.5f, 1), "an unoccluded 0 gives 1");

    // Starting a new sample first means the channels checked below were written by the cached call
    // and not left from the one before.
    scene.writer().beginSample();
    expectColor(dirt->EvalColor(rc), AColor(0.25f, 0.3f, 0.5f, 1), "the same point again");
    EXPECT_EQ(scene.surfaces[0]->hits, traced) << "a cache hit traces nothing";
    expectColor(channel(kDirtRatioChannel), AColor(0.5f, 1, 0.5f, 1), "again from the cache");
    // A new shading point (a new key) samples again.
    rc.takeHit(1, rc.hit);
    dirt->EvalColor(rc);
    // Another 64 samples were traced, 128 in all.
    EXPECT_EQ(scene.surfaces[0]->hits, 2 * traced);

    // The ambient mode writes no channel.
    pb->SetValue(dirt_mode, 0, 0);
    scene.writer().beginSample();
    // Goes through eval because the new mode reaches the texture's fields in Update.
    eval(rc);
    for (int c = 0; c < scene.writer().channelCount(); ++c)
        EXPECT_FALSE(scene.writer().written(c)) << c;
}

TEST_F(DirtEval, TheFloorDarkensUnderAnOccluderAndExcludedObjectsGetNothing) {
    Scene scene({{1, 2, 2, Color()}});  // a 4 x 4 roof at height 1
    pb->SetValue(dirt_radius, 0, 10.0f);
    pb->SetValue(dirt_subdivs, 0, 16);
    pb->SetValue(dirt_affect_alpha, 0, 1);
    AColor under = eval(scene.floorContext(0, 0));
    // The roof ends at x = 2, which is 48 away from this point and far beyond the radius of 10.
    AColor aside = eval(scene.floorContext(50, 0));
    EXPECT_LT(under.r, 0.5f);
    EXPECT_GT(under.a, 0.5f) << "the alpha is the occlusion";
    expectColor(aside, AColor(1, 1, 1, 0), "nothing within the radius");

    Interface* ip = GetCOREInterface();
    // This node has no tie to the scene's floor object. It stands in the list for its render id,
    // and the match is made by that number alone.
    INode* floorNode = ip->CreateObjectNode(nullptr);
    floorNode->SetRenderID(1);  // the floor's
    dirt->exclusionList.Append(floorNode);
    expectColor(eval(scene.floorContext(0, 0)), AColor(0, 0, 0, 0), "excluded");
    // The list still holds the floor's id, so the same entry that shut the floor out now lets it
    // in.
    dirt->exclusionList.SetFlag(NT_INCLUDE);  // include mode: only listed objects receive it
    EXPECT_LT(eval(scene.floorContext(0, 0)).r, 0.5f);
    dirt->exclusionList.SetSize(0);
    EXPECT_LT(eval(scene.floorContext(0, 0)).r, 0.5f) << "an empty include list excludes none";
}

TEST_F(DirtEval, ManySubdivisionsDoNotOverflowTheSampleCount) {
    Scene scene({});
    pb->SetValue(dirt_subdivs, 0, 50000);  // squared: past the largest int
    // With the default of 1, the GI flag set below would return the unoccluded colour before any
    // sampling.
    pb->SetValue(dirt_ignore_for_gi, 0, 0);
    LumoContext& rc = scene.floorContext();
    rc.rayFlags = kRayGI;  // one sample, so the test stays quick
    expectColor(eval(rc), AColor(1, 1, 1, 1), "open sky");
}

TEST_F(DirtEval, TheBlockAndTheSubTextures) {
    ParamBlockDesc2* d = pb->GetDesc();
    EXPECT_EQ(std::string(d->int_name), "SkeletonTexmap parameters");
    // The parameter ids run from 0 to 30, and the three unused ones count as well.
    EXPECT_EQ(d->Count(), 31);
    EXPECT_FLOAT_EQ(pb->GetFloat(dirt_radius), 10.0f);
    EXPECT_EQ(pb->GetInt(dirt_subdivs), 8);
    EXPECT_EQ(pb->GetInt(dirt_ignore_for_gi), 1);
    EXPECT_EQ(pb->GetColor(dirt_unoccluded_color), Color(1, 1, 1));
    pb->SetValue(dirt_subdivs, 0, 0);
    EXPECT_EQ(pb->GetInt(dirt_subdivs), 1) << "the range starts at 1";
    EXPECT_EQ(dirt->NumSubTexmaps(), 4);
    EXPECT_EQ(dirt->GetSubTexmapSlotName(3), "Glossiness");
    // Indices past either end, 4 here and -1 below, give an empty name or a null map.
    EXPECT_EQ(dirt->GetSubTexmapSlotName(4), "");
    EXPECT_EQ(dirt->GetSubTexmap(-1), nullptr);
    MSTR name;
    dirt->GetClassName(name);
    EXPECT_EQ(name, "LumoDirt");
    EXPECT_EQ(dirt->ClassID(), kLumoDirtClassID);
    EXPECT_EQ(dirt->SuperClassID(), TEXMAP_CLASS_ID);
}

}  // namespace
}  // namespace LumoUtils
