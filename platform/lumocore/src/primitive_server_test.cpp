/*
 * Tests how nested groups expand under rays and collapse again, mostly through a scene of eight
 * top-level groups whose trees unfold as they are traced. Traces are reduced to lists of hits that
 * can be compared between threads, or before and after a collapse. The groups' own counters and
 * ids, the server's byte total and the log then show whether each expansion and collapse was done
 * once and accounted for.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "lumocore/core.h"
#include "test_primitives.h"

namespace LumoUtils {
namespace {

// Eight rows of nested groups in front of the origin; rays go down +z.
struct LazyScene {
    explicit LazyScene(int threads, bool flatLast = false) {
        // The thread count is set before beginFrame, and all groups are added before compileScene;
        // the tests can then trace at once.
        core.frameData().renderThreads = threads;
        core.beginFrame();
        for (int row = 0; row < 8; ++row) {
            float y = float(row) - 4.0f;
            groups.push_back(std::make_unique<GroupPrimitive>(Point3(-4, y, 5), Point3(4, y + 1, 6),
                                                              4, 2, flatLast));
            groups.back()->id = core.newPrimitiveID();
            core.addDynamicPrimitive(groups.back().get(), nullptr, groups.back()->id);
        }
        core.compileScene();
    }

    std::vector<RayRecord> rays() const {
        std::vector<RayRecord> out;
        for (int iy = 0; iy < 32; ++iy)
            for (int ix = 0; ix < 128; ++ix) {
                // Three levels of four cut a row into 64 cells, each 0.125 wide. With ix = 4, x is
                // -3.6875, the centre of the third cell; ix = 5 adds 0.0625 and lands on the
                // cell's edge.
                RayRecord r;
                // Half the rays pass through a sphere's centre, half between spheres.
                r.origin[0] = -4 + 0.0625 * (2 * (ix / 2) + 1) + (ix % 2) * 0.0625;
                // The integer division picks the row, with four rays to each: iy = 13 gives -4 + 3
                // + 0.5 + 0.01 = -0.49, in the row from -1 to 0.
                r.origin[1] = -4 + iy / 4 + 0.5 + 0.01 * (iy % 4);
                r.dir[2] = 1;
                out.push_back(r);
            }
        return out;
    }

    // Every group of the tree that is expanded now, depth first.
    std::vector<GroupPrimitive*> expandedGroups() const {
        std::vector<GroupPrimitive*> out;
        std::vector<GroupPrimitive*> todo;
        for (auto& g : groups)
            todo.push_back(g.get());
        while (!todo.empty()) {
            GroupPrimitive* g = todo.back();
            todo.pop_back();
            // Nothing below a collapsed group is visited.
            if (!g->isExpanded())
                continue;
            out.push_back(g);
            for (int i = 0; i < 4; ++i)
                if (GroupPrimitive* c = g->childGroup(i))
                    todo.push_back(c);
        }
        return out;
    }

    // The primitives outlive the core, whose end of frame collapses them.
    std::vector<std::unique_ptr<GroupPrimitive>> groups;
    LumoCore core;
};

struct Hit {
    double t;
    std::int64_t id;
    bool operator==(const Hit&) const = default;
};

// The rays are taken by value because tracing writes the hit into them; every call thus starts
// from unused records.
std::vector<Hit> traceAll(LumoCore& core, std::vector<RayRecord> rays, int thread) {
    std::vector<Hit> hits;
    for (RayRecord& r : rays) {
        core.traceRay(r, thread);
        // A miss becomes -1 in both fields, so whole lists can be compared with ==.
        hits.push_back({r.hasHit() ? r.hitT : -1, r.hasHit() ? r.hitId : -1});
    }
    return hits;
}

TEST(DynamicPrimitiveServer, HitsDeepInsideExpandedPrimitivesAnswerTheirNode) {
    // A node's nested group behind, and in front of its right half a group of no node.
    LumoCore core;
    core.beginFrame();
    RenderNodeInfo node;
    node.renderID = 2;
    node.gbufferID = 5;
    GroupPrimitive back(Point3(-4, 0, 5), Point3(4, 1, 6), 4, 2);
    GroupPrimitive front(Point3(0, 0, 2), Point3(4, 1, 3), 4, 2);
    // The node set here applies to the primitives added after it: back gets the node and material
    // 3, front gets neither.
    core.setRegisteringNode(&node, 3);
    core.addDynamicPrimitive(&back, nullptr, core.newPrimitiveID());
    core.setRegisteringNode(nullptr, 0);
    core.addDynamicPrimitive(&front, nullptr, core.newPrimitiveID());
    core.compileScene();
    // At x = -1.9375 and -3.5625 only back can be hit, as front starts at x = 0. At 2.03125 both
    // are in the way, and front, at z 2 to 3, is expected to hide back at 5 to 6.
    struct Case {
        double x;
        const RenderNodeInfo* node;
        int materialID;
    } cases[] = {{-2 + 0.0625, &node, 3}, {2.03125, nullptr, 0}, {-3.5 - 0.0625, &node, 3}};
    for (const Case& c : cases) {
        LumoContext& ctx = core.rootContext(0);
        ctx.ray = RayRecord();
        ctx.ray.origin[0] = c.x;
        ctx.ray.origin[1] = 0.5;
        HitRecord hit;
        ASSERT_TRUE(core.intersectScene(ctx, hit)) << c.x;
        EXPECT_EQ(hit.nodeInfo, c.node) << c.x;
        EXPECT_EQ(hit.materialID, c.materialID) << c.x;
    }
    core.endFrame();
}

TEST(DynamicPrimitiveServer, ThreadsArrivingTogetherExpandEachBoxOnce) {
    const int threads = 16;
    LazyScene scene(threads);
    std::vector<RayRecord> rays = scene.rays();
    std::vector<std::vector<Hit>> results(threads);
    std::latch start(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // All threads leave the latch together, so they reach the collapsed groups at about
            // the same time and compete to expand them.
            start.arrive_and_wait();
            // Each thread writes its own element, so the results need no lock.
            results[t] = traceAll(scene.core, rays, t);
        });
    for (auto& th : pool)
        th.join();

    std::vector<GroupPrimitive*> expanded = scene.expandedGroups();
    // Each row has one top group, 4 below it and 16 below those: 21 groups, or 168 over the 8
    // rows.
    ASSERT_EQ(expanded.size(), 8u * (1 + 4 + 16));
    for (GroupPrimitive* g : expanded) {
        EXPECT_EQ(g->expansions.load(), 1);
        EXPECT_FALSE(g->overlapped.load());
    }
    EXPECT_EQ(scene.core.primitiveServer().expansions(), std::int64_t(expanded.size()));
    int hits = 0;
    for (const Hit& h : results[0])
        hits += h.id >= 0;
    // Of the 32 * 128 = 4096 rays, the 2048 aimed at centres hit.
    EXPECT_EQ(hits, int(rays.size()) / 2);
    for (int t = 1; t < threads; ++t)
        EXPECT_EQ(results[t], results[0]) << "thread " << t;
}

// For traces between which groups may be made anew: new groups reserve new ids, so only the
// distances can be compared.
std::vector<double> distances(const std::vector<Hit>& hits) {
    std::vector<double> t;
    for (const Hit& h : hits)
        t.push_back(h.t);
    return t;
}

TEST(DynamicPrimitiveServer, CollapseFreesWhatExpansionAddedAndIdsSurvive) {
    LazyScene scene(2);
    DynamicPrimitiveServer& server = scene.core.primitiveServer();
    // Traced as thread 1 and collapsed below as thread 0: a node is not tied to the thread that
    // expanded it.
    std::vector<Hit> before = traceAll(scene.core, scene.rays(), 1);
    std::size_t expanded = scene.expandedGroups().size();
    std::vector<std::vector<int>> ids;
    for (auto& g : scene.groups)
        ids.push_back(g->childIds());
    EXPECT_EQ(server.bytesInUse(), std::int64_t(expanded) * 4 * GroupPrimitive::kBytesPerChild);

    server.collapseAll(0);
    EXPECT_EQ(server.bytesInUse(), 0);
    EXPECT_EQ(server.collapses(), std::int64_t(expanded));
    for (auto& g : scene.groups)
        EXPECT_FALSE(g->isExpanded());
    // A byte count that differed between expansion and collapse would have left a warning here.
    EXPECT_TRUE(scene.core.progressLog().lines().empty());

    // The same geometry again; the groups that lived on gave their children the same ids.
    EXPECT_EQ(distances(traceAll(scene.core, scene.rays(), 0)), distances(before));
    for (std::size_t i = 0; i < scene.groups.size(); ++i) {
        EXPECT_EQ(scene.groups[i]->childIds(), ids[i]);
        // Two expansions but one reservation: the ids are kept through the collapse and used
        // again.
        EXPECT_EQ(scene.groups[i]->reservations, 1);
        EXPECT_EQ(scene.groups[i]->expansions.load(), 2);
    }
}

TEST(DynamicPrimitiveServer, BudgetCollapsesTheOldestDeepestExpansionsFirst) {
    LazyScene scene(1);
    DynamicPrimitiveServer& server = scene.core.primitiveServer();
    std::vector<Hit> before = traceAll(scene.core, scene.rays(), 0);
    std::int64_t full = server.bytesInUse();
    server.setMemoryBudget(full / 2);
    ASSERT_TRUE(server.overBudget());
    server.collapseToBudget(0);
    // The target is three quarters of the budget, here 3/8 of the full size. If 168 equal groups
    // are expanded, 63 may stay and 105 must go, fewer than the 128 deepest ones, which is why the
    // upper two levels survive.
    EXPECT_LE(server.bytesInUse(), full / 2 - full / 8);
    EXPECT_GT(server.collapses(), 0);
    // Only the deepest expansions went: every group above them is still expanded.
    for (auto& g : scene.groups) {
        EXPECT_TRUE(g->isExpanded());
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(g->childGroup(i)->isExpanded());
    }
    // Re-expanded leaves come back with the ids their parents reserved the first time.
    EXPECT_EQ(traceAll(scene.core, scene.rays(), 0), before);
}

// A group that expands with its parent is expanded whenever its parent is.
void expectFlatGroupsFollowTheirParents(const LazyScene& scene) {
    // The isExpanded tests in the loop conditions come first, so a collapsed parent is never asked
    // for its children.
    for (auto& top : scene.groups)
        for (int i = 0; top->isExpanded() && i < 4; ++i) {
            GroupPrimitive* mid = top->childGroup(i);
            for (int k = 0; mid->isExpanded() && k < 4; ++k)
                EXPECT_TRUE(mid->childGroup(k)->isExpanded());
        }
}

TEST(DynamicPrimitiveServer, SmallPrimitivesExpandAndCollapseWithTheirParent) {
    // The scenes differ only in the flag that makes the last level of groups expand with its
    // parent.
    LazyScene plain(1), flat(1, true);
    // Ids are reserved in expansion order, which differs; what is hit does not.
    const std::vector<Hit> expected = traceAll(flat.core, flat.rays(), 0);
    EXPECT_EQ(distances(expected), distances(traceAll(plain.core, plain.rays(), 0)));
    expectFlatGroupsFollowTheirParents(flat);
    DynamicPrimitiveServer& server = flat.core.primitiveServer();
    std::vector<std::vector<int>> ids;
    for (auto& g : flat.groups)
        ids.push_back(g->childIds());

    // Under a budget the small ones go with their parent, never alone. (A test group made anew
    // reserves new ids for its children; the fur keeps them.)
    const std::int64_t full = server.bytesInUse();
    server.setMemoryBudget(full / 2);
    server.collapseToBudget(0);
    EXPECT_LE(server.bytesInUse(), full / 2 - full / 8);
    expectFlatGroupsFollowTheirParents(flat);
    EXPECT_EQ(distances(traceAll(flat.core, flat.rays(), 0)), distances(expected));
    // Tracing has expanded some parents again, and their small groups must have come back with
    // them.
    expectFlatGroupsFollowTheirParents(flat);

    server.collapseAll(0);
    EXPECT_EQ(server.bytesInUse(), 0);
    for (auto& g : flat.groups)
        EXPECT_FALSE(g->isExpanded());
    EXPECT_TRUE(flat.core.progressLog().lines().empty());
    EXPECT_EQ(distances(traceAll(flat.core, flat.rays(), 0)), distances(expected));
    for (std::size_t i = 0; i < flat.groups.size(); ++i)
        EXPECT_EQ(flat.groups[i]->childIds(), ids[i]);
}

TEST(DynamicPrimitiveServer, ProtocolMisuseIsLoggedNotFollowed) {
    LumoCore core;
    core.progressLog().setSink([](const LogLine&) {});
    DynamicPrimitiveServer& server = core.primitiveServer();
    SphereLeaf leaf({0, 0, 0}, 1);
    server.addPrimitive(0, &leaf, nullptr, 3);  // no expansion is running
    server.removePrimitive(0, &leaf);
    server.addPrimitive(5, &leaf, nullptr, 3);  // no such render thread
    EXPECT_EQ(server.reserveIds(-2), -1);
    // This start is 15 below INT_MAX, so 0x20 ids do not fit. The refusal uses up none, and the
    // next request for exactly 15 still succeeds.
    server.resetIds(0x7ffffff0);
    EXPECT_EQ(server.reserveIds(0x20), -1);
    EXPECT_EQ(server.reserveIds(0x10 - 1), 0x7ffffff0);
    std::size_t errors = 0;
    for (const LogLine& l : core.progressLog().lines())
        errors += l.level == LogLevel::Error;
    // Three misplaced calls and two refused reservations, one error each.
    EXPECT_EQ(errors, 5u);
}

TEST(MovingBox, SweepCoversBothEndsOfTheInterval) {
    MovingBox b;
    b.t0 = 0.25f;
    b.t1 = 0.75f;
    b.position = {{0, 0, 0}, {1, 1, 1}};
    b.velocity = {{-4, 0, 2}, {4, 0, 2}};
    StaticBox s = b.sweep();
    // Each side is taken where it reaches furthest between t0 and t1. In x both extremes come at
    // 0.75: 0 - 4 * 0.75 = -3 and 1 + 4 * 0.75 = 4. In z the box only moves up, so the minimum
    // comes at 0.25, as 2 * 0.25 = 0.5, and the maximum at 0.75, as 1 + 1.5 = 2.5.
    EXPECT_FLOAT_EQ(s.min[0], -3);
    EXPECT_FLOAT_EQ(s.max[0], 4);
    EXPECT_FLOAT_EQ(s.min[2], 0.5f);
    EXPECT_FLOAT_EQ(s.max[2], 2.5f);
    // A box that was given no extent must stay empty when swept.
    EXPECT_TRUE(MovingBox().sweep().isEmpty());
}

}  // namespace
}  // namespace LumoUtils
