/*
 * Checks the spline's tangents, evaluation inside and outside the knots, inversion and knot
 * editing. The curves come from one helper that sets the values and rebuilds the coefficients, and
 * the expected numbers follow from knots placed at t = 0, 1, 2 and so on.
 */
#include "cspline.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// SetValue leaves the coefficients stale, so RebuildTangents has to come after the last value and
// before any Eval.
CSpline curve(int flags, std::initializer_list<float> values) {
    CSpline s(flags);
    s.Resize(static_cast<int>(values.size()));
    int i = 0;
    for (float v : values)
        s.SetValue(i++, v);
    s.RebuildTangents();
    return s;
}

TEST(CSpline, SlopesFollowTheMonotoneOrTheCentralRule) {
    // The rises are 1 and 2. At the middle knot the monotone rule takes the smaller, 1, and the
    // central rule the mean, 1.5; the open ends use their single rise under both rules.
    struct Case {
        int flags;
        float expected[3];
    } cases[] = {{CSpline::kMonotone, {1, 1, 2}}, {0, {1, 1.5f, 2}}};
    for (const Case& c : cases) {
        CSpline s = curve(c.flags, {0, 1, 3});
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(s.Slope(i), c.expected[i]) << "flags " << c.flags << " knot " << i;
    }
}

// Both plateau knots get flat tangents by different routes: at knot 1 the rises 1 and 0 differ in
// sign test, at knot 2 the larger of -1 and 0 is 0. The piece between them is therefore constant.
TEST(CSpline, MonotoneCurveNeverOvershootsAPlateau) {
    CSpline s = curve(CSpline::kMonotone, {0, 1, 1, 0});
    EXPECT_EQ(s.Slope(1), 0.0f);
    EXPECT_EQ(s.Slope(2), 0.0f);
    for (float t = 0; t <= 3; t += 0.01f)
        EXPECT_LE(s.Eval(t), 1.0f) << t;
    EXPECT_FLOAT_EQ(s.Eval(1.5f), 1.0f);
}

TEST(CSpline, PiecesPassThroughTheirKnots) {
    CSpline s = curve(0, {0.2f, 0.9f, 0.4f, 0.7f});
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(s.Eval(static_cast<float>(i)), s.Value(i), 1e-6) << i;
    EXPECT_NEAR(s.Eval(2.999999f), 0.7f, 1e-5);  // the piece into the last knot ends on it
}

TEST(CSpline, EvaluationOutsideTheKnots) {
    CSpline clamped = curve(CSpline::kMonotone | CSpline::kClamped, {0.25f, 0.5f, 2.0f});
    EXPECT_FLOAT_EQ(clamped.Eval(-5), 0.25f);
    // t = 6 is clamped to 2, the last knot's index.
    EXPECT_FLOAT_EQ(clamped.Eval(3 + 3), 2.0f);

    CSpline open = curve(0, {0.25f, 0.5f, 2.0f});
    // Before the first knot an open curve is a straight line: 0.25 - 2 * 0.25 = -0.25.
    EXPECT_FLOAT_EQ(open.Eval(-2), 0.25f - 2 * open.Slope(0));

    CSpline closed = curve(CSpline::kClosed, {0.0f, 1.0f, 0.5f});
    // With three knots the period is 3, so 4 wraps to 1, and -2 becomes 1 after adding 3.
    EXPECT_FLOAT_EQ(closed.Eval(4.0f), closed.Eval(1.0f));
    EXPECT_FLOAT_EQ(closed.Eval(-2.0f), closed.Eval(1.0f)) << "negative t wraps, never reads "
                                                              "before the knots";
}

TEST(CSpline, FindParamInvertsARisingCurve) {
    CSpline s = curve(CSpline::kMonotone | CSpline::kInverseClamped, {0, 0.85f, 1});
    EXPECT_FLOAT_EQ(s.FindParam(-1), -0.001f);
    EXPECT_FLOAT_EQ(s.FindParam(2), 3 - 0.999f);
    // The last piece has slope 0.15 at both ends and rises by 0.15, so it is a straight line and
    // 0.925 lies at its middle.
    EXPECT_NEAR(s.FindParam(0.925f), 1.5f, 1e-5);
    EXPECT_NEAR(s.Eval(s.FindParam(0.3f)), 0.3f, 1e-5);

    CSpline falling = curve(CSpline::kMonotone, {1, 0.5f, 0});
    EXPECT_NEAR(falling.FindParam(0.25f), 1.5f, 1e-5);
    // Without kInverseClamped the end slope carries on: 0.5 / -0.5 gives t = -1.
    EXPECT_FLOAT_EQ(falling.FindParam(1.5f), 0.5f / falling.Slope(0));

    CSpline one = curve(CSpline::kInverseClamped, {0.5f});
    EXPECT_FLOAT_EQ(one.FindParam(0.4f), -0.001f);
    EXPECT_FLOAT_EQ(one.FindParam(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(one.FindParam(0.6f), 0.001f);
}

// Rises range from 0.001 to 10 or so apart, and x stays within the end knots. The value is
// compared rather than t, because on a nearly flat piece a tiny value error means a large shift in
// t.
TEST(CSpline, FindParamIsTheInverseAcrossUnevenKnots) {
    for (int flags :
         {int(CSpline::kMonotone | CSpline::kInverseClamped), int(CSpline::kMonotone)}) {
        CSpline rising = curve(flags, {-2, -1.9f, 0, 0.05f, 3, 3.001f, 10});
        CSpline falling = curve(flags, {5, 4, 3.99f, 0, -7});
        for (float x = -1.99f; x < 9.99f; x += 0.0371f)
            EXPECT_NEAR(rising.Eval(rising.FindParam(x)), x, 2e-5) << x;
        for (float x = -6.99f; x < 4.99f; x += 0.0371f)
            EXPECT_NEAR(falling.Eval(falling.FindParam(x)), x, 2e-5) << x;
    }
}

TEST(CSpline, InsertAndRemoveKeepTheOtherKnots) {
    CSpline s = curve(CSpline::kMonotone, {0, 1});
    // The capacity goes 2, 8, 16, 32 as the count climbs to 22. Inserting at 1 keeps the 0 in
    // front and pushes the 1 up to index 21.
    for (int i = 0; i < 20; ++i)  // grows past its first and second capacity
        s.Insert(1, 0.5f, false);
    // Indexes outside the allowed range are ignored, so the count stays 22.
    s.Insert(-1, 9, false);
    s.Insert(s.Count() + 1, 9, false);
    ASSERT_EQ(s.Count(), 22);
    EXPECT_EQ(s.Value(0), 0.0f);
    EXPECT_EQ(s.Value(21), 1.0f);
    s.Remove(0, true);
    s.Remove(99, true);
    EXPECT_EQ(s.Count(), 21);
    EXPECT_EQ(s.Value(0), 0.5f);
}

// A negative size becomes zero knots, and every call after it must return early without touching a
// knot.
TEST(CSpline, EmptyAndNegativeSizesAreHarmless) {
    CSpline s(CSpline::kMonotone | CSpline::kInverseClamped);
    s.Resize(-3);
    EXPECT_EQ(s.Count(), 0);
    s.RebuildTangents();
    EXPECT_EQ(s.Eval(0.5f), 0.0f);
    EXPECT_EQ(s.FindParam(0.5f), 0.0f);
    EXPECT_EQ(s.Slope(0), 0.0f);
    s.Remove(0, true);
}

}  // namespace
