#include "sd_tree.h"

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "sd_tree_queries.h"
#include "simple_static_triangle.h"
#include "tex_face.h"

namespace LumoUtils {
namespace {

using WorldTree = SDTree<SimpleStaticTriangle>;
using TexTree = SDTree<TexFace>;

void addTriangle(WorldTree& tree, Point3 a, Point3 b, Point3 c, int number) {
    SimpleStaticTriangle* t = tree.addFace();
    t->faceNumber = number;
    t->corner0 = a;
    t->corner1 = b;
    t->corner2 = c;
}

// A soup of triangles of very mixed sizes, some long and thin, so that many straddle splits.
void addSoup(WorldTree& tree, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-10, 10), unit(-1, 1);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int i = 0; i < n; ++i) {
        Point3 c(pos(rng), pos(rng), pos(rng));
        float size = kind(rng) == 0 ? 8.0f : 0.6f;
        addTriangle(tree, c + Point3(unit(rng), unit(rng), unit(rng)) * size,
                    c + Point3(unit(rng), unit(rng), unit(rng)) * size,
                    c + Point3(unit(rng), unit(rng), unit(rng)) * size, i);
    }
}

template <class Tree>
void collectLeafFaces(const typename Tree::Node* node, std::vector<std::set<const void*>>& leaves) {
    if (node->isLeaf()) {
        std::set<const void*> faces;
        for (int i = 0; i < node->faceCount(); ++i)
            faces.insert(node->face(i));
        leaves.push_back(faces);
        return;
    }
    collectLeafFaces<Tree>(node->children(), leaves);
    collectLeafFaces<Tree>(node->children() + 1, leaves);
}

