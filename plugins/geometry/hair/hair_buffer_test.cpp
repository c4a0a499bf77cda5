/*
 * Checks the hair buffers on strands small enough to work out by hand. The strandOf helper fills
 * the arrays of a one-strand buffer, and tests of many or empty strands set the layout themselves.
 * A test that needs side vectors calls buildSides once points and widths are in place, and a
 * moving buffer is merged only after that. The thread test runs the same strands with and without
 * a runner and wants identical floats, while hand-computed vectors are mostly compared within a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "hair_buffer.h"

namespace LumoUtils {
namespace {

void expectNear(const Point3& a, const Point3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// One uniform strand of the given points, width w everywhere, UVW (i, 0, 0) at point i.
HairBuffer strandOf(std::vector<Point3> pts, float w = 1.0f) {
    HairBuffer b;
    // The uniform flag keeps its default of 1, so one count serves the strand and offsets stay
    // empty.
    b.strandTotal = 1;
    b.counts = {int(pts.size())};
    // Both sizes are read before the move below, after which pts can no longer be relied on for
    // its length.
    b.pointTotal = int(pts.size());
    b.points = std::move(pts);
    b.widths.assign(b.points.size(), w);
    b.uvws.emplace_back();
    for (int i = 0; i < b.pointTotal; ++i)
        b.uvws[0].push_back(Point3(float(i), 0, 0));
    return b;
}

TEST(HairBuffer, SidesArePerpendicularFramesScaledByTheWidth) {
    HairBuffer b = strandOf({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, 2.0f);
    b.buildSides();
    // The tangent is (0, 0, 1). Its cross product with the first fixed axis, (-0.98432, 0.64378,
    // 0), scaled from length 1.17616 to the width 2, gives sideA; sideB is tangent x sideA, which
    // is sideA turned by 90 degrees.
    expectNear(b.sideA[1], {-1.67379f, 1.09472f, 0});
    expectNear(b.sideB[1], {-1.09472f, -1.67379f, 0});

    // Along the first fixed axis the second one serves.
    Point3 k1 = Point3(0.6437820196151733f, 0.9843199849128723f, 0.3246319890022278f).Normalize();
    // A tangent parallel to the first axis makes that cross product vanish, so only length and
    // right angles are checked, not a direction.
    HairBuffer along = strandOf({Point3(), k1, k1 * 2}, 1.0f);
    along.buildSides();
    EXPECT_NEAR(along.sideA[0].Length(), 1.0f, 1e-4f);
    EXPECT_NEAR(DotProd(along.sideA[0], k1), 0.0f, 1e-4f);
    EXPECT_NEAR(DotProd(along.sideB[0], along.sideA[0]), 0.0f, 1e-4f);

    // A width of 0 is raised to the floor of 1e-6, so the sides still carry a direction.
    HairBuffer thin = strandOf({{0, 0, 0}, {0, 0, 1}}, 0.0f);
    thin.buildSides();
    EXPECT_NEAR(thin.sideA[0].Length(), 1e-6f, 1e-9f);

    // Coincident points have no tangent to build a frame on. The sides are then exactly zero, in
    // spite of the width of 3 and the 1e-6 floor.
    HairBuffer still = strandOf({{1, 1, 1}, {1, 1, 1}}, 3.0f);
    still.buildSides();
    EXPECT_EQ(still.sideA[0], Point3());
    EXPECT_EQ(still.sideB[1], Point3());
}

TEST(HairBuffer, SidesComeOutTheSameWhenTheRunnerSharesTheStrandsOutOnThreads) {
    // Bent strands of uneven point counts (one without a segment) and per-strand widths.
    HairBuffer serial;
    std::vector<int> counts;
    // Strands whose number divides by 7 ask for one point and keep none; the others get 3 to 7
    // points. The fill loops below go by pointCount, so they add nothing for the empty strands.
    for (int s = 0; s < 3000; ++s)
        counts.push_back(s % 7 == 0 ? 1 : 3 + s % 5);
    serial.setCounts(counts);
    for (int s = 0; s < serial.strandTotal; ++s)
        for (int k = 0; k < serial.pointCount(s); ++k) {
            serial.points.push_back(Point3(float(s), 0.1f * float(k * k), float(k)));
            serial.widths.push_back(0.01f * float(1 + k));
        }
    serial.widthScales.assign(std::size_t(serial.strandTotal), 1.5f);
    // Copied before any sides exist, so both buffers start from the same input.
    HairBuffer shared = serial;
    serial.buildSides();
    int calls = 0;
    shared.runner = [&calls](int count, int chunk, const std::function<void(int, int)>& task) {
        ++calls;
        std::vector<std::thread> threads;
        // Starts the chunks from the last to the first, so a result that depended on strand order
        // would show. For 3000 strands in chunks of 256 the first start is 2999 / 256 * 256 =
        // 2816, and that chunk ends at 3000, not 3072.
        for (int first = (count - 1) / chunk * chunk; first >= 0; first -= chunk)
            threads.emplace_back(task, first, std::min(count, first + chunk));
        // Every thread must finish before the runner returns, since the sides are compared right
        // after buildSides.
        for (auto& t : threads)
            t.join();
    };
    shared.buildSides();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(shared.sideA.size(), serial.sideA.size());
    for (std::size_t k = 0; k < serial.sideA.size(); ++k) {
        EXPECT_EQ(shared.sideA[k], serial.sideA[k]) << "point " << k;
        EXPECT_EQ(shared.sideB[k], serial.sideB[k]) << "point " << k;
    }
}

TEST(HairBuffer, QueriesClampToRootAndTipAndAnswerOutOfRange) {
    HairBuffer b = strandOf({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}});
    b.wFlag = 1;
    // Five points make four segments, so the position along the strand is (1 + 0.5) / 4 = 0.375,
    // replacing the stored W of 0.
    EXPECT_FLOAT_EQ(b.uvwAt(0, 1, 0.5f).z, 0.375f);
    EXPECT_FLOAT_EQ(b.uvwAt(0, 1, 0.5f).x, 1.5f);
    // Clamping drops the fraction too: 0.7 does not move the root, nor 0.1 the tip.
    expectNear(b.pointAt(0, -3, 0.7f, {}), {0, 0, 0});          // root
    expectNear(b.pointAt(0, 9, 0.1f, {}), {0, 0, 4});           // tip
    EXPECT_EQ(b.pointAt(1, 0, 0, {7, 7, 7}), Point3(7, 7, 7));  // no such strand
    EXPECT_EQ(b.uvwAt(-1, 0, 0), Point3());
    EXPECT_EQ(b.tangentAt(2, 0, 0), Point3(0, 0, 1));
    expectNear(b.tangentAt(0, 2, 0.5f), {0, 0, 1});
    EXPECT_EQ(b.materialIdAt(0), 0u) << "no material ids";
    b.wFlag = 0;
    EXPECT_FLOAT_EQ(b.uvwAt(0, 1, 0.5f).z, 0.0f);

    HairBuffer two = strandOf({{0, 0, 0}, {2, 0, 0}});
    expectNear(two.pointAt(0, 5, 0.3f, {}), {2, 0, 0});
    expectNear(two.pointAt(0, 0, 0.25f, {}), {0.5f, 0, 0});
    EXPECT_EQ(two.uvwAt(0, 0, 0, 3), Point3()) << "a channel the buffer lacks";
}

TEST(HairBuffer, StrandsWithoutPointsAnswerLikeStrandsOutOfRange) {
    HairBuffer b;
    b.strandTotal = 2;
    b.uniform = 0;
    b.counts = {0, 2};
    // Strand 0 holds no points, so strand 1 also starts at 0. An empty strand must be told by its
    // count, not its offset.
    b.offsets = {0, 0};
    b.points = {{0, 0, 0}, {0, 0, 1}};
    b.pointTotal = 2;
    EXPECT_EQ(b.pointAt(0, 0, 0, {9, 9, 9}), Point3(9, 9, 9));
    EXPECT_EQ(b.pointAt(1, 0, 1, {}), Point3(0, 0, 1));
}

TEST(MovingHairBuffer, MergesTwoSamplesIntoStartAndVelocity) {
    HairBuffer a = strandOf({{0, 0, 0}, {0, 0, 1}}), b = strandOf({{1, 0, 0}, {1, 0, 1}});
    a.buildSides();
    b.buildSides();
    a.materialIds = {4};
    MovingHairBuffer m;
    m.merge(a, b, 0.25f, 0.75f);
    // The hair moves by 1 in x over 0.75 - 0.25 = 0.5 of the interval, so the velocity is 2 and
    // the start at fraction 0 is 0 - 2 * 0.25 = -0.5.
    expectNear(m.velocities[0], {2, 0, 0});
    expectNear(m.startPoints[0], {-0.5f, 0, 0});
    expectNear(m.startPoints[1] + m.velocities[1] * 0.75f, {1, 0, 1});
    EXPECT_EQ(m.materialIdAt(0), 4u);
    EXPECT_EQ(m.boxMargin, 1.0f);
    EXPECT_EQ(m.tangentAt(3, 0, 0), Point3()) << "out of range";

    // A second sample that failed to read, or holds other strands: the first stands still.
    HairBuffer empty, longer = strandOf({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
    // The buffer m still holds the moving result, so these merges must also overwrite its old
    // velocities.
    for (const HairBuffer* second : {&empty, &longer}) {
        m.merge(a, *second, 0.25f, 0.75f);
        EXPECT_EQ(m.velocities[0], Point3());
        EXPECT_EQ(m.startPoints[1], a.points[1]);
        EXPECT_EQ(m.sideAVelocities[1], Point3());
    }
    // Equal fractions would divide by zero when forming a velocity.
    m.merge(a, b, 0.5f, 0.5f);
    EXPECT_EQ(m.velocities[0], Point3()) << "an interval of no length";
}

}  // namespace
}  // namespace LumoUtils
