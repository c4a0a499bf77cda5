#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "hair_bridge_primitive.h"
#include "hair_test_rays.h"
#include "lumocore/core.h"
#include "strand_grouping.h"

namespace LumoUtils {
namespace {

// Straight strands along +z of 3 points on a grid: strand c * rows + r at x = 0.5 c,
// y = 0.5 r; width 0.05. More strands than a bridge expands without grouping.
constexpr int kColumns = 60, kRows = 50;
constexpr float kSpacing = 0.5f;
constexpr int kGroupStrands = StaticHairBridgePrimitive::kGroupStrands;
static_assert(kColumns * kRows > 2 * kGroupStrands && kGroupStrands > 1,
              "the grid makes several groups");
constexpr int kGroups = (kColumns * kRows + kGroupStrands - 1) / kGroupStrands;
static_assert(MovingHairBridgePrimitive::kGroupStrands == kGroupStrands);

HairBuffer gridHair() {
    HairBuffer b;
    b.strandTotal = kColumns * kRows;
    b.counts = {3};
    b.boxMargin = 1;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r)
            for (int k = 0; k < 3; ++k) {
                b.points.push_back(Point3(kSpacing * float(c), kSpacing * float(r), float(k)));
                b.widths.push_back(0.05f);
            }
    b.pointTotal = int(b.points.size());
    b.buildSides();
    return b;
}

// What a ray aimed at one strand found, compared across expansions.
struct Found {
    bool hit;
    int strand;
    std::int64_t id;
    int segmentId;
    double t;
    bool operator==(const Found&) const = default;
};

// A ray along +y that starts just before strand (c, r) at height z, shot at ray time `time`
// with the hair shifted by dx at that time.
template <class Segment>
Found shoot(LumoCore& core, int c, int r, float dx, float time, int thread) {
    RayRecord ray = rayAlongY(kSpacing * c + dx, 1.5);
    ray.origin[1] = kSpacing * r - 0.25;
    ray.time = time;
    if (!core.traceRay(ray, thread))
        return {false, -1, -1, -1, 0};
    const auto* seg = hitLeaf<Segment>(ray.hitPrimitive);
    HitRecord hit;
    ray.hitPrimitive->setIntersectionData(ray, hit, thread);
    return {true, hit.faceIndex, ray.hitId, seg ? seg->id : -1, ray.hitT};
}

// A frame of `threads` render threads whose one primitive is a bridge over `hair`.
template <class Primitive, class Buffer>
void startFrame(LumoCore& core, Primitive& prim, const Buffer& hair, int threads) {
    core.frameData().renderThreads = threads;
    core.beginFrame();
    prim.update(HairBridgeShading(), &hair);
    if constexpr (Primitive::kMoving)
        core.addMovingDynamicPrimitive(&prim, nullptr, core.newPrimitiveID());
    else
        core.addDynamicPrimitive(&prim, nullptr, core.newPrimitiveID());
    core.compileScene();
}

template <class Segment>
std::vector<Found> shootAll(LumoCore& core, float dx, float time, int threads) {
    std::vector<Found> found(std::size_t(kColumns * kRows));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int s = t; s < kColumns * kRows; s += threads)
                found[std::size_t(s)] = shoot<Segment>(core, s / kRows, s % kRows, dx, time, t);
        });
    for (auto& w : workers)
        w.join();
    return found;
}

