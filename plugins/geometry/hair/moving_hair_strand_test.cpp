/*
 * Checks moving hair against values worked out by hand: hits at the ray's time, interval ends,
 * skip ids, normals, boxes and splits, then a trace through the core. Most tests use a fixture
 * that skips expansion and ties one segment to a strand directly, so segment methods can be called
 * without a tree. Its rays run along +y from y = -5 at z = 1, halfway up a hair 2 long, and so
 * meet the hair at distance 5.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hair_test_support.h"
#include "lumocore/core.h"

namespace LumoUtils {
namespace {

constexpr float kR = 0.1f;

// A straight two-knot hair from z = 0 to 2 at x = x0 moving with velocity (vx, 0, 0) over
// [t0, t1]; its single segment expanded by hand.
struct MovingHair {
    MovingHair(float x0, float vx, float t0 = 0, float t1 = 1)
        : gen(2), hair(2, x0, 0, kR, 2.0f), vel(2, Point3(vx, 0, 0)), zero(2, Point3()) {
        strand = new MovingHairStrand;
        // The id has to be in place before init, which looks up the knot count by it.
        strand->id = 9;
        strand->init(&gen, t0, hair.knots.data(), hair.sideA.data(), hair.sideB.data(), t1,
                     vel.data(), zero.data(), zero.data(), everything());
        // Must follow init, which resets this to -1. With both ids at 40 the segment's index is 0.
        strand->firstSegmentId = 40;
        segment.owner = strand;
        segment.id = 40;
    }
    ~MovingHair() { delete strand; }
    // Wide enough that clipping to it leaves the hair's own bounds as they are.
    static MovingBox everything() {
        MovingBox b;
        b.t0 = -1e30f;
        b.t1 = 1e30f;
        b.position = b.velocity = StaticBox{{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}};
        return b;
    }
    static RayRecord ray(double x, float time) {
        RayRecord r = rayAlongY(x, 1.0);
        r.time = time;
        return r;
    }

    // The strand points into these members, so they must live as long as it does.
    TestGenerator gen;
    StraightHair hair;
    std::vector<Point3> vel, zero;
    MovingHairStrand* strand;
    MovingHairSegmentLine segment;
};

TEST(MovingHairStrand, HitsTheHairWhereItIsAtTheRayTime) {
    MovingHair m(0.0f, 1.0f);  // moves one unit along x over the shutter
    for (float tau : {0.0f, 0.5f, 1.0f}) {
        // Aimed 0.05 beside the axis as it stands at tau, half the radius of 0.1, hence the
        // coordinate of -0.5 across; z = 1 of 2 gives 0.5 along.
        RayRecord r = MovingHair::ray(tau + 0.05, tau);
        ASSERT_EQ(m.segment.intersectRay(r), 2) << tau;
        EXPECT_DOUBLE_EQ(r.hitT, 5.0);
        EXPECT_NEAR(r.hitCoords[0], -0.5f, 1e-5f);
        EXPECT_NEAR(r.hitCoords[1], 0.5f, 1e-5f);
        EXPECT_EQ(r.hitId, 9);
        EXPECT_EQ(m.segment.getPointAt(0.5f, tau), Point3(tau, 0, 1));
        // Aimed at where the hair was at time 0. By tau = 0.5 the hair covers x from 0.4 to 0.6,
        // so the ray at 0.05 misses.
        RayRecord stale = MovingHair::ray(0.05, tau);
        EXPECT_EQ(m.segment.intersectRay(stale), tau == 0.0f ? 2 : 0) << tau;
    }
}

TEST(MovingHairStrand, RaysOutsideTheIntervalAndSkipIdsMiss) {
    // The hair stands still and the rays cross its axis, so only the time or the skip id can make
    // them miss. At 0.2499 both differences to the ends are negative, their product is positive,
    // and the ray is outside.
    MovingHair m(0.0f, 0.0f, 0.25f, 0.75f);
    RayRecord open = MovingHair::ray(0.0, 0.25f);
    EXPECT_EQ(m.segment.intersectRay(open), 2);
    RayRecord r = MovingHair::ray(0.0, 0.75f);
    EXPECT_EQ(m.segment.intersectRay(r), 2) << "the interval's ends count as inside";
    r = MovingHair::ray(0.0, 0.2499f);
    EXPECT_EQ(m.segment.intersectRay(r), 0);
    r = MovingHair::ray(0.0, 0.7501f);
    EXPECT_EQ(m.segment.intersectRay(r), 0);
    r = MovingHair::ray(0.0, 0.5f);
    r.skipId = 9;
    EXPECT_EQ(m.segment.intersectRay(r), 0) << "the strand's id";
    r.skipId = 40;
    EXPECT_EQ(m.segment.intersectRay(r), 0) << "the segment's own id";
}

TEST(MovingHairStrand, StillHairMatchesTheStaticSegment) {
    // With zero velocity the knots come out the same at any tau, which is why the results can be
    // compared exactly.
    MovingHair m(0.0f, 0.0f);
    TestGenerator gen(2);
    StraightHair hair(2, 0, 0, kR, 2.0f);
    StaticHairStrand* s = hair.makeStrand(gen, 9);
    s->firstSegmentId = 40;
    StaticHairSegmentLine seg;
    seg.owner = s;
    seg.id = 40;
    for (float tau : {0.0f, 0.3f, 1.0f})
        for (double x : {0.0, 0.07, -0.03}) {
            // Two records are needed, because a hit is written into the ray and the smooth normal
            // reads it back from there.
            RayRecord a = MovingHair::ray(x, tau), b = MovingHair::ray(x, tau);
            ASSERT_EQ(m.segment.intersectRay(a), 2);
            ASSERT_EQ(seg.intersectRay(b), 2);
            EXPECT_EQ(a.hitT, b.hitT);
            EXPECT_EQ(a.hitCoords[0], b.hitCoords[0]);
            EXPECT_EQ(a.hitCoords[1], b.hitCoords[1]);
            EXPECT_EQ(m.segment.getSmoothNormal(a), seg.getSmoothNormal(b));
        }
    delete s;
}

TEST(MovingHairStrand, NormalsAndTheDefaultsOfTheStrand) {
    MovingHair m(0.0f, 1.0f);
    RayRecord r = MovingHair::ray(0.5, 0.5f);
    ASSERT_EQ(m.segment.intersectRay(r), 2);
    // Single rays: L x (L x d) with L not normalised, |L| = 2.
    Point3 g = m.segment.getGeomNormal(r);
    // L = (0, 0, 2) and d = (0, 1, 0) give L x d = (-2, 0, 0), and L x that is (0, -4, 0).
    EXPECT_NEAR(g.y, -4.0f, 1e-5f);
    Point3 n = m.segment.getSmoothNormal(r);
    EXPECT_NEAR(n.y, -1.0f, 1e-5f);
    // The moving strand keeps the zero defaults for its normal queries.
    r.hitPrimitive = &m.segment;
    // The record names the segment as the leaf hit, yet the strand does not pass the query on to
    // it.
    EXPECT_EQ(m.strand->getGeomNormal(r), Point3());
    EXPECT_EQ(m.strand->getSmoothNormal(r), Point3());
    EXPECT_EQ(m.strand->getType(), 4129);
    EXPECT_EQ(m.segment.getType(), 4128);
}

TEST(MovingHairStrand, BoxesAndSplits) {
    MovingHair m(0.0f, 2.0f);
    const MovingBox& b = m.strand->box;
    EXPECT_EQ(b.t0, 0.0f);
    EXPECT_EQ(b.t1, 1.0f);
    EXPECT_NEAR(b.position.min[0], -kR, 1e-7f);
    EXPECT_EQ(b.velocity.min[0], 2.0f);
    // Both ends of the velocity range are 2 because the sides do not move, so the corners share
    // the knots' velocity.
    EXPECT_EQ(b.velocity.max[0], 2.0f);

    // Clipped by the owner's moving box.
    MovingBox owner = MovingHair::everything();
    owner.t1 = 0.5f;
    owner.position.max[2] = 1.5f;
    owner.velocity.max[0] = 1.0f;
    MovingHairStrand clipped;
    clipped.id = 9;
    clipped.init(&m.gen, 0, m.hair.knots.data(), m.hair.sideA.data(), m.hair.sideB.data(), 1,
                 m.vel.data(), m.zero.data(), m.zero.data(), owner);
    EXPECT_EQ(clipped.box.t1, 0.5f);
    EXPECT_EQ(clipped.box.position.max[2], 1.5f);
    // The hair's velocity of 2 lies wholly above the owner's limit of 1, so only the upper bound
    // is checked.
    EXPECT_LE(clipped.box.velocity.max[0], 1.0f);
    EXPECT_EQ(clipped.firstSegmentId, -1);

    // Split value 4 cuts the velocity box; the position boxes stay whole.
    MovingBox seg, left, right;
    m.segment.getBBox(seg);
    // The cut falls exactly on the hair's one velocity, so both halves keep it.
    m.segment.splitBBox(4, 2.0f, left, right);
    EXPECT_EQ(left.velocity.max[0], 2.0f);
    EXPECT_EQ(right.velocity.min[0], 2.0f);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(left.position.min[a], seg.position.min[a]);
        EXPECT_EQ(right.position.max[a], seg.position.max[a]);
    }
    m.segment.splitBBox(0, 0.0f, left, right);
    EXPECT_EQ(left.position.max[0], 0.0f);
    EXPECT_EQ(right.position.min[0], 0.0f);
    EXPECT_EQ(left.velocity.min[0], 2.0f);
    EXPECT_EQ(left.t1, 1.0f);
    // The velocity box is flat at 0 along z, yet the strand's split writes the cut position of 0.5
    // as the left half's upper bound.
    m.strand->splitBBox(6, 0.5f, left, right);
    EXPECT_EQ(left.velocity.max[2], 0.5f);
    EXPECT_EQ(left.position.max[2], b.position.max[2]);
}

TEST(MovingHairStrand, ExpandsThroughTheCoreAndHitsAtTheRayTime) {
    LumoCore core;
    core.beginFrame();
    MovingHair m(0.0f, 1.0f);
    // Undoes the fixture's hand wiring, so that expansion takes its ids from the core instead of
    // keeping 40.
    m.strand->firstSegmentId = -1;
    m.strand->id = core.newPrimitiveID();
    core.addMovingDynamicPrimitive(m.strand, nullptr, m.strand->id);
    core.compileScene();
    RayRecord r = MovingHair::ray(0.75, 0.75f);
    ASSERT_TRUE(core.traceRay(r, 0));
    EXPECT_EQ(r.hitId, m.strand->id);
    // Two knots make a single segment, and the first ray has expanded it.
    EXPECT_EQ(core.primitiveServer().bytesInUse(), kHairSegmentBytes);
    const int first = m.strand->firstSegmentId;
    // Collapsing frees the segments but keeps their first id; the next ray expands the strand
    // again under the same ids.
    core.primitiveServer().collapseAll(0);
    EXPECT_EQ(m.strand->segmentHead, nullptr);
    r = MovingHair::ray(0.25, 0.25f);
    ASSERT_TRUE(core.traceRay(r, 0));
    EXPECT_EQ(m.strand->firstSegmentId, first);
    // Called while the strand still exists, since m is destroyed before core.
    core.endFrame();
}

}  // namespace
}  // namespace LumoUtils
