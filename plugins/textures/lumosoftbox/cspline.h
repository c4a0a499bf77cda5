// A one-dimensional piecewise cubic Hermite curve over knot indexes: knot i sits at t = i.
// The gradient control keeps one per colour channel and one for the knot positions, so a
// colour at position x is the channels evaluated where the position curve reaches x.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

class CSpline {
  public:
    enum Flags {
        kClosed = 1,          // periodic over the knots
        kMonotone = 2,        // slopes that never overshoot
        kClamped = 4,         // t clamped to [0, n - 1] before evaluation
        kInverseClamped = 8,  // FindParam answers just outside [0, n - 1] past the ends
    };

    explicit CSpline(int flags = 0) : flags_(flags) {}
    virtual ~CSpline() = default;

    int Count() const { return count_; }
    int Flags() const { return flags_; }
    float Value(int i) const { return knots_[i].value; }
    // Changes a knot's value; the coefficients are stale until RebuildTangents.
    void SetValue(int i, float v) { knots_[i].value = v; }

    // n knots of undefined value (none for n <= 0).
    void Resize(int n);
    // For 0 <= index <= Count() only.
    void Insert(int index, float value, bool rebuild);
    // For 0 <= index < Count() only.
    void Remove(int index, bool rebuild);
    void RebuildTangents();

    // The tangent at knot i; 0 without two knots for it to span.
    float Slope(int i) const;
    // The value at t; 0 without knots.
    float Eval(float t) const;
    // The t at which the curve, taken as monotonic, reaches x; 0 without knots. At most
    // 24 evaluations of one piece after a bisection over the knots, most often a few.
    float FindParam(float x) const;

  private:
    // f(s) = ((a s + b) s + c) s + value for s = t - i on the piece after knot i.
    struct Knot {
        float a = 0, b = 0, c = 0, value = 0;
    };
    float evalPiece(int i, float s) const {
        const Knot& k = knots_[i];
        return ((k.a * s + k.b) * s + k.c) * s + k.value;
    }

    std::vector<Knot> knots_;  // its size is the capacity
    int count_ = 0;
    int flags_;
};

// Inline: a gradient colour evaluates three curves at one t on every texture sample.
inline float CSpline::Eval(float t) const {
    const int n = count_;
    if (n == 0)
        return 0.0f;
    if (flags_ & kClosed) {
        t = std::fmod(t, static_cast<float>(n));
        // fmod keeps the sign; a negative or undefined t would index before the knots.
        if (t < 0)
            t += static_cast<float>(n);
        if (!(t >= 0 && t < n))
            t = 0;
    } else if (flags_ & kClamped) {
        t = t > 0 ? std::min(t, static_cast<float>(n - 1)) : 0.0f;
    } else if (!(t >= 0)) {
        return knots_[0].c * t + knots_[0].value;
    } else if (t >= n) {
        const Knot& k = knots_[n - 1];
        return (k.a + k.b + k.c + k.value) + (t - n) * (3 * k.a + 2 * k.b + k.c);
    }
    const int i = std::min(static_cast<int>(t), n - 1);
    return evalPiece(i, t - i);
}
