/*
 * Checks ray queries at three levels: the box tree itself through its leaf callback, triangle
 * sets, and primitives that expand while the core traces them. The random cases compare the tracer
 * with an exhaustive search over the same geometry, so they store no expected answers, while the
 * small hand-made scenes have hits that can be worked out on paper. A triangle set is filled,
 * built, then queried; the core gets its geometry, compiles, then traces. A query writes its
 * result into the ray record it is given, so a ray needed again is copied first.
 */
#include <gtest/gtest.h>

#include <random>

#include "bvh.h"
#include "lumocore/core.h"
#include "test_primitives.h"
#include "triangle_set.h"

namespace LumoUtils {
namespace {

struct BruteHit {
    float t = 0;
    // Stays -1 when nothing is hit, which is how expectSameHit tells a miss.
    int face = -1;
    float u = 0, v = 0;
};

// Every triangle, in mesh order, with the tracer's own triangle test.
BruteHit bruteForce(const TriangleMesh& m, const RayRecord& ray) {
    BruteHit best;
    float o[3] = {float(ray.origin[0]), float(ray.origin[1]), float(ray.origin[2])};
    float tmax = float(ray.tmax);
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        Point3 a = m.vertices[m.faces[f][0]];
        Point3 e1 = m.vertices[m.faces[f][1]] - a, e2 = m.vertices[m.faces[f][2]] - a;
        AccelTriangle tri{{a.x, a.y, a.z}, {e1.x, e1.y, e1.z}, {e2.x, e2.y, e2.z}, 0};
        float t, u, v;
        if (intersectTriangle(tri, o, ray.dir, float(std::max(0.0, ray.tmin)), tmax, t, u, v)) {
            // Shrinking the interval to each accepted hit is what makes the last accepted face the
            // closest one.
            tmax = t;
            best = {t, int(f), u, v};
        }
    }
    return best;
}

// Each triangle owns three consecutive vertices, so triangle i uses 3i to 3i + 2; callers rely on
// that layout. Corners lie within size of a centre on each axis, so the whole soup stays inside 10
// + size.
TriangleMesh randomSoup(std::mt19937& rng, int count, float size) {
    std::uniform_real_distribution<float> pos(-10, 10), off(-size, size);
    TriangleMesh m;
    for (int i = 0; i < count; ++i) {
        Point3 c(pos(rng), pos(rng), pos(rng));
        for (int k = 0; k < 3; ++k)
            m.vertices.push_back(c + Point3(off(rng), off(rng), off(rng)));
        m.faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    return m;
}

// The direction is normalised, so t is a distance in scene units: from the origin towards (0, 0,
// 1), a triangle at z = 2 is hit at t = 2. The two points must differ. The interval and skipId
// keep their defaults for the caller to change.
RayRecord rayTowards(const Point3& from, const Point3& to) {
    RayRecord r;
    Point3 d = (to - from).Normalize();
    r.origin[0] = from.x, r.origin[1] = from.y, r.origin[2] = from.z;
    r.dir[0] = d.x, r.dir[1] = d.y, r.dir[2] = d.z;
    return r;
}

// Takes the ray by value because the query writes the hit into it. A failed ASSERT here leaves
// only this helper, so the calling test goes on to its next ray.
void expectSameHit(const TriangleSet& set, const TriangleMesh& m, RayRecord ray) {
    BruteHit expected = bruteForce(m, ray);
    bool hit = set.intersect(ray);
    ASSERT_EQ(hit, expected.face >= 0);
    if (!hit)
        return;
    // hitTriangle numbers the set's own records, so it goes through record() to get the mesh face
    // that brute force reports.
    int face = int(set.record(std::uint32_t(ray.hitTriangle)).face);
    EXPECT_EQ(float(ray.hitT), expected.t);
    if (face != expected.face) {
        // Two faces at exactly the same distance: either answer is the closest hit.
        RayRecord probe = ray;
        // Lifts any upper limit the ray carries after the query, which could otherwise cut off a
        // hit at that very distance.
        probe.tmax = std::numeric_limits<double>::infinity();
        TriangleMesh only;
        only.vertices = m.vertices;
        only.faces = {m.faces[face]};
        EXPECT_EQ(bruteForce(only, probe).t, expected.t);
        return;
    }
    // Exact equality is fair since brute force runs the tracer's own triangle test. The
    // coordinates are compared only when both chose the same face, as each face has its own.
    EXPECT_EQ(ray.hitCoords[0], expected.u);
    EXPECT_EQ(ray.hitCoords[1], expected.v);
}

TEST(TriangleBvh, ClosestHitMatchesBruteForceOnRandomSoups) {
    struct Case {
        int triangles;
        float size;
        int threads;
    } cases[] = {{1, 1, 1}, {7, 3, 1}, {500, 0.5f, 1}, {3000, 2, 4}, {20000, 0.3f, 8}};
    // One generator runs through all the cases, so adding or reordering a case changes the meshes
    // and rays of those after it.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-14, 14), unit(0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triangles);
        TriangleMesh m = randomSoup(rng, c.triangles, c.size);
        m.firstId = 0;
        TriangleSet set;
        set.addMesh(m);
        set.build(c.threads);
        for (int i = 0; i < 300; ++i) {
            Point3 from(pos(rng), pos(rng), pos(rng));
            // Aim at a vertex, an edge midpoint or inside a random face: the grazing cases.
            const auto& f = m.faces[rng() % m.faces.size()];
            Point3 a = m.vertices[f[0]], b = m.vertices[f[1]], cc = m.vertices[f[2]];
            Point3 targets[] = {a,
                                (a + b) * 0.5f,
                                (b + cc) * 0.5f,
                                a + (b - a) * unit(rng),
                                (a + b + cc) / 3.0f,
                                Point3(pos(rng), pos(rng), pos(rng))};
            for (const Point3& t : targets)
                expectSameHit(set, m, rayTowards(from, t));
        }
        // Axis-aligned rays have zero direction components, the slab test's NaN trap.
        for (int i = 0; i < 200; ++i) {
            const auto& f = m.faces[rng() % m.faces.size()];
            Point3 t = (m.vertices[f[0]] + m.vertices[f[1]] + m.vertices[f[2]]) / 3.0f;
            int axis = i % 3;
            Point3 from = t;
            // Thirty units back is outside every soup here: with the largest size, 3, a centroid
            // is at most 13, so the ray starts at -17 or lower while the soup ends at -13. The
            // other two coordinates are copied, so their differences are exactly zero.
            from[axis] -= 30;
            expectSameHit(set, m, rayTowards(from, t));
        }
    }
}

// Boxes near both ends of the float range: their centres, extents and areas overflow a float,
// and the build must still bin them and leave every box reachable by a ray that enters it.
TEST(BoxBvh, FarBoxesAtBothEndsOfTheFloatRangeAreBuiltAndTraced) {
    std::vector<StaticBox> boxes;
    for (float x : {-3.2e38f, 3.2e38f, 0.0f, -2e38f, 2.5e38f, 1.0f, -3e38f, 3e38f})
        for (float z : {2.0f, 6.0f}) {
            // Near 3.2e38 neighbouring floats are about 2e31 apart, so a half-width of 0.25 would
            // vanish in rounding and leave a flat box. With 1e37 the outermost edge is 3.3e38,
            // still below the largest float, about 3.4e38.
            float s = std::abs(x) > 1e30f ? 1e37f : 0.25f;
            StaticBox b;
            float lo[3] = {x - s, -s, z}, hi[3] = {x + s, s, z + 1};
            b.extend(lo);
            b.extend(hi);
            boxes.push_back(b);
        }
    // With maxLeaf 1 the build splits even pairs, with 2 it makes any pair a leaf at once, and
    // with 8 the cost decides. Blocks of four change that cost: 8 items count as 2 tests instead
    // of 8.
    for (int maxLeaf : {1, 2, 8})
        for (Bvh::LeafCost cost : {Bvh::LeafCost::perItem, Bvh::LeafCost::perBlockOfFour}) {
            Bvh bvh;
            bvh.build(boxes, 1, maxLeaf, cost);
            ASSERT_EQ(bvh.order().size(), boxes.size());
            for (std::uint32_t i = 0; i < boxes.size(); ++i) {
                RayRecord ray;
                // Summed in double, because two edges near 3e38 add up to more than a float can
                // hold. Only x and z are set; the test relies on RayRecord's defaults for the
                // rest.
                ray.origin[0] = 0.5 * (double(boxes[i].min[0]) + boxes[i].max[0]);
                ray.origin[2] = boxes[i].min[2] - 1.0;
                float tmax = std::numeric_limits<float>::infinity();
                bool reached = false;
                // The callback leaves tmax alone, so no leaf hides a farther one. Its range
                // indexes order(), which maps each position back to the index in boxes.
                bvh.traverse(BoxRay(ray), tmax,
                             [&](std::uint32_t first, std::uint32_t count, float&) {
                                 for (std::uint32_t k = first; k < first + count; ++k)
                                     reached |= bvh.order()[k] == i;
                             });
                EXPECT_TRUE(reached) << "box " << i << " at x " << boxes[i].min[0];
            }
        }
}

// Four triangles tested at once answer as each tested alone, to the bit, on rays aimed at
// their vertices, edges and diagonals; a lane without a triangle is never hit.
TEST(TriangleBvh, FourAtOnceAgreesWithTheOneTriangleTest) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-4, 4), unit(0, 1);
    int hits = 0;
    for (int round = 0; round < 2000; ++round) {
        TriangleMesh m = randomSoup(rng, 3, 2.0f);
        // The braces initialise lane 3 too, which the loop below does not set, so its answer does
        // not depend on leftover memory.
        TriangleBlock block{};
        AccelTriangle tris[3];
        for (int k = 0; k < 3; ++k) {
            Point3 a = m.vertices[3 * k], e1 = m.vertices[3 * k + 1] - a,
                   e2 = m.vertices[3 * k + 2] - a;
            tris[k] = {{a.x, a.y, a.z}, {e1.x, e1.y, e1.z}, {e2.x, e2.y, e2.z}, std::uint32_t(k)};
            block.set(k, tris[k], 0, std::uint32_t(k));  // lane 3 stays empty
        }
        // Rotates the triangle aimed at through lanes 0 to 2.
        const int k = round % 3;
        Point3 a = m.vertices[3 * k], b = m.vertices[3 * k + 1], c = m.vertices[3 * k + 2];
        const Point3 targets[] = {
            a, b, (a + b) * 0.5f, (b + c) * 0.5f, b + (c - b) * unit(rng), (a + b + c) / 3.0f};
        const Point3 from(pos(rng) * 5, pos(rng) * 5, pos(rng) * 5);
        for (const Point3& to : targets) {
            RayRecord ray = rayTowards(from, to);
            const float o[3] = {float(ray.origin[0]), float(ray.origin[1]), float(ray.origin[2])};
            alignas(16) float t[4], u[4], v[4];
            const int mask = intersectTriangles(block, o, ray.dir, 0.0f, 1e30f, t, u, v);
            EXPECT_EQ(mask & 8, 0);
            for (int lane = 0; lane < 3; ++lane) {
                float t1, u1, v1;
                const bool hit = intersectTriangle(tris[lane], o, ray.dir, 0.0f, 1e30f, t1, u1, v1);
                // Bit k of the mask stands for lane k: a mask of 5 means lanes 0 and 2 were hit.
                ASSERT_EQ(hit, (mask >> lane & 1) != 0) << "round " << round << " lane " << lane;
                // The outputs of the single test start uninitialised, so they are compared only
                // after a hit.
                if (!hit)
                    continue;
                ++hits;
                EXPECT_EQ(t[lane], t1);
                EXPECT_EQ(u[lane], u1);
                EXPECT_EQ(v[lane], v1);
            }
        }
    }
    // Guards against agreement by missing everything: 2000 rounds of 6 rays give 12000 aimed rays.
    EXPECT_GT(hits, 2000);
}

