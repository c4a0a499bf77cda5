// The dirt sampler: its frame and lobe directions, the weight of hits by distance, rays through
// transparent occluders, the stepping past the surface a ray starts on, which hits count, and
// the environment.
#include <gtest/gtest.h>

#include "dirt_sampler.h"
#include "dirt_test_support.h"

namespace LumoUtils {
namespace {

using dirttest::Scene;
using dirttest::Square;

void expectNear(const Point3& a, const Point3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

DirtSamplerSetup upwards(float radius) {
    DirtSamplerSetup s;
    s.normal = Point3(0, 0, 1);
    s.radius = radius;
    s.occluded = Color(0, 0, 0);
    s.unoccluded = Color(1, 1, 1);
    return s;
}

// The occlusion a ray straight up from the floor's origin meets.
float occlusionUp(Scene& scene, const DirtSamplerSetup& setup) {
    LumoContext& rc = scene.floorContext();
    LumoContext* S =
        rc.spawnSecondary(2, Color(1, 1, 1), kRayTransparency | kRayOcclusion, setup.normal);
    DirtSampler sampler(rc, setup);
    float o = sampler.trace(rc, *S, Point3(0, 0, 1));
    rc.releaseSecondary(S);
    return o;
}

TEST(DirtSampler, FrameAndLobeDirections) {
    Scene scene({});
    LumoContext& rc = scene.floorContext();
    DirtSamplerSetup setup = upwards(10);
    setup.exponent = 1;
    DirtSampler sampler(rc, setup);
    expectNear(sampler.frameX, Point3(-0.836896f, 0.547361f, 0));
    expectNear(sampler.frameY, Point3(-0.547361f, -0.836896f, 0));
    expectNear(sampler.direction(rc, 0.25f, 0), Point3(-0.724773f, 0.474028f, 0.5f));
    // A normal along the first helper axis takes the second.
    setup.normal = Point3(0.643782f, 0.98432f, 0.324632f).Normalize();
    DirtSampler along(rc, setup);
    EXPECT_NEAR(along.frameX.Length(), 1, 1e-5f);
    EXPECT_NEAR(DotProd(along.frameX, setup.normal), 0, 1e-5f);
    // The secondary-ray offset moves the origin off the surface along the frame's axis.
    EXPECT_NEAR(sampler.origin[2], rc.core->getSecondaryRayOffset(), 1e-9);

    // Reflection modes with a negative exponent: the mirror direction only.
    setup = upwards(10);
    setup.mode = kDirtBlinn;
    setup.exponent = -1;
    DirtSampler mirror(rc, setup);
    for (float u : {0.1f, 0.9f})
        expectNear(mirror.direction(rc, u, 0.3f), Point3(0, 0, 1));
}

TEST(DirtSampler, HitsWeighByTheirDistanceWithTheFalloff) {
    const float R = 4;
    Scene scene({{R / 4 + 1e-4f, 100, 2, Color()}});
    for (auto [falloff, weight] : {std::pair{0.0f, 1.0f}, {1.0f, 0.75f}, {2.0f, 0.5625f}}) {
        DirtSamplerSetup setup = upwards(R);
        setup.falloff = falloff;
        EXPECT_NEAR(occlusionUp(scene, setup), weight, 1e-4f) << "falloff " << falloff;
    }
    // Beyond the radius nothing counts.
    EXPECT_EQ(occlusionUp(scene, upwards(R / 8)), 0.0f);
}

TEST(DirtSampler, TransparentOccludersLetTheRayGoOnWhenAsked) {
    const Color half(0.5f, 0.5f, 0.5f), clear(1, 1, 1);
    struct Case {
        std::vector<Square> squares;
        int workWithTransparency;
        float occlusion;
    } cases[] = {
        {{{1, 100, 2, half}, {2, 100, 3, half}}, 1, 0.75f},
        {{{1, 100, 2, half}, {2, 100, 3, half}}, 0, 1.0f},  // without: the first hit is all
        {{{1, 100, 2, clear}, {2, 100, 3, Color()}}, 1, 1.0f},
        {{{1, 100, 2, clear}}, 1, 0.0f},  // a clear occluder adds nothing
    };
    for (const Case& c : cases) {
        Scene scene(c.squares);
        DirtSamplerSetup setup = upwards(10);
        setup.workWithTransparency = c.workWithTransparency;
        EXPECT_NEAR(occlusionUp(scene, setup), c.occlusion, 1e-5f)
            << c.squares.size() << " squares, transparency " << c.workWithTransparency;
        if (!c.workWithTransparency) {
            EXPECT_EQ(scene.surfaces[0]->shaded, 0) << "occluders are shaded only when asked";
        }
    }
}

TEST(DirtSampler, ASurfaceWhereTheRayStartsIsSteppedOver) {
    for (auto [z, occlusion] : {std::pair{1e-4f + 5e-7f, 0.0f}, {1e-3f, 1.0f}}) {
        Scene scene({{z, 100, 2, Color()}});
        EXPECT_EQ(occlusionUp(scene, upwards(10)), occlusion) << "square at " << z;
    }
}

TEST(DirtSampler, WhichHitsCount) {
    // Squares at 1 (render id 2) and 2 (render id 3).
    auto occlusion = [](auto configure) {
        Scene scene({{1, 100, 2, Color()}, {2, 100, 3, Color()}});
        RenderIDList exclude, affect;
        DirtSamplerSetup setup = upwards(10);
        setup.excludeIDs = &exclude;
        setup.affectIDs = &affect;
        configure(scene, setup, exclude, affect);
        return occlusionUp(scene, setup);
    };
    EXPECT_EQ(occlusion([](Scene&, DirtSamplerSetup&, RenderIDList&, RenderIDList&) {}), 1.0f);
    // A hit left out of the result-affect list blocks the ray but adds nothing.
    EXPECT_EQ(occlusion([](Scene&, DirtSamplerSetup&, RenderIDList&, RenderIDList& affect) {
                  affect.ids.append(2);
              }),
              0.0f);
    EXPECT_EQ(occlusion([](Scene&, DirtSamplerSetup&, RenderIDList&, RenderIDList& affect) {
                  affect.ids.append(2);
                  affect.include = 1;
              }),
              1.0f);
    // The shaded object itself excluded: nothing counts.
    EXPECT_EQ(occlusion([](Scene&, DirtSamplerSetup&, RenderIDList& exclude, RenderIDList&) {
                  exclude.ids.append(1);
              }),
              0.0f);
    // A hit without the default shade-data facet does not count.
    EXPECT_EQ(occlusion([](Scene& s, DirtSamplerSetup&, RenderIDList&, RenderIDList&) {
                  s.surfaces[0]->answersFacet = false;
              }),
              0.0f);
    // Same object only: another object in front blocks the ray.
    EXPECT_EQ(occlusion([](Scene&, DirtSamplerSetup& setup, RenderIDList&, RenderIDList&) {
                  setup.sameObjectOnly = 1;
              }),
              0.0f);
}

TEST(DirtSampler, SameObjectOnlyCountsHitsOnTheShadedObject) {
    Scene scene({{1, 100, 2, Color()}});
    LumoContext& rc = scene.floorContext();
    rc.shadeable = scene.surfaces[0];  // the shaded object reaches over the point
    DirtSamplerSetup setup = upwards(10);
    setup.sameObjectOnly = 1;
    LumoContext* S = rc.spawnSecondary(2, Color(1, 1, 1), kRayTransparency, setup.normal);
    DirtSampler sampler(rc, setup);
    EXPECT_EQ(sampler.trace(rc, *S, Point3(0, 0, 1)), 1.0f);
    rc.releaseSecondary(S);
}

TEST(DirtSampler, SamplesBelowTheSurfaceAreDroppedAndUnoccludedOnesSeeTheEnvironment) {
    Scene scene({});
    scene.core.settings().background = Color(0.5f, 0.25f, 1);
    LumoContext& rc = scene.floorContext();
    DirtSamplerSetup setup = upwards(10);
    setup.normal = Point3(1, 0, 0);  // a normal bent flat: half its lobe lies under the floor
    setup.unoccluded = Color(0.5f, 0.5f, 0.5f);
    setup.environmentOcclusion = 1;
    DirtSampler sampler(rc, setup);
    LumoContext* S = rc.spawnSecondary(2, Color(1, 1, 1), kRayTransparency, setup.normal);
    ASSERT_LT(sampler.direction(rc, 1e-4f, 0.5f).z, 0);
    Color c(1, 1, 1);
    float weight = 1;
    // The sample value v comes from S's stream: search one that points below.
    for (int i = 0; i < 64 && weight != 0; ++i)
        sampler.sampleColor(c, rc, *S, 1e-4f, weight);
    EXPECT_EQ(weight, 0.0f);
    EXPECT_EQ(c, Color());
    EXPECT_EQ(sampler.occlusionSum, 0.0f);

    setup.normal = Point3(0, 0, 1);
    DirtSampler open(rc, setup);
    weight = 1;
    open.sampleColor(c, rc, *S, 0.5f, weight);
    EXPECT_EQ(weight, 1.0f);
    EXPECT_EQ(c, Color(0.25f, 0.125f, 0.5f)) << "unoccluded times the environment";
    rc.releaseSecondary(S);
}

}  // namespace
}  // namespace LumoUtils
