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
            faces.insert(node->faces()[i]);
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
        }
    }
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