// Two parallel triangles at z = 2 and z = 5 get ids 100 and 101, counted from firstId. Ruling out
// the near one by skipId or tmin must reveal the far one, not end the query.
TEST(TriangleBvh, RespectsTheRayIntervalAndSkipId) {
    TriangleMesh m;
    m.vertices = {{-1, -1, 2}, {1, -1, 2}, {0, 1, 2}, {-1, -1, 5}, {1, -1, 5}, {0, 1, 5}};
    m.faces = {{0, 1, 2}, {3, 4, 5}};
    m.firstId = 100;
    TriangleSet set;
    set.addMesh(m);
    set.build(1);
    RayRecord r = rayTowards({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(set.intersect(r));
    EXPECT_FLOAT_EQ(float(r.hitT), 2.0f);
    EXPECT_EQ(r.hitId, 100);

    RayRecord skip = rayTowards({0, 0, 0}, {0, 0, 1});
    skip.skipId = 100;
    ASSERT_TRUE(set.intersect(skip));
    EXPECT_EQ(skip.hitId, 101);

    RayRecord shortRay = rayTowards({0, 0, 0}, {0, 0, 1});
    shortRay.tmax = 2.0;  // a hit exactly at tmax is no hit
    EXPECT_FALSE(set.intersect(shortRay));

    RayRecord late = rayTowards({0, 0, 0}, {0, 0, 1});
    late.tmin = 3.0;
    ASSERT_TRUE(set.intersect(late));
    EXPECT_FLOAT_EQ(float(late.hitT), 5.0f);
}

TEST(TriangleBvh, IntervalBoundsKeepTheirDoubleMeaning) {
    // A triangle at exactly t = 2; the float nearest each bound is 2 itself, so a bound rounded
    // to float would wrongly cut the hit off.
    TriangleMesh m;
    m.vertices = {{-1, -1, 2}, {1, -1, 2}, {0, 1, 2}};
    m.faces = {{0, 1, 2}};
    TriangleSet set;
    set.addMesh(m);
    set.build(1);
    RayRecord below = rayTowards({0, 0, 0}, {0, 0, 1});
    below.tmax = 2.0 + 1e-9;
    EXPECT_TRUE(set.intersect(below));
    RayRecord above = rayTowards({0, 0, 0}, {0, 0, 1});
    // Rounding to nearest would lift this bound to 2, so BoxRay steps it down to the next float,
    // about 1.9999999.
    above.tmin = 2.0 - 1e-9;
    EXPECT_TRUE(set.intersect(above));
    RayRecord past = rayTowards({0, 0, 0}, {0, 0, 1});
    // A BoxRay holds this bound as exactly 2, which a box at t = 2 still passes, so the float
    // bound alone cannot reject this hit.
    past.tmin = 2.0 + 1e-9;
    EXPECT_FALSE(set.intersect(past));
}

TEST(TriangleBvh, EqualDistancesGoToTheLowestTriangleWhateverTheThreads) {
    // Every triangle twice, the copies far apart in mesh order: the closest hit is a tie the
    // tracer must settle the same way however the tree and traversal are arranged.
    std::mt19937 rng(3);
    TriangleMesh m = randomSoup(rng, 2000, 1.5f);
    // Taken before the copies are added: it bounds the loop while the list grows, and later
    // separates originals from copies.
    std::size_t n = m.faces.size();
    for (std::size_t f = 0; f < n; ++f)
        m.faces.push_back(m.faces[f]);
    m.firstId = 0;
    std::uniform_real_distribution<float> pos(-14, 14);
    std::vector<RayRecord> rays;
    for (int i = 0; i < 400; ++i) {
        const auto& f = m.faces[rng() % n];
        rays.push_back(rayTowards(Point3(pos(rng), pos(rng), pos(rng)),
                                  (m.vertices[f[0]] + m.vertices[f[1]] + m.vertices[f[2]]) / 3.0f));
    }
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        TriangleSet set;
        set.addMesh(m);
        set.build(threads);
        for (const RayRecord& ray : rays) {
            // A fresh copy for each thread count, so that every set answers the same unmodified
            // ray.
            RayRecord r = ray;
            ASSERT_TRUE(set.intersect(r));
            // Face f ties with its copy f + n; with n = 2000, faces 5 and 2005 tie and 5 has to
            // win.
            EXPECT_LT(set.record(std::uint32_t(r.hitTriangle)).face, n);
        }
    }
}

TEST(PrimitiveBvh, ExpandsOnlyTheChildrenWhoseOwnBoxTheRayEnters) {
    // Sixteen groups side by side; a ray down the middle of one enters no other's box.
    GroupPrimitive top(Point3(0, 0, 0), Point3(16, 1, 1), 16, 1);
    LumoCore core;  // after the primitive: the core collapses it when it goes
    top.id = core.newPrimitiveID();
    core.addDynamicPrimitive(&top, nullptr, top.id);
    core.compileScene();
    RayRecord ray;
    // 5.53125 is 5 + 8.5/16: the middle of unit 5 along x and, inside it, of sixteenth number 8
    // counting from 0. Hence the group 5 and child 8 expected below.
    ray.origin[0] = 5.53125, ray.origin[1] = 0.5, ray.origin[2] = -1;
    ray.dir[0] = 0, ray.dir[1] = 0, ray.dir[2] = 1;
    ASSERT_TRUE(core.traceRay(ray, 0));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(top.childGroup(i)->isExpanded(), i == 5) << i;
    EXPECT_EQ(ray.hitId, top.childGroup(5)->firstChildId + 8);
}

TEST(PrimitiveBvh, NestedClosestHitMatchesBruteForce) {
    // Groups of groups of spheres; the sphere hit must be the nearest of all spheres.
    std::vector<std::unique_ptr<GroupPrimitive>> groups;
    // Declared after the groups so that it is destroyed before them, as it holds plain pointers to
    // them. Those pointers survive the vector growing, because each group is a separate
    // allocation.
    LumoCore core;
    for (int g = 0; g < 6; ++g) {
        // Groups are one unit high but only 0.7 apart, so neighbours overlap in y, and z cycles
        // through 0, 0.5 and 1. The first group a ray enters therefore need not hold the nearest
        // sphere.
        float y = float(g) * 0.7f, z = float(g % 3) * 0.5f;
        groups.push_back(
            std::make_unique<GroupPrimitive>(Point3(-4, y, z), Point3(4, y + 1, z + 1), 5, 2));
        groups.back()->id = core.newPrimitiveID();
        core.addDynamicPrimitive(groups.back().get(), nullptr, groups.back()->id);
    }
    core.compileScene();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-6, 6), unit(0, 1);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        Point3 from(pos(rng), pos(rng), pos(rng)),
            to(pos(rng) * 0.6f, unit(rng) * 4, unit(rng) * 2);
        RayRecord ray = rayTowards(from, to);
        bool hit = core.traceRay(ray, 0);
        // Now every sphere the ray's path reaches is expanded: test them all by hand.
        double best = std::numeric_limits<double>::infinity();
        // Walks the nested groups with an explicit stack. A null childGroup marks the lowest
        // level, where the child is a sphere to test directly. The bound of 5 has to match the
        // child count given to the groups above.
        std::vector<GroupPrimitive*> todo;
        for (auto& g : groups)
            todo.push_back(g.get());
        while (!todo.empty()) {
            GroupPrimitive* g = todo.back();
            todo.pop_back();
            if (!g->isExpanded())
                continue;
            for (int c = 0; c < 5; ++c) {
                if (GroupPrimitive* child = g->childGroup(c)) {
                    todo.push_back(child);
                    continue;
                }
                // A new probe for each sphere, so one sphere's hit cannot affect the test of the
                // next.
                RayRecord probe = rayTowards(from, to);
                if (g->childLeaf(c)->intersectRay(probe))
                    best = std::min(best, probe.hitT);
            }
        }
        ASSERT_EQ(hit, best < std::numeric_limits<double>::infinity());
        if (hit) {
            ++hits;
            EXPECT_EQ(ray.hitT, best);
        }
    }
    EXPECT_GT(hits, 0);
}

