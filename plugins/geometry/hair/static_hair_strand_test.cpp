/*
 * Checks strands and their segments at two levels. TracedHairs registers three straight hairs with
 * a real core, so that expansion, collapse, skipping and normals are seen through rays. The box
 * and split tests build one segment by hand under a strand that no server expands, and so set its
 * owner and ids themselves. Rays from rayAlongY start at y = -5 and run along +y at the given x
 * and z; the hairs run along z with a knot at each whole number.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "hair_test_support.h"
#include "lumocore/core.h"

namespace LumoUtils {
namespace {

std::vector<int> segmentIds(const StaticHairStrand& s) {
    std::vector<int> ids;
    for (const StaticHairSegmentLine* g = s.segmentHead; g; g = g->next)
        ids.push_back(g->id);
    return ids;
}

// Strands registered with a real core: its server expands them when a ray enters their box
// and collapses them at the end of the frame.
struct TracedHairs {
    // Three hairs of five knots stand at y = 0, 2 and 4. They are added between beginFrame and
    // compileScene, so that the compiled scene holds them when the first ray is traced.
    TracedHairs() : gen(5) {
        core.beginFrame();
        for (int h = 0; h < 3; ++h) {
            hairs.emplace_back(5, 0.0f, 2.0f * float(h), 0.1f);
            StaticHairStrand* s = hairs.back().makeStrand(gen, core.newPrimitiveID());
            strands.push_back(s);
            core.addDynamicPrimitive(s, nullptr, s->id);
        }
        core.compileScene();
    }
    ~TracedHairs() {
        // Ending the frame collapses the strands while they still exist, so it has to come before
        // the deletes.
        core.endFrame();
        for (StaticHairStrand* s : strands)
            delete s;
    }

    TestGenerator gen;
    std::vector<StraightHair> hairs;
    std::vector<StaticHairStrand*> strands;
    LumoCore core;
};

TEST(StaticHairStrand, ExpandsOnFirstRayAndKeepsIdsOverCollapse) {
    TracedHairs t;
    DynamicPrimitiveServer& server = t.core.primitiveServer();
    StaticHairStrand& first = *t.strands[0];
    EXPECT_EQ(first.segmentHead, nullptr);

    RayRecord r = rayAlongY(0.0, 2.5);
    ASSERT_TRUE(t.core.traceRay(r, 0));
    ASSERT_NE(first.firstSegmentId, -1);
    const int f = first.firstSegmentId;
    // Pushed at the front: the head is the last segment.
    EXPECT_EQ(segmentIds(first), (std::vector<int>{f + 3, f + 2, f + 1, f}));
    EXPECT_EQ(first.segmentTail->id, f);
    EXPECT_EQ(r.hitId, first.id);
    // z = 2.5 lies between knots 2 and 3, hence index 2.
    EXPECT_EQ(static_cast<const StaticHairSegmentLine*>(r.hitPrimitive)->index(), 2);
    EXPECT_EQ(server.bytesInUse(), 4 * kHairSegmentBytes);
    // Reserving zero ids reads the counter without moving it; the same reading after the second
    // expansion shows that no new ids were taken.
    int idsAfterFirst = server.reserveIds(0);

    server.collapseAll(0);
    EXPECT_EQ(first.segmentHead, nullptr);
    EXPECT_EQ(first.segmentTail, nullptr);
    EXPECT_EQ(server.bytesInUse(), 0);

    r = rayAlongY(0.0, 0.5);
    ASSERT_TRUE(t.core.traceRay(r, 0));
    EXPECT_EQ(first.firstSegmentId, f);
    EXPECT_EQ(segmentIds(first), (std::vector<int>{f + 3, f + 2, f + 1, f}));
    EXPECT_EQ(server.reserveIds(0), idsAfterFirst) << "ids are reserved once per strand";
    EXPECT_EQ(t.strands[1]->segmentHead, nullptr) << "no ray entered the second hair";
}

TEST(StaticHairStrand, SkipIdLetsARayLeaveItsHairOnly) {
    TracedHairs t;
    // Along +y through all three hairs (at y = 0, 2, 4).
    RayRecord r = rayAlongY(0.0, 1.5);
    ASSERT_TRUE(t.core.traceRay(r, 0));
    EXPECT_EQ(r.hitId, t.strands[0]->id);
    EXPECT_DOUBLE_EQ(r.hitT, 5.0);

    RayRecord next = rayAlongY(0.0, 1.5);
    // The first hit is at t = 5, so the new ray starts at y = 0. Skipping the first hair's id
    // leaves the one at y = 2, hit at t = 2.
    next.origin[1] = -5 + r.hitT;  // starts on the hair it leaves, with no offset
    next.skipId = r.hitId;
    ASSERT_TRUE(t.core.traceRay(next, 0));
    EXPECT_EQ(next.hitId, t.strands[1]->id);
    EXPECT_DOUBLE_EQ(next.hitT, 2.0);
}

TEST(StaticHairStrand, NormalQueriesGoToTheHitLeaf) {
    TracedHairs t;
    RayRecord r = rayAlongY(0.05, 1.0);
    ASSERT_TRUE(t.core.traceRay(r, 0));
    const GeometryGenerator& leaf = *r.hitPrimitive;
    EXPECT_EQ(t.strands[0]->getGeomNormal(r), leaf.getGeomNormal(r));
    EXPECT_EQ(t.strands[0]->getSmoothNormal(r), leaf.getSmoothNormal(r));
    EXPECT_NE(t.strands[0]->getSmoothNormal(r), Point3());
    // With the strand itself as the hit primitive there is no leaf to ask, and the answer is the
    // zero vector instead of an endless call to itself.
    RayRecord onStrand = r;
    onStrand.hitPrimitive = t.strands[0];
    EXPECT_EQ(t.strands[0]->getGeomNormal(onStrand), Point3());
}

TEST(StaticHairStrand, IntersectHitRecordThroughTheCore) {
    TracedHairs t;
    LumoContext& ctx = t.core.rootContext(0);
    double o[3] = {0.0, -5.0, 3.5};
    float d[3] = {0, 1, 0};
    ctx.setRay(o, d, 0, 1e30);
    HitRecord hit;
    ASSERT_EQ(t.core.intersectScene(ctx, hit), 1);
    EXPECT_EQ(hit.id, t.strands[0]->id);
    EXPECT_NEAR(hit.point[1], 0.0, 1e-9);
    // Both normals point back against the ray, which travels along +y; on the axis at x = 0 the
    // smooth one agrees with the geometric one.
    EXPECT_NEAR(hit.geomNormal.y, -1.0f, 1e-6f);
    EXPECT_NEAR(hit.smoothNormal.y, -1.0f, 1e-6f);
    EXPECT_EQ(hit.primitive->getType(), StaticHairSegmentLine::kType);
}

TEST(StaticHairStrand, TypeCodesAndFlags) {
    TestGenerator gen(2);
    StraightHair hair(2, 0, 0, 0.1f);
    StaticHairStrand* s = hair.makeStrand(gen, 1);
    StaticHairSegmentLine seg;
    seg.owner = s;
    EXPECT_EQ(s->getType(), 2337);
    EXPECT_EQ(seg.getType(), 2336);
    EXPECT_EQ(s->canExpand(), 1);
    EXPECT_EQ(seg.canExpand(), 0);
    EXPECT_EQ(s->getBBoxFlag(), 1);
    EXPECT_EQ(seg.getBBoxFlag(), 1);
    EXPECT_EQ(s->getIndex(), -1);
    EXPECT_EQ(s->getMemoryUsage(), 0);
    RayRecord r = rayAlongY(0.0, 0.5);
    EXPECT_EQ(s->intersectRay(r), 0) << "a strand is never hit itself";
    delete s;
}

// ---- boxes and splits ----

// A segment with a tilted, rotated cross-section from a seeded stream.
struct RandomSegment {
    explicit RandomSegment(std::mt19937& rng) : gen(2), hair(2, 0, 0, 0.1f) {
        std::uniform_real_distribution<float> u(-1, 1);
        for (int k = 0; k < 2; ++k) {
            hair.knots[k] = Point3(u(rng), u(rng), u(rng));
            hair.sideA[k] = Point3(u(rng), u(rng), u(rng)) * 0.3f;
            hair.sideB[k] = Point3(u(rng), u(rng), u(rng)) * 0.3f;
        }
        strand = hair.makeStrand(gen, 1);
        // Set by hand because no server expands this strand. The index is id minus firstSegmentId,
        // so the default of -1 would give 1 and read past the two knots.
        strand->firstSegmentId = 0;
        seg.owner = strand;
        seg.id = 0;
    }
    ~RandomSegment() { delete strand; }
    void corners(Point3 c[8]) const {
        for (int k = 0; k < 2; ++k)
            crossSectionCorners(hair.knots[k], hair.sideA[k], hair.sideB[k], c + 4 * k);
    }

    TestGenerator gen;
    StraightHair hair;
    StaticHairStrand* strand;
    StaticHairSegmentLine seg;
};

bool inside(const StaticBox& b, const Point3& p, float tol) {
    for (int a = 0; a < 3; ++a)
        if (p[a] < b.min[a] - tol || p[a] > b.max[a] + tol)
            return false;
    return true;
}

// Each of the 200 trials cuts a random segment within its box and samples 400 points of its hull.
// A point on one side of the plane must lie in that side's box, and a point exactly on the plane
// in both.
TEST(HairSplit, SegmentSplitBoundsEveryPointOfEachSide) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> w(0, 1);
    for (int trial = 0; trial < 200; ++trial) {
        RandomSegment s(rng);
        Point3 c[8];
        s.corners(c);
        StaticBox whole;
        s.seg.getBBox(whole);
        int axis = trial % 3;
        float pos = whole.min[axis] + (whole.max[axis] - whole.min[axis]) * w(rng);
        StaticBox left, right;
        s.seg.splitBBox(axis, pos, left, right);
        EXPECT_EQ(left.max[axis], pos);
        EXPECT_EQ(right.min[axis], pos);
        // Points of the segment's hull: random convex combinations of its corners.
        for (int k = 0; k < 400; ++k) {
            float wt[8], sum = 0;
            for (float& x : wt)
                sum += x = std::pow(w(rng), 4.0f);  // favours points near corners and edges
            // Dividing by the sum makes the weights add up to 1, which keeps p inside the hull.
            Point3 p;
            for (int i = 0; i < 8; ++i)
                p += c[i] * (wt[i] / sum);
            if (p[axis] <= pos) {
                ASSERT_TRUE(inside(left, p, 1e-5f)) << "trial " << trial;
            }
            if (p[axis] >= pos) {
                ASSERT_TRUE(inside(right, p, 1e-5f)) << "trial " << trial;
            }
        }
    }
}

TEST(HairSplit, RotatedCrossSectionCutAcross) {
    // The cross-section is a diamond; cutting it near its right tip, the right part still
    // spans y from -0.3 to 0.3, although its only corner there has y = 0.
    TestGenerator gen(2);
    StraightHair hair(2, 0, 0, 0.1f);
    for (int k = 0; k < 2; ++k) {
        hair.sideA[k] = Point3(0.5f, 0.5f, 0);
        hair.sideB[k] = Point3(0.5f, -0.5f, 0);
    }
    StaticHairStrand* strand = hair.makeStrand(gen, 1);
    strand->firstSegmentId = 0;
    StaticHairSegmentLine seg;
    seg.owner = strand;
    seg.id = 0;
    StaticBox left, right;
    // The outline is |x| + |y| = 1, so at x = 0.7 it reaches 0.3 either way in y. Cutting the box
    // alone would leave y from -1 to 1.
    seg.splitBBox(0, 0.7f, left, right);
    EXPECT_NEAR(right.min[1], -0.3f, 1e-6f);
    EXPECT_NEAR(right.max[1], 0.3f, 1e-6f);
    EXPECT_EQ(right.min[0], 0.7f);
    EXPECT_EQ(right.max[0], 1.0f);
    delete strand;
}

TEST(HairSplit, PlaneOutsideLeavesOneSideEmptyButTheClampedCoordinate) {
    TestGenerator gen(2);
    StraightHair hair(2, 0, 0, 0.1f);
    StaticHairStrand* strand = hair.makeStrand(gen, 1);
    strand->firstSegmentId = 0;
    StaticHairSegmentLine seg;
    seg.owner = strand;
    seg.id = 0;
    StaticBox left, right;
    // The segment ends at z = 1, below the plane, so the right side receives no points and keeps
    // its empty bounds except for the clamped minimum. The left box still ends at the plane, at 5
    // and not at 1.
    seg.splitBBox(2, 5.0f, left, right);
    EXPECT_EQ(right.min[2], 5.0f);
    EXPECT_EQ(right.max[2], kEmptyBoxMax);
    EXPECT_EQ(right.min[0], kEmptyBoxMin);
    EXPECT_EQ(left.max[2], 5.0f);
    EXPECT_NEAR(left.min[0], -0.1f, 1e-6f);

    StaticBox sl, sr;
    // The strand cuts its stored box, so the other coordinates pass to both sides unchanged.
    strand->splitBBox(0, 0.05f, sl, sr);
    EXPECT_EQ(sl.max[0], 0.05f);
    EXPECT_EQ(sr.min[0], 0.05f);
    EXPECT_EQ(sl.min[0], strand->box.min[0]);
    EXPECT_EQ(sr.max[2], strand->box.max[2]);
    delete strand;
}

TEST(HairBoxes, SegmentBoxIsClippedToTheStrandBox) {
    TestGenerator gen(2);
    StraightHair hair(2, 0, 0, 0.1f);
    StaticHairStrand* strand = hair.makeStrand(gen, 1);
    strand->firstSegmentId = 0;
    strand->box.max[2] = 0.5f;  // the owner's box cut the strand
    StaticHairSegmentLine seg;
    seg.owner = strand;
    seg.id = 0;
    StaticBox b;
    seg.getBBox(b);
    // The segment itself runs to z = 1. In x and y it lies inside the strand's box and keeps its
    // full 0.1 either way.
    EXPECT_EQ(b.max[2], 0.5f);
    EXPECT_NEAR(b.min[0], -0.1f, 1e-6f);
    EXPECT_NEAR(b.max[1], 0.1f, 1e-6f);
    delete strand;
}

}  // namespace
}  // namespace LumoUtils
