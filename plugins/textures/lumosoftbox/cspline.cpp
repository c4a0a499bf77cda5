#include "cspline.h"

#include <algorithm>
#include <cmath>

void CSpline::Resize(int n) {
    n = std::max(n, 0);
    knots_.assign(n, Knot());
    count_ = n;
}

void CSpline::Insert(int index, float value, bool rebuild) {
    if (index < 0 || index > count_)
        return;
    if (count_ == static_cast<int>(knots_.size()))
        knots_.resize(count_ < 8 ? 8 : 2 * count_);
    for (int i = count_; i > index; --i)
        knots_[i] = knots_[i - 1];
    knots_[index] = Knot{0, 0, 0, value};
    ++count_;
    if (rebuild)
        RebuildTangents();
}

void CSpline::Remove(int index, bool rebuild) {
    if (index < 0 || index >= count_)
        return;
    for (int i = index; i + 1 < count_; ++i)
        knots_[i] = knots_[i + 1];
    --count_;
    if (rebuild)
        RebuildTangents();
}

float CSpline::Slope(int i) const {
    const int n = count_;
    if (n == 1)
        return 1.0f;
    if (n < 2 || i < 0 || i >= n)
        return 0.0f;
    auto v = [this](int k) { return knots_[k].value; };
    const bool closed = flags_ & kClosed;
    if (!closed && i == 0)
        return v(1) - v(0);
    if (!closed && i == n - 1)
        return v(n - 1) - v(n - 2);
    const int next = (i + 1) % n, prev = (i - 1 + n) % n;
    if (!(flags_ & kMonotone))
        return (v(next) - v(prev)) * 0.5f;
    // A local extremum or a flat step gets a flat tangent; otherwise the smaller rise.
    const float dn = v(next) - v(i), dp = v(i) - v(prev);
    if ((dn > 0) != (dp > 0))
        return 0.0f;
    return dn > 0 ? std::min(dn, dp) : std::max(dn, dp);
}

void CSpline::RebuildTangents() {
    const int n = count_;
    if (n == 0)
        return;
    if (n == 1) {
        knots_[0].a = knots_[0].b = knots_[0].c = 0;
        return;
    }
    const bool closed = flags_ & kClosed;
    for (int i = 0; i < n; ++i) {
        Knot& k = knots_[i];
        const float m = Slope(i);
        if (!closed && i == n - 1) {
            // Beyond the last knot the curve goes on with the last rise and the end slope.
            const float d = k.value - knots_[n - 2].value;
            k.c = m;
            k.a = 2 * m - 2 * d;
            k.b = 3 * (d - m);
        } else {
            const float m1 = Slope((i + 1) % n);
            const float d = knots_[(i + 1) % n].value - k.value;
            k.c = m;
            k.a = m + m1 - 2 * d;
            k.b = 3 * d - 2 * m - m1;
        }
    }
}

float CSpline::FindParam(float x) const {
    const int n = count_;
    if (n == 0)
        return 0.0f;
    const float first = knots_[0].value, last = knots_[n - 1].value;
    if (n == 1)
        return x < first ? -0.001f : x > first ? 0.001f : 0.0f;
    const bool rising = last >= first;
    const bool beforeStart = rising ? x < first : x > first;
    const bool pastEnd = rising ? x > last : x < last;
    const bool inverseClamped = flags_ & kInverseClamped;
    if (beforeStart)
        return inverseClamped ? -0.001f : (x - first) / Slope(0);
    if (pastEnd)
        return inverseClamped ? (n - 1) + 0.001f : (n - 1) + (x - last) / Slope(n - 1);
    // The piece whose knots bracket x, by bisection over the knots (the curve passes through
    // them), then the parameter inside it by safeguarded Newton steps: the bisection over
    // [0, n - 1] that this replaces needed 24 curve evaluations for the same precision.
    auto before = [rising](float value, float target) {
        return rising ? value < target : value > target;
    };
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (before(knots_[mid].value, x))
            lo = mid;
        else
            hi = mid;
    }
    const Knot& k = knots_[lo];
    const float span = knots_[hi].value - k.value;
    float s0 = 0, s1 = 1;  // the bracket inside the piece
    float s = span != 0 ? std::clamp((x - k.value) / span, 0.0f, 1.0f) : 0.0f;
    for (int step = 0; step < 24; ++step) {
        const float f = evalPiece(lo, s) - x;
        if (f == 0)
            break;
        if (before(f + x, x))
            s0 = s;
        else
            s1 = s;
        const float slope = (3 * k.a * s + 2 * k.b) * s + k.c;
        float next = slope != 0 ? s - f / slope : -1.0f;
        if (!(next > s0 && next < s1))
            next = s0 + (s1 - s0) * 0.5f;  // Newton left the bracket: halve it instead
        if (std::fabs(next - s) < 1e-7f) {
            s = next;
            break;
        }
        s = next;
    }
    return static_cast<float>(lo) + s;
}