TEST(SDTree, DegenerateInputsGiveOneLeaf) {
    WorldTree tree;
    EXPECT_EQ(tree.root(), nullptr);
    tree.build();
    ASSERT_NE(tree.root(), nullptr);
    EXPECT_TRUE(tree.root()->isLeaf());
    EXPECT_EQ(tree.root()->faceCount(), 0);
    EXPECT_EQ(tree.bbox().min[0], 1e20f);

    addTriangle(tree, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
    tree.build();
    EXPECT_TRUE(tree.root()->isLeaf());
    EXPECT_EQ(tree.root()->faceCount(), 1);

    tree.freeMem();
    for (int i = 0; i < 3; ++i)  // three faces at one point: no extent to split
        addTriangle(tree, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, i);
    tree.build();
    EXPECT_TRUE(tree.root()->isLeaf());
    EXPECT_EQ(tree.root()->faceCount(), 3);
}

TEST(SDTree, AStraddlingFaceIsListedInBothChildren) {
    WorldTree tree;
    addTriangle(tree, {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, 0);  // reaches over the whole box
    addTriangle(tree, {9, 9, 0}, {10, 9, 0}, {10, 10, 0}, 1);
    tree.build();
    const auto* root = tree.root();
    ASSERT_FALSE(root->isLeaf());
    std::vector<std::set<const void*>> lower, upper;
    collectLeafFaces<WorldTree>(root->children(), lower);
    collectLeafFaces<WorldTree>(root->children() + 1, upper);
    auto holds = [](const std::vector<std::set<const void*>>& leaves, const void* f) {
        for (const auto& l : leaves)
            if (l.count(f))
                return true;
        return false;
    };
    tree.faces().rewind();
    const SimpleStaticTriangle* big = tree.faces().nextElement();
    EXPECT_TRUE(holds(lower, big));
    EXPECT_TRUE(holds(upper, big));
}

TEST(SDTree, NearestFaceMatchesBruteForceOnRandomSoups) {
    for (unsigned seed : {1u, 2u, 3u}) {
        WorldTree tree;
        addSoup(tree, 3000, seed);
        tree.build(4);
        ASSERT_FALSE(tree.root()->isLeaf());
        EXPECT_LE(tree.nodeDepth(), WorldTree::kMaxNodeDepth);

        std::vector<const SimpleStaticTriangle*> all;
        tree.faces().rewind();
        while (const SimpleStaticTriangle* t = tree.faces().nextElement())
            all.push_back(t);

        // Every face reaches at least one leaf.
        std::vector<std::set<const void*>> leaves;
        collectLeafFaces<WorldTree>(tree.root(), leaves);
        std::set<const void*> listed;
        for (const auto& l : leaves)
            listed.insert(l.begin(), l.end());
        EXPECT_EQ(listed.size(), all.size());

        std::mt19937 rng(seed * 77);
        std::uniform_real_distribution<float> pos(-14, 14);
        for (int q = 0; q < 400; ++q) {
            Point3 p(pos(rng), pos(rng), pos(rng));
            float brute = 1e30f;
            for (const auto* t : all) {
                Point3 c = closestPointOnTriangle(p, t->corner0, t->corner1, t->corner2);
                brute = std::min(brute, (c - p).LengthSquared());
            }
            auto found = closestFace(tree, p, 1e30f);
            ASSERT_NE(found.face, nullptr);
            EXPECT_EQ(found.distanceSq, brute) << "seed " << seed << " query " << q;
            // Within a radius just short of the nearest face, nothing is found.
            auto none = closestFace(tree, p, brute * 0.999f);
            EXPECT_EQ(none.face, nullptr);

            // The distance texture's search agrees, within the single-precision differences
            // it forms its distances from (coordinates here reach 14, squares 200).
            auto nf = NearestFaceQuery::start(p, 1e30f, tree.bbox());
            ASSERT_EQ(findNearestFace(tree.root(), nf), 1);
            EXPECT_NEAR(nf.bestSq, brute, 1e-4f) << "seed " << seed;
            ASSERT_NE(nf.face, nullptr);
            Point3 c =
                closestPointOnTriangle(p, nf.face->corner0, nf.face->corner1, nf.face->corner2);
            EXPECT_NEAR((c - p).LengthSquared(), nf.bestSq, 1e-4f);
            auto far = NearestFaceQuery::start(p, brute * 0.99f, tree.bbox());
            EXPECT_EQ(findNearestFace(tree.root(), far), -1) << "nothing within the radius";
            EXPECT_EQ(far.bestSq, brute * 0.99f);
        }
    }
}

// Two faces of an acute wedge (a roof ridge along X, faces leaning out) meet at their shared
// edge; a point above the ridge is equally near both. Whichever face is kept, P is outside by
// its normal, in either order of the faces.
TEST(NearestFace, ATieAtAConvexEdgeKeepsAFaceThatSeesThePointOutside) {
    const Point3 a(-1, 0, 1), b(1, 0, 1);  // the ridge
    const Point3 left(0, -0.2f, 0), right(0, 0.2f, 0);
    for (bool swapped : {false, true}) {
        WorldTree tree;
        auto add = [&](Point3 p0, Point3 p1, Point3 p2, int n) {
            SimpleStaticTriangle* t = tree.addFace();
            t->corner0 = p0, t->corner1 = p1, t->corner2 = p2, t->faceNumber = n;
        };
        // Outward normals: the left face's points to -Y, the right face's to +Y (and up).
        if (!swapped) {
            add(b, a, left, 1);
            add(a, b, right, 2);
        } else {
            add(a, b, right, 2);
            add(b, a, left, 1);
        }
        tree.build(1);
        Point3 p(0, 0, 2);  // straight above the ridge
        auto q = NearestFaceQuery::start(p, 100, tree.bbox());
        ASSERT_EQ(findNearestFace(tree.root(), q), 1) << swapped;
        EXPECT_NEAR(q.bestSq, 1.0f, 1e-5f);
        Point3 n = q.face->getGeomNormal();
        EXPECT_GT(DotProd(n, p - q.nearest), 0) << "outside, face order swapped: " << swapped;
    }
}

// The search one face after another from the leaf's last, each through the whole test: the
// leaves' batched rejections and copies of the corners must give the same face, point and
// distance.
void plainSearch(const WorldTree::Node* node, NearestFaceQuery& q) {
    detail::descend(
        node, q.box, q.point, [&] { return q.radiusSq; },
        [&](const WorldTree::Node* leaf) {
            NearestFaceQuery kept = q;
            for (int i = leaf->faceCount() - 1; i >= 0; --i) {
                if (testFace(*leaf->face(i), q))
                    detail::takeCandidate(q, kept);
            }
        });
}

TEST(NearestFace, BatchedLeavesAnswerAsAFaceByFaceSearch) {
    // A bumpy grid of quads split into triangles: many points are equally near several faces
    // (at shared corners and edges), so the tie rule decides often; some leaves are big.
    for (float leafSize : {2.0f, 12.0f}) {
        WorldTree tree;
        tree.leafSizeFactor = leafSize;
        constexpr int kSide = 40;
        auto height = [](int i, int j) { return float((i * 7 + j * 3) % 5) * 0.25f; };
        auto at = [&](int i, int j) { return Point3(float(i), float(j), height(i, j)); };
        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j) {
                addTriangle(tree, at(i, j), at(i + 1, j), at(i + 1, j + 1), 2 * (i * kSide + j));
                addTriangle(tree, at(i + 1, j + 1), at(i, j + 1), at(i, j),
                            2 * (i * kSide + j) + 1);
            }
        tree.build(1);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> pos(-2, kSide + 2), up(-3, 3);
        std::uniform_int_distribution<int> grid(0, kSide);
        int ties = 0;
        for (int k = 0; k < 3000; ++k) {
            // Every third point lies straight above or below a grid corner.
            Point3 p = k % 3 == 0 ? at(grid(rng), grid(rng)) + Point3(0, 0, up(rng))
                                  : Point3(pos(rng), pos(rng), up(rng));
            for (float radius : {0.5f, 4.0f, 1e17f}) {
                auto fast = NearestFaceQuery::start(p, radius * radius, tree.bbox());
                auto plain = fast;
                int r = findNearestFace(tree.root(), fast);
                plainSearch(tree.root(), plain);
                ASSERT_EQ(r, plain.result) << k;
                ASSERT_EQ(fast.face, plain.face) << "query " << k << " radius " << radius;
                EXPECT_EQ(fast.nearest, plain.nearest);
                EXPECT_EQ(fast.bestSq, plain.bestSq);
                EXPECT_EQ(fast.radiusSq, plain.radiusSq);
                ties += fast.face && fast.nearest == at(int(p.x), int(p.y));
            }
        }
        EXPECT_GT(ties, 100) << "the points should meet shared corners";
    }
}

// The tie tolerance is 2^(e - 19) for a best distance of frexp exponent e, over the whole float
// range: distances near 1, tiny, huge and subnormal.
TEST(NearestFace, TheToleranceFollowsTheBinaryMagnitudeOfTheBestDistance) {
    for (float d : {1.0f, 0.75f, 3.0e-3f, 3.2e-19f, 1e-19f, 1e-21f, 7.0e15f, 1.5e-22f}) {
        SimpleStaticTriangle t;
        t.corner0 = Point3(0, 0, 0);
        t.corner1 = Point3(1, 0, 0);
        t.corner2 = Point3(0, 1, 0);
        auto q = NearestFaceQuery::start(Point3(0.25f, 0.25f, d), 1e37f, FaceBox());
        ASSERT_EQ(testFace(t, q), 1) << d;
        EXPECT_EQ(q.bestSq, d * d);
        int e = 0;
        std::frexp(q.bestSq, &e);
        EXPECT_EQ(q.tolerance, std::ldexp(1.0f, e - 19)) << "distance " << d;
    }
}

TEST(NearestFace, ATriangleSeenEdgeOnStillGivesItsCorners) {
    SimpleStaticTriangle sliver;
    sliver.corner0 = Point3(0, 0, 0);
    sliver.corner1 = Point3(1, 0, 0);
    sliver.corner2 = Point3(2, 0, 1e-9f);  // nearly collinear: no interior to project on
    auto q = NearestFaceQuery::start(Point3(-1, 0, 0), 100, FaceBox());
    EXPECT_EQ(testFace(sliver, q), 1);
    EXPECT_FLOAT_EQ(q.bestSq, 1.0f);
    EXPECT_EQ(q.nearest, Point3(0, 0, 0));
    auto none = NearestFaceQuery::start(Point3(50, 50, 50), 1, FaceBox());
    EXPECT_EQ(testFace(sliver, none), 0);
    EXPECT_EQ(none.result, -1);
    EXPECT_EQ(none.bestSq, 1.0f);
    EXPECT_EQ(findNearestFace<WorldTree::Node>(nullptr, none), -1);
}

TEST(SDTree, RebuildsAfterClearAndAccountsForItsMemory) {
    WorldTree tree;
    addSoup(tree, 500, 9);
    tree.build(3);
    EXPECT_EQ(tree.threadRecordCount(), 3);
    std::int64_t withRecords = tree.getMemoryUsage();
    EXPECT_GT(withRecords, 0);
    int depth = tree.maxDepth();
    EXPECT_GT(depth, 0);
    EXPECT_GT(tree.leafCount(), 1);

    tree.build(0);
    EXPECT_EQ(tree.getMemoryUsage(), withRecords - 3 * (16 + 64 * depth + 160));

    tree.clear();
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_EQ(closestFace(tree, Point3(0, 0, 0), 1e30f).face, nullptr);
    addSoup(tree, 200, 10);
    tree.build();
    ASSERT_NE(tree.root(), nullptr);
    EXPECT_EQ(tree.faces().count(), 200);
    EXPECT_NE(closestFace(tree, Point3(0, 0, 0), 1e30f).face, nullptr);

    tree.freeMem();
    EXPECT_EQ(tree.root(), nullptr);
}

TEST(SDTree, DepthLimitHoldsAndDeepLeavesKeepTheirFaces) {
    // Walks keep one stack entry per level of nesting, so no node may lie deeper than the cap,
    // whatever the level tuning says; the faces left at the cap stay in its leaves.
    WorldTree tree;
    tree.maxLevel = 1 << 20;
    tree.depthLimit = 4;
    addSoup(tree, 2000, 21);
    tree.build();
    EXPECT_EQ(tree.nodeDepth(), 4);
    std::vector<const SimpleStaticTriangle*> all;
    tree.faces().rewind();
    while (const SimpleStaticTriangle* t = tree.faces().nextElement())
        all.push_back(t);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-12, 12);
    for (int q = 0; q < 100; ++q) {
        Point3 p(pos(rng), pos(rng), pos(rng));
        float brute = 1e30f;
        for (const auto* t : all)
            brute =
                std::min(brute, (closestPointOnTriangle(p, t->corner0, t->corner1, t->corner2) - p)
                                    .LengthSquared());
        EXPECT_EQ(closestFace(tree, p, 1e30f).distanceSq, brute);
    }
}