TEST(StrandGrouping, KeepsEveryStrandWithASegmentOnceInRunsOfNeighbours) {
    HairBuffer hair = gridHair();
    std::vector<int> order, ends;
    groupStrands(hair, hair.points.data(), 700, order, ends);
    ASSERT_EQ(ends.size(), 5u) << "3000 strands in runs of at most 700";
    std::set<int> seen(order.begin(), order.end());
    EXPECT_EQ(seen.size(), order.size());
    EXPECT_EQ(int(order.size()), hair.strandTotal);
    // The grid's runs are rectangles of columns and rows, but for one partial line.
    int first = 0;
    std::vector<std::pair<StaticBox, int>> runs;
    for (int end : ends) {
        EXPECT_LE(end - first, 700);
        EXPECT_GT(end, first);
        StaticBox box;
        for (int k = first; k < end; ++k)
            box.extend(&hair.points[std::size_t(hair.firstPoint(order[std::size_t(k)]))].x);
        const int columns = int((box.max[0] - box.min[0]) / kSpacing + 1.5f);
        const int rows = int((box.max[1] - box.min[1]) / kSpacing + 1.5f);
        EXPECT_LE(columns * rows, end - first + std::max(columns, rows))
            << "run ending at " << end << " is not compact";
        first = end;
    }

    // Strands of fewer than two points have nothing to group.
    HairBuffer uneven;
    uneven.setCounts({3, 1, 2, 0, 4});
    uneven.points.resize(std::size_t(uneven.pointTotal));
    for (std::size_t k = 0; k < uneven.points.size(); ++k)
        uneven.points[k] = Point3(float(k), 0, 0);
    groupStrands(uneven, uneven.points.data(), 2, order, ends);
    EXPECT_EQ(std::set<int>(order.begin(), order.end()), (std::set<int>{0, 2, 4}));
    EXPECT_EQ(ends.back(), 3);
    groupStrands(uneven, uneven.points.data(), 10, order, ends);
    EXPECT_EQ(ends, std::vector<int>{3});
}

TEST(HairBridgeGroups, AManyStrandedHairExpandsInGroupsThatFindEveryStrandAndKeepTheirIds) {
    const HairBuffer hair = gridHair();
    LumoCore core;
    StaticHairBridgePrimitive prim;
    startFrame(core, prim, hair, 4);

    const std::vector<Found> first = shootAll<StaticHairSegmentLine>(core, 0, 0, 1);
    EXPECT_EQ(prim.groupCount(), kGroups);
    int grouped = 0;
    for (int g = 0; g < prim.groupCount(); ++g)
        grouped += prim.group(g).strandCount();
    EXPECT_EQ(grouped, hair.strandTotal);
    std::set<int> segmentIds;
    for (int s = 0; s < hair.strandTotal; ++s) {
        const Found& f = first[std::size_t(s)];
        EXPECT_TRUE(f.hit) << "strand " << s;
        EXPECT_EQ(f.strand, s);
        EXPECT_EQ(f.id, prim.firstStrandId() + s);
        EXPECT_NEAR(f.t, 0.25, 1e-3) << "the ribbon faces the ray through the strand's axis";
        segmentIds.insert(f.segmentId);
    }
    EXPECT_EQ(segmentIds.size(), first.size()) << "every strand's segments have ids of their own";
    const std::int64_t expanded = core.primitiveServer().bytesInUse();
    EXPECT_GE(expanded, std::int64_t(hair.strandTotal) * (112 + 2 * kHairSegmentBytes));

    // Regrown after a collapse, on four threads at once, the groups give the same hits and
    // the same ids; so they do when the budget takes back only some of them.
    core.primitiveServer().collapseAll(0);
    EXPECT_EQ(core.primitiveServer().bytesInUse(), 0);
    EXPECT_EQ(shootAll<StaticHairSegmentLine>(core, 0, 0, 4), first);
    EXPECT_EQ(core.primitiveServer().bytesInUse(), expanded);
    core.primitiveServer().setMemoryBudget(expanded / 2);
    core.primitiveServer().collapseToBudget(0);
    EXPECT_LT(core.primitiveServer().bytesInUse(), expanded);
    EXPECT_EQ(shootAll<StaticHairSegmentLine>(core, 0, 0, 4), first);
    core.endFrame();
}

TEST(HairBridgeGroups, MovingGroupsFindTheirStrandsAtTheRaysTime) {
    const HairBuffer start = gridHair();
    HairBuffer shifted = start;
    for (Point3& p : shifted.points)
        p.x += 0.2f;
    MovingHairBuffer hair;
    hair.merge(start, shifted, 0, 1);
    LumoCore core;
    MovingHairBridgePrimitive prim;
    startFrame(core, prim, hair, 2);
    for (float time : {0.0f, 0.5f, 1.0f}) {
        const std::vector<Found> found =
            shootAll<MovingHairSegmentLine>(core, 0.2f * time, time, 2);
        for (int s = 0; s < start.strandTotal; ++s) {
            EXPECT_TRUE(found[std::size_t(s)].hit) << "strand " << s << " at time " << time;
            EXPECT_EQ(found[std::size_t(s)].strand, s);
        }
    }
    EXPECT_EQ(prim.groupCount(), kGroups);
    core.endFrame();
}

}  // namespace
}  // namespace LumoUtils
