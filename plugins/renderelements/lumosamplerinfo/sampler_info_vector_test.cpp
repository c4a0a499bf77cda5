/*
 * Checks the vector calculations against values worked out by hand, using the fixed context in
 * place of a renderer. One test covers the ray directions, one the UVW modes, and the last goes
 * through types, spaces and outputs. That last test changes one settings object step by step, so
 * each expectation depends on the assignments above it and the steps cannot be reordered freely.
 */
#include "sampler_info_vector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sampler_info_test_context.h"

namespace LumoUtils {
namespace {

using samplerinfo_test::FixedContext;

// Compares with a small tolerance because the directions pass through float square roots; the
// label names the failing case.
void expectNear(const Point3& a, const Point3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(SamplerInfoVector, ReflectionAndRefractionOnHandComputedRays) {
    const float h = std::sqrt(0.5f);
    const Point3 up(0, 1, 0);
    expectNear(reflectView(Point3(h, -h, 0), up), Point3(h, h, 0), "mirror at 45 degrees");
    // Index 1 leaves the ray as it is.
    expectNear(refractView(Point3(h, -h, 0), up, 1.0f), Point3(h, -h, 0), "index 1");
    // Entering glass of 1.5 at 45 degrees: sin t = sin 45 / 1.5.
    float st = h / 1.5f, ct = std::sqrt(1 - st * st);
    // The sine is 0.7071 / 1.5 = 0.4714 and the cosine 0.8819, negative in y because the ray goes
    // on downwards.
    expectNear(refractView(Point3(h, -h, 0), up, 1.5f), Point3(st, -ct, 0), "into 1.5");
    // Leaving 1.5 at 30 degrees: sin t = 1.5 sin 30.
    expectNear(refractView(Point3(0.5f, std::sqrt(0.75f), 0), up, 1.5f),
               Point3(0.75f, std::sqrt(1 - 0.5625f), 0), "out of 1.5");
    // From inside at a grazing angle: total internal reflection gives the mirror direction.
    Point3 grazing(0.9f, std::sqrt(1 - 0.81f), 0);
    // The sine would be 0.9 * 1.6 = 1.44, above 1, so no refracted ray exists and y changes sign.
    expectNear(refractView(grazing, up, 1.6f), Point3(grazing.x, -grazing.y, 0), "inside");
    // Entering a medium of index below 1 past its critical angle keeps the fixed cosine.
    Point3 q = refractView(Point3(0.8f, -0.6f, 0), up, 0.5f);
    // The sine is 0.8 / 0.5 = 1.6. It stays as the x part next to the fixed cosine, and
    // normalising brings the length back to 1.
    Point3 expected = Point3(1.6f, -0.31224993f, 0).Normalize();
    expectNear(q, expected, "beyond the critical angle");
}

TEST(SamplerInfoVector, UVWModes) {
    // The tile cases pin down the edges: 1 stays 1, while 2 wraps to 0 and -0.25 to 0.75.
    struct Case {
        Point3 in;
        int mode;
        Point3 out;
    } cases[] = {
        {{1.5f, -0.2f, 0.3f}, kUVWClamp, {1, 0, 0.3f}},
        {{1.25f, 0.5f, 1.0f}, kUVWTile, {0.25f, 0.5f, 1.0f}},
        {{-0.25f, 2.0f, 0.0f}, kUVWTile, {0.75f, 0.0f, 0.0f}},
        {{1.5f, -0.2f, 7.0f}, kUVWAsIs, {1.5f, -0.2f, 7.0f}},
    };
    for (const Case& c : cases)
        expectNear(applyUVWMode(c.in, c.mode), c.out, "uvw");
}

TEST(SamplerInfoVector, TypesSpacesAndOutputs) {
    FixedContext sc;
    SamplerInfoSettings s;
    s.point_multiplier = 2;
    expectNear(samplerInfoVector(sc, s), Point3(2, 4, 6), "world point");
    s.output = 1;  // points take no colour mapping
    expectNear(samplerInfoVector(sc, s), Point3(2, 4, 6), "point, colour output");
    s.coord_system = kSpaceObject;
    // The object origin is subtracted before scaling: (1 - 10) * 2 = -18.
    expectNear(samplerInfoVector(sc, s), Point3(-18, 4, 6), "object point");
    s.coord_system = kSpaceCamera;
    s.point_multiplier = 1;
    // With the camera at z = 100 the point's z becomes 3 - 100 = -97.
    expectNear(samplerInfoVector(sc, s), Point3(1, 2, -97), "camera point");

    s.type = kSamplerNormal;
    s.coord_system = kSpaceWorld;
    expectNear(samplerInfoVector(sc, s), Point3(0.5f, 0.5f, 1.0f), "normal as colour");
    sc.normal = Point3(1, 0, 0);
    s.output = 0;
    s.coord_system = kSpaceCamera;
    // The context flips x for camera vectors, so a negative x proves that the camera conversion
    // was used.
    expectNear(samplerInfoVector(sc, s), Point3(-1, 0, 0), "camera normal");

    // A relative node at (10, 0, 0), turned a quarter about z.
    s.coord_system = kSpaceRelative;
    Matrix3 node(Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, 0, 1), Point3(10, 0, 0));
    s.relativeInverse = Inverse(node);
    // The node's y axis points along world -x, so world x reads as -y in its space. An offset of
    // 10 would show if the translation were applied.
    expectNear(samplerInfoVector(sc, s), Point3(0, -1, 0), "relative normal, no translation");
    s.type = kSamplerPoint;
    sc.point = Point3(10, 0, 0);
    expectNear(samplerInfoVector(sc, s), Point3(), "relative point at the node");

    s.type = kSamplerUVW;
    s.uvw_channel = 3;
    s.uvw_mode = kUVWClamp;
    s.output = 1;
    sc.uvw = Point3(1.5f, -0.2f, 0.3f);
    // The relative space and colour output are still set here, yet the clamped coordinates come
    // back unmapped.
    expectNear(samplerInfoVector(sc, s), Point3(1, 0, 0.3f), "uvw ignores space and output");
    EXPECT_EQ(sc.lastChannel, 3);

    s.type = kSamplerBumpNormal;
    s.coord_system = kSpaceWorld;
    Point3 bump(0, 0, 1);
    expectNear(samplerInfoVector(sc, s, &bump), Point3(0.5f, 0.5f, 1), "bump normal");
    // The zero vector becomes mid grey through the colour output, 0 * 0.5 + 0.5.
    expectNear(samplerInfoVector(sc, s), Point3(0.5f, 0.5f, 0.5f), "no stored bump normal");
    s.type = 17;
    s.point_multiplier = 3;
    s.coord_system = kSpaceWorld;
    // In world space the origin stays zero whatever the multiplier.
    expectNear(samplerInfoVector(sc, s), Point3(), "unknown type: the zero point");
}

}  // namespace
}  // namespace LumoUtils