// Texture-space faces as the bake material lays them out: flat in w, some mirrored at -1.28.
void addTexSoup(TexTree& tree, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0, 1024), unit(-1, 1);
    for (int i = 0; i < n; ++i) {
        Point3 c(pos(rng), pos(rng), 0);
        float size = i % 7 == 0 ? 120.0f : 10.0f;
        Point3 a = c + Point3(unit(rng), unit(rng), 0) * size;
        Point3 b = c + Point3(unit(rng), unit(rng), 0) * size;
        Point3 d = c + Point3(unit(rng), unit(rng), 0) * size;
        TexFace* f = tree.addFace();
        f->p0 = a;
        f->e1 = b - a;
        f->e2 = d - a;
        double area = double(f->e1.x) * f->e2.y - double(f->e1.y) * f->e2.x;
        f->p0.z = area < 0 ? -1.28f : 0.0f;
        f->uvNormal[2] = area;
        f->faceIndex = i;
    }
}

bool insideUV(const TexFace& f, float u, float v) {
    auto edge = [](Point3 a, Point3 b, float u, float v) {
        return double(b.x - a.x) * (v - a.y) - double(b.y - a.y) * (u - a.x);
    };
    Point3 c0 = f.corner(0), c1 = f.corner(1), c2 = f.corner(2);
    double e0 = edge(c0, c1, u, v), e1 = edge(c1, c2, u, v), e2 = edge(c2, c0, u, v);
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

TEST(SDTree, TextureSpaceRayWalkFindsEveryFaceUnderAPoint) {
    TexTree tree;
    addTexSoup(tree, 4000, 5);
    tree.build();
    ASSERT_FALSE(tree.root()->isLeaf());
    EXPECT_FLOAT_EQ(tree.rangeLow, 1 - std::ldexp(1.0f, -12));
    EXPECT_FLOAT_EQ(tree.rangeHigh, 1 + std::ldexp(1.0f, -12));
    EXPECT_EQ(tree.bbox().min[2], -1.28f - std::ldexp(1.0f, 1 - 13));

    std::vector<const TexFace*> all;
    tree.faces().rewind();
    while (const TexFace* f = tree.faces().nextElement())
        all.push_back(f);

    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(0, 1024);
    for (int q = 0; q < 500; ++q) {
        float u = pos(rng), v = pos(rng);
        std::set<const TexFace*> expected, seen;
        for (const auto* f : all)
            if (insideUV(*f, u, v))
                expected.insert(f);
        walkRay(tree, Point3(u, v, -102.4f), Point3(0, 0, 1), 0.0f, 409.6f,
                [&](const TexFace* const* faces, int n, float, float t1) {
                    for (int i = 0; i < n; ++i)
                        if (insideUV(*faces[i], u, v))
                            seen.insert(faces[i]);
                    return t1;  // keep walking: collect every face on the ray
                });
        EXPECT_EQ(seen, expected) << "query " << q;
    }
}

}  // namespace
}  // namespace LumoUtils
