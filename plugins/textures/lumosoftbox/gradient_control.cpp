/*
 * Evaluates a colour gradient by inverting its position curve: Evaluate finds the curve parameter
 * at which the positions reach x, then reads the three channels there. All four curves are resized
 * together, and positions_ alone gives the knot count. SetPoint only stores values, so a batch of
 * calls must end with Rebuild before colours are asked for.
 */
#include "gradient_control.h"

#include <algorithm>

GradientControl::GradientControl()
    : MultiPoint(),
      channels_{CSpline(CSpline::kMonotone | CSpline::kClamped),
                CSpline(CSpline::kMonotone | CSpline::kClamped),
                CSpline(CSpline::kMonotone | CSpline::kClamped)},
      positions_(CSpline::kMonotone | CSpline::kInverseClamped) {
    Clear();
}

void GradientControl::Clear() {
    ResizeKnots(2);
    SetPoint(0, 0.0f, Color(0, 0, 0));
    SetPoint(1, 1.0f, Color(1, 1, 1));
    rangeStart_ = 0;
    rangeWidth_ = 1;
    // A selected index could lie past the two knots that remain.
    setCurrent(-1);
    Rebuild();
}

void GradientControl::ResizeKnots(int n) {
    for (CSpline& c : channels_)
        c.Resize(n);
    positions_.Resize(n);
}

void GradientControl::SetPoint(int i, float position, const Color& colour) {
    if (i < 0 || i >= KnotCount())
        return;
    positions_.SetValue(i, position);
    for (int c = 0; c < 3; ++c)
        channels_[c].SetValue(i, colour[c]);
}

void GradientControl::GetPoint(int i, float& position, Color* colour) const {
    if (i < 0 || i >= KnotCount())
        return;
    position = positions_.Value(i);
    if (colour)
        for (int c = 0; c < 3; ++c)
            (*colour)[c] = channels_[c].Value(i);
}

void GradientControl::Rebuild() {
    for (CSpline& c : channels_)
        c.RebuildTangents();
    positions_.RebuildTangents();
    Invalidate(TRUE);
}

Color GradientControl::Evaluate(float x) const {
    if (KnotCount() == 0)
        return Color(1, 1, 1);
    const float t = positions_.FindParam(x);
    Color out;
    for (int c = 0; c < 3; ++c) {
        const float v = channels_[c].Eval(t);
        out[c] = v > 0 ? std::min(v, 1.0f) : 0.0f;  // an undefined value reads as 0
    }
    return out;
}

void GradientControl::Fit() {
    const int n = KnotCount();
    if (n == 0)
        return;
    float lo = positions_.Value(0), hi = lo;
    for (int i = 1; i < n; ++i) {
        lo = std::min(lo, positions_.Value(i));
        hi = std::max(hi, positions_.Value(i));
    }
    // Coinciding knots would give a range of zero width. With all of them at 0.5, hi becomes
    // 0.0005 + 0.5 + 1 = 1.5005 and the width 1.0005.
    if (hi == lo)
        hi = lo / 1000 + lo + 1;
    rangeStart_ = lo;
    rangeWidth_ = hi - lo;
    Rebuild();
}
