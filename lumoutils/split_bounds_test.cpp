/*
 * Runs one set of plane splits over two face types, then checks what the triangle answers as a
 * renderer primitive. checkSplits takes a factory that builds a face from three corners, so both
 * types meet the same geometry and the same expected boxes.
 */
#include <gtest/gtest.h>

#include "simple_static_triangle.h"
#include "tex_face.h"

namespace LumoUtils {
namespace {

SimpleStaticTriangle triangle(Point3 a, Point3 b, Point3 c) {
    SimpleStaticTriangle t;
    t.corner0 = a;
    t.corner1 = b;
    t.corner2 = c;
    return t;
}

TexFace texFace(Point3 a, Point3 b, Point3 c) {
    TexFace f;
    f.p0 = a;
    // This type holds one corner and two edge vectors, so the other corners are recovered with
    // rounding; expectBox therefore compares within a few units in the last place.
    f.e1 = b - a;
    f.e2 = c - a;
    return f;
}

void expectBox(const FaceBox& b, Point3 lo, Point3 hi) {
    for (int a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(b.min[a], lo[a]) << "axis " << a;
        EXPECT_FLOAT_EQ(b.max[a], hi[a]) << "axis " << a;
    }
}

// Both face types must agree on these, up to their rounding.
template <class F>
void checkSplits(F make) {
    FaceBox lo, up;
    {
        SCOPED_TRACE("wholly below");
        auto f = make({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        f.getSplitBounds(0, 2.0f, lo, up);
        expectBox(lo, {0, 0, 0}, {1, 1, 0});
        EXPECT_TRUE(up.isEmpty());
        // An empty box is inverted, its min above its max.
        EXPECT_EQ(up.min[0], 1e20f);
        EXPECT_EQ(up.max[0], -1e20f);
    }
    {
        SCOPED_TRACE("one corner on the plane");
        auto f = make({0, 0, 0}, {2, 0, 0}, {0, 1, 0});
        f.getSplitBounds(0, 2.0f, lo, up);
        expectBox(lo, {0, 0, 0}, {2, 1, 0});
        // A corner at distance 0 belongs to both parts, so the upper box is that single point.
        expectBox(up, {2, 0, 0}, {2, 0, 0});
    }
    {
        SCOPED_TRACE("crossed by the plane");
        auto f = make({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
        // The corners lie at -1, 3 and -1 from the plane: the third corner takes the lower box to
        // y = 4, while the upper one gets only to the crossing at y = 3.
        f.getSplitBounds(0, 1.0f, lo, up);
        // Crossings at (1, 0, 0) on the first edge and (1, 3, 0) on the second.
        expectBox(lo, {0, 0, 0}, {1, 4, 0});
        expectBox(up, {1, 0, 0}, {4, 3, 0});
        EXPECT_EQ(lo.max[0], 1.0f);
        EXPECT_EQ(up.min[0], 1.0f);
    }
    {
        SCOPED_TRACE("lying in the plane");
        auto f = make({0, 0, 5}, {1, 0, 5}, {0, 1, 5});
        f.getSplitBounds(2, 5.0f, lo, up);
        expectBox(lo, {0, 0, 5}, {1, 1, 5});
        expectBox(up, {0, 0, 5}, {1, 1, 5});
    }
    {
        SCOPED_TRACE("crossing exactly at the split on an awkward position");
        auto f = make({0.1f, 0.3f, 0.7f}, {3.3f, -1.7f, 0.2f}, {-2.9f, 2.2f, 1.9f});
        for (int a = 0; a < 3; ++a) {
            float p = 0.37f;
            f.getSplitBounds(a, p, lo, up);
            // The comparison is exact because both boxes must meet at p without gap or overlap;
            // 0.37 lies strictly between the corners on all three axes.
            EXPECT_EQ(lo.max[a], p);
            EXPECT_EQ(up.min[a], p);
        }
    }
}

TEST(SplitBounds, SimpleStaticTriangle) {
    checkSplits(triangle);
}
TEST(SplitBounds, TexFace) {
    checkSplits(texFace);
}

TEST(SimpleStaticTriangle, GeometricNormalIsTheUnnormalisedCross) {
    auto t = triangle({1, 1, 1}, {3, 1, 1}, {1, 4, 1});
    Point3 n = t.getGeomNormal();
    // The edges are (2, 0, 0) and (0, 3, 0), so z is 2 * 3 = 6, twice the triangle's area.
    EXPECT_EQ(n, Point3(0, 0, 6));
    // As the renderer sees it: a primitive of type 256 that answers its normal to any ray
    // and is never hit.
    const GeometryGenerator& g = t;
    RayRecord ray;
    EXPECT_EQ(g.getGeomNormal(ray), Point3(0, 0, 6));
    EXPECT_EQ(g.getType(), 256);
    EXPECT_EQ(g.getMemoryUsage(), int(sizeof(SimpleStaticTriangle)));
    EXPECT_EQ(g.intersectRay(ray), 0);
    EXPECT_EQ(t.owner, nullptr);
}

}  // namespace
}  // namespace LumoUtils
