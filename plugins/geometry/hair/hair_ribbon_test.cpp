/*
 * Fires rays at hair segments whose hits can be worked out on paper and compares distance,
 * coordinates and normals with those numbers. The OneSegment fixture supplies a two-knot strand
 * with one segment, and most tests send it rays along +y. A ray record is filled by intersectRay
 * first and then handed to the normal queries, which depend on the hit stored in it. The later
 * tests hold the bunch path to the single-ray results and check position and tangent queries on a
 * bent strand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "hair_test_support.h"
#include "lumocore/primitive_server.h"
#include "lumocore/progress_log.h"

namespace LumoUtils {
namespace {

constexpr float kR = 0.1f;

// One segment from (0, 0, 0) to (0, 0, 2) of radius 0.1, expanded by hand; rays come from
// y = -5 along +y, so every hit lies at distance 5, across = -x / r and along = z / 2.
struct OneSegment {
    // A tip radius of 0 tapers the hair to a point, and a nonzero flat value makes the generator
    // ask for flat normals. The hair's arrays must outlive the strand, which reads them at each
    // test: changes made to them after construction take effect.
    explicit OneSegment(int flat = 0, float tipRadius = kR)
        : gen(2, flat), hair(2, 0, 0, kR, 2.0f) {
        hair.sideA[1] = Point3(tipRadius, 0, 0);
        hair.sideB[1] = Point3(0, tipRadius, 0);
        strand = hair.makeStrand(gen, 7);
        // The segment's place on the strand is its id minus this one, here 0, which selects knots
        // 0 and 1.
        strand->firstSegmentId = 100;
        segment = new StaticHairSegmentLine;
        segment->owner = strand;
        segment->id = 100;
    }
    // The body runs before the members are destroyed, so the strand goes while its generator and
    // arrays still exist.
    ~OneSegment() {
        delete segment;
        delete strand;
    }
    static RayRecord ray(double x, double z) { return rayAlongY(x, z); }

    TestGenerator gen;
    StraightHair hair;
    StaticHairStrand* strand;
    StaticHairSegmentLine* segment;
};

// For x = 0.05 and z = 0.5 the expected values are across = -0.05 / 0.1 = -0.5 and along = 0.5 / 2
// = 0.25. The id reported is the strand's 7, not the segment's 100.
TEST(HairRibbon, HitsAtHandComputedDistanceAndCoordinates) {
    OneSegment s;
    struct Case {
        double x, z;
        float across, along;
    } cases[] = {
        {0.0, 1.0, 0.0f, 0.5f},  // the very middle lies on the ribbon's diagonal
        {0.05, 0.5, -0.5f, 0.25f},    {-0.05, 1.5, 0.5f, 0.75f},
        {0.099, 0.02, -0.99f, 0.01f}, {-0.099, 1.98, 0.99f, 0.99f},
    };
    for (const Case& c : cases) {
        RayRecord r = OneSegment::ray(c.x, c.z);
        ASSERT_EQ(s.segment->intersectRay(r), 2) << c.x << " " << c.z;
        EXPECT_DOUBLE_EQ(r.hitT, 5.0);
        EXPECT_EQ(r.hitPrimitive, s.segment);
        EXPECT_EQ(r.hitId, 7);
        EXPECT_NEAR(r.hitCoords[0], c.across, 1e-5f) << c.x;
        EXPECT_NEAR(r.hitCoords[1], c.along, 1e-5f) << c.z;
        EXPECT_EQ(r.hitCoords[2], 0.0f);
        // The width vector points to the positive edge, at x = -r, and is r long.
        EXPECT_NEAR(r.hitVector0[0], -kR, 1e-7f);
        EXPECT_NEAR(r.hitVector1[0], -kR, 1e-7f);
    }
}

TEST(HairRibbon, MissesOutsideTheRibbonAndTheInterval) {
    OneSegment s;
    RayRecord r = OneSegment::ray(0.101, 1.0);
    EXPECT_EQ(s.segment->intersectRay(r), 0) << "beside the hair";
    r = OneSegment::ray(0.0, 2.01);
    EXPECT_EQ(s.segment->intersectRay(r), 0) << "beyond the tip";
    r = OneSegment::ray(-0.05, 2.0);
    EXPECT_EQ(s.segment->intersectRay(r), 2) << "a ray at a knot's height still hits";
    EXPECT_NEAR(r.hitCoords[1], 1.0f, 1e-6f);
    r = OneSegment::ray(0.0, 1.0);
    // With u = 4 and s = 20 the factor s - tmax * u is 0. The product is then not negative, so a
    // hit exactly at the limit is refused.
    r.tmax = 5.0;
    EXPECT_EQ(s.segment->intersectRay(r), 0) << "exactly at tmax";
    r = OneSegment::ray(0.0, 1.0);
    // Here the product is 0 times minus infinity, which is NaN. The negated comparison in
    // intersectRibbon turns that into a miss.
    r.tmin = 5.0;
    EXPECT_EQ(s.segment->intersectRay(r), 0) << "exactly at tmin, infinite tmax";
    r = OneSegment::ray(0.0, 1.0);
    r.tmax = 5.000001;
    EXPECT_EQ(s.segment->intersectRay(r), 2) << "just inside tmax";
    r = OneSegment::ray(0.0, 1.0);
    // Equals the strand's id, so the whole hair is skipped, not just one segment.
    r.skipId = 7;
    EXPECT_EQ(s.segment->intersectRay(r), 0) << "the ray leaves this hair";
    r = OneSegment::ray(0.0, 1.0);
    // The plane now lies at distance -5.
    r.dir[1] = -1;
    EXPECT_EQ(s.segment->intersectRay(r), 0) << "behind the ray";
}

TEST(HairRibbon, DegenerateGeometryMisses) {
    OneSegment coincident;
    // Equal knots leave no axis: the plane normal is zero, so u is 0 and the test ends before
    // dividing by it.
    coincident.hair.knots[1] = coincident.hair.knots[0];
    RayRecord r = OneSegment::ray(0.0, 0.0);
    EXPECT_EQ(coincident.segment->intersectRay(r), 0);

    OneSegment s;
    RayRecord along;  // direction in the ribbon plane: along the hair itself
    along.origin[0] = 0.05;
    along.origin[2] = -1;
    along.dir[0] = 0;
    along.dir[1] = 0;
    along.dir[2] = 1;
    EXPECT_EQ(s.segment->intersectRay(along), 0);

    OneSegment bald(0, 0.0f);
    // With both knots bare the two sides of the ribbon coincide and the lateral edge values e1 and
    // e4 are 0. The ray misses although it crosses the axis itself.
    bald.hair.sideA[0] = bald.hair.sideB[0] = Point3();
    r = OneSegment::ray(0.0, 1.0);
    EXPECT_EQ(bald.segment->intersectRay(r), 0);
}

TEST(HairRibbon, ZeroWidthAtTheSecondKnotRepeatsTheFirstWidthVector) {
    OneSegment s(0, 0.0f);
    // At a pointed tip p1 and n1 coincide, so the triangle (p0, p1, n1) is empty and the hit comes
    // from (p0, n1, n0). Repeating w0 keeps a direction for the smooth normal's blend right up to
    // the tip.
    RayRecord r = OneSegment::ray(0.0, 0.2);
    ASSERT_EQ(s.segment->intersectRay(r), 2);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(r.hitVector1[a], r.hitVector0[a]);
}

TEST(HairRibbon, NormalsOfACylindricalHair) {
    OneSegment s;
    for (double x : {0.0, 0.05, -0.08}) {
        RayRecord r = OneSegment::ray(x, 1.0);
        ASSERT_EQ(s.segment->intersectRay(r), 2);
        // The geometric normal ignores where across the ribbon the ray lands, so it is the same
        // for each x.
        Point3 g = s.segment->getGeomNormal(r);
        EXPECT_NEAR(g.x, 0, 1e-6f);
        EXPECT_NEAR(g.y, -1, 1e-6f);
        EXPECT_NEAR(g.z, 0, 1e-6f);
        // On a cylinder of radius r the normal at x is (x / r, -sqrt(1 - (x / r)^2), 0).
        float q = float(x) / kR;
        // For x = 0.05 the across value is -0.5 and the unit width vector (-1, 0, 0), giving x =
        // 0.5; the facing part supplies y = -sqrt(1 - 0.25), about -0.866.
        Point3 n = s.segment->getSmoothNormal(r);
        EXPECT_NEAR(n.x, q, 1e-5f);
        EXPECT_NEAR(n.y, -std::sqrt(1 - q * q), 1e-5f);
        EXPECT_NEAR(n.z, 0, 1e-6f);
    }
    // Flat mode returns the facing direction alone, so even at x = 0.09, where a round hair would
    // give 0.9, the normal's x stays 0.
    OneSegment flat(1);
    for (double x : {0.0, 0.09, -0.09}) {
        RayRecord r = OneSegment::ray(x, 1.0);
        ASSERT_EQ(flat.segment->intersectRay(r), 2);
        Point3 n = flat.segment->getSmoothNormal(r);
        EXPECT_NEAR(n.x, 0, 1e-6f);
        EXPECT_NEAR(n.y, -1, 1e-6f);
    }
}

TEST(HairRibbon, BunchGivesTheSingleRayHits) {
    OneSegment s;
    RayBunch bunch;
    BunchHits hits;
    const double xs[4] = {0.0, 0.05, 0.5, -0.05};  // the third misses
    float lower[4], upper[4];
    // Lists the slots backwards, so results must be stored by slot number and not by position in
    // this list.
    int active[4] = {3, 2, 1, 0};
    for (int i = 0; i < 4; ++i) {
        bunch.origin[0][i] = float(xs[i]);
        bunch.origin[1][i] = -5;
        bunch.origin[2][i] = 1;
        bunch.dir[0][i] = 0;
        bunch.dir[1][i] = 1;
        bunch.dir[2][i] = 0;
        bunch.time[i] = 0;
        bunch.skipId[i] = kNoSkipId;
        hits.t[i] = 1e30;
        hits.primitive[i] = nullptr;
        hits.hit[i] = 0;
        lower[i] = 0;
        upper[i] = 1e30f;
    }
    bunch.count = 4;
    // The hair is at distance 5, so this slot must keep its earlier hit even though its upper
    // limit is still 1e30.
    hits.t[0] = 4.0;  // slot 0 already hit something nearer
    s.segment->intersectBunch(bunch, hits, lower, upper, active, 4);
    EXPECT_EQ(bunch.allMissed, 0);
    EXPECT_EQ(hits.hit[0], 0);
    EXPECT_EQ(hits.hit[2], 0);
    for (int slot : {1, 3}) {
        RayRecord r = OneSegment::ray(xs[slot], 1.0);
        ASSERT_EQ(s.segment->intersectRay(r), 2);
        EXPECT_EQ(hits.hit[slot], 1);
        // Exact equality is possible because the ribbon's plane normal is (0, 4, 0) here: x does
        // not enter the distance, and intersectRibbon rounds the origin to float before its edge
        // tests.
        EXPECT_EQ(hits.t[slot], r.hitT);
        EXPECT_EQ(hits.primitive[slot], s.segment);
        EXPECT_EQ(hits.id[slot], 7);
        EXPECT_EQ(hits.coords[slot][0], r.hitCoords[0]);
        EXPECT_EQ(hits.coords[slot][1], r.hitCoords[1]);
        Point3 n = s.segment->getSmoothNormalBunch(bunch, hits, slot);
        Point3 m = s.segment->getSmoothNormal(r);
        EXPECT_EQ(n, m);
    }
    RayBunch none = bunch;
    none.allMissed = 1;
    // Only the slot that passes beside the hair is tested, so the flag set above must survive the
    // call.
    int far[1] = {2};
    s.segment->intersectBunch(none, hits, lower, upper, far, 1);
    EXPECT_EQ(none.allMissed, 1);
}

TEST(HairSegmentShading, PointCoordinateAndTangent) {
    TestGenerator gen(4);
    StraightHair hair(4, 0, 0, kR);
    hair.knots[3] = Point3(1, 0, 2);  // the last segment bends towards +x
    StaticHairStrand* strand = hair.makeStrand(gen, 3);
    strand->firstSegmentId = 10;
    StaticHairSegmentLine seg;
    seg.owner = strand;
    seg.id = 12;  // the last of three segments
    EXPECT_EQ(seg.getPointAt(0.5f), Point3(0.5f, 0, 2));
    // The coordinate is (12 - 10 + 0) / 3, counted in segments and not in arc length.
    EXPECT_FLOAT_EQ(seg.getStrandCoordinate(0.0f), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(seg.getStrandCoordinate(1.0f), 1.0f);
    // Knot 2: the central difference knot 3 - knot 1, unit; knot 3: the last segment, unit.
    Point3 t = seg.getTangentAt(1.0f);
    EXPECT_NEAR(t.x, 1, 1e-6f);
    EXPECT_NEAR(t.z, 0, 1e-6f);
    // Knot 3 - knot 1 is (1, 0, 2) - (0, 0, 1) = (1, 0, 1), whose unit vector has sqrt(0.5) in x
    // and z.
    Point3 t0 = seg.getTangentAt(0.0f);
    EXPECT_NEAR(t0.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(t0.z, std::sqrt(0.5f), 1e-6f);
    seg.id = 10;
    EXPECT_FLOAT_EQ(seg.getStrandCoordinate(0.0f), 0.0f);
    delete strand;
}

}  // namespace
}  // namespace LumoUtils
