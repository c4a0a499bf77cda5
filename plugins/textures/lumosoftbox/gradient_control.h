// The colour-gradient editor of the control library. Its knots live in four curves over the
// knot index: three colour channels and the knot positions, so the colour at a position x is
// the channels evaluated where the position curve reaches x. Without a window it is the
// softbox texture's gradient evaluator: the texture sets its knots and asks for colours.
#pragma once

#include <host/point3.h>

#include "cspline.h"

class GradientControl {
  public:
    GradientControl();
    virtual ~GradientControl() = default;

    // Two knots, black at 0 and white at 1, shown over [0, 1].
    void Clear();
    // Every curve gets n knots, undefined until set.
    void ResizeKnots(int n);
    // Knot i's position and colour, for 0 <= i < NumPoints() only; no rebuild.
    void SetPoint(int i, float position, const Color& colour);
    void GetPoint(int i, float& position, Color* colour) const;
    // After knots were set: new tangents for every curve.
    void Rebuild();
    // The colour at position x, each channel in [0, 1]; white without knots, so a gradient
    // that a script emptied leaves what it multiplies unchanged.
    Color Evaluate(float x) const;
    int NumPoints() const { return positions_.Count(); }

    // The shown range: start at the left edge and width.
    float RangeStart() const { return rangeStart_; }
    float RangeWidth() const { return rangeWidth_; }
    void SetRangeData(float start, float width) {
        rangeStart_ = start;
        rangeWidth_ = width;
    }
    // The range becomes [lowest, highest position]; all positions at p give [p, p/1000 + p + 1].
    void Fit();

  protected:
    CSpline channels_[3];  // red, green, blue
    CSpline positions_;
    float rangeStart_ = 0;
    float rangeWidth_ = 1;
};