// The first face points past the three vertices and the second has a negative index, so only the
// third survives. It must still report face 2, its place in the mesh, not its place among the kept
// triangles.
TEST(TriangleBvh, FacesWithVerticesOutOfRangeAreDropped) {
    TriangleMesh m;
    m.vertices = {{-1, -1, 2}, {1, -1, 2}, {0, 1, 2}};
    m.faces = {{0, 1, 7}, {0, -1, 2}, {0, 1, 2}};
    TriangleSet set;
    set.addMesh(m);
    set.build(1);
    EXPECT_EQ(set.triangleCount(), 1u);
    RayRecord r = rayTowards({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(set.intersect(r));
    EXPECT_EQ(set.record(std::uint32_t(r.hitTriangle)).face, 2u);
}

TEST(TriangleBvh, CoreHitRecordCarriesFaceBarycentricsAndNormals) {
    LumoCore core;
    TriangleMesh m;
    m.vertices = {{-1, -1, 2}, {1, -1, 2}, {-1, 1, 2}};
    m.faces = {{0, 1, 2}};
    int first = core.addTriangleMesh(m);
    core.compileScene();
    LumoContext& ctx = core.rootContext(0);
    double o[3] = {-0.5, -0.5, 0};
    float d[3] = {0, 0, 1};
    ctx.setRay(o, d, 0, 1e30);
    HitRecord hit;
    ASSERT_EQ(core.intersectScene(ctx, hit), 1);
    EXPECT_EQ(hit.id, first);
    EXPECT_EQ(hit.faceIndex, 0);
    // The hit at (-0.5, -0.5) is the first vertex plus a quarter of each edge, since both edges
    // are 2 long: weights 0.25 for the second and third vertices and 0.5 for the first.
    EXPECT_NEAR(hit.bary.x, 0.5f, 1e-6f);
    EXPECT_NEAR(hit.bary.y, 0.25f, 1e-6f);
    EXPECT_NEAR(hit.bary.z, 0.25f, 1e-6f);
    EXPECT_NEAR(hit.point[2], 2.0, 1e-9);
    // Edges along +x and +y give a normal along +z, the way the ray travels. The geometric normal
    // keeps that sign, while N() after takeHit is turned to face the ray.
    EXPECT_NEAR(hit.geomNormal.z, 1.0f, 1e-6f);
    ctx.takeHit(1, hit);
    EXPECT_TRUE(ctx.backSide);  // the ray arrives on the side the normal points away from
    EXPECT_NEAR(ctx.N().z, -1.0f, 1e-6f);
    EXPECT_EQ(ctx.ClassID(), Class_ID(0x777f469e, 0x4b0675f2));
}

}  // namespace
}  // namespace LumoUtils
