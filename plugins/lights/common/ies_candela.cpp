// Candela lookups of a profile (lower bracket, bilinear, smooth) and its luminous flux.
#include <algorithm>
#include <cmath>

#include "ies_profile.h"

namespace LumoUtils {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDegrees = 57.295776f;

// The index of the table angle at or below q (0 below the first, the last at or above it).
// Between the ends, a strictly rising table's answer is the last angle not above q: found
// without a branch per step, since a lookup's angles are as good as random to the predictor.
// Any other table takes the halving search whose answer the profile's lookups are defined by.
int bracket(const std::vector<float>& a, float q, bool ascending) {
    const int n = int(a.size());
    if (a[0] >= q)
        return 0;
    if (q >= a[std::size_t(n - 1)])
        return n - 1;
    if (ascending) {
        const float* base = a.data();
        for (std::size_t len = std::size_t(n); len > 1;) {
            const std::size_t half = len / 2;
            base = base[half] <= q ? base + half : base;
            len -= half;
        }
        return int(base - a.data());
    }
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const float m = a[std::size_t(mid)];
        if (q > m)
            lo = mid;
        else if (q < m)
            hi = mid;
        else
            return mid;
    }
    return lo;
}

float mod360(float x) {
    return x - std::floor(x / 360.0f) * 360.0f;
}

struct Sample {
    int index;
    float position;
};

// The horizontal column after k: the next one; past the last, the table mirrored about its end
// when it ends on a symmetry plane, else the first column again at 360.
Sample nextHorizontal(const std::vector<float>& a, float maxHorizontal, int k) {
    const int n = int(a.size());
    if (k < n - 1)
        return {k + 1, a[std::size_t(k + 1)]};
    for (float plane : {360.0f, 180.0f, 90.0f, 270.0f})
        if (std::fabs(maxHorizontal - plane) <= 1e-6f)
            return {n - 2, 2 * a[std::size_t(n - 1)] - a[std::size_t(n - 2)]};
    return {0, 360.0f};
}

// One axis of the smooth mode: where the query lies on a quadratic curve through the samples
// at k and k1, shaped by their outer neighbours. Positions are relative to the sample before k.
struct SmoothStep {
    bool fallback = true;  // the curve is degenerate: take the value at k
    float m = 0, lambda = 0;

    SmoothStep(float x1, float x2, float x3, float r) {
        if (x2 - x1 < 1e-5f)
            return;
        lambda = (x2 - x1) / (x2 + (x3 - x1));
        const float p1 = x1 + lambda * x2;
        const float p2 = x2 - lambda * (x3 - x1);
        const float A = x1 + x2 - p1 - p2;
        const float B = (p1 + p2) / 2 - x1;
        if (std::fabs(A) > 1e-5f) {
            const float disc = B * B - A * (x1 - r);
            if (disc < 0)
                return;
            m = (std::sqrt(disc) - B) / A;
        } else {
            if (std::fabs(B) <= 1e-5f)
                return;
            m = (r - x1) / (2 * B);
        }
        fallback = false;
    }

    float value(float y0, float y1, float y2, float y3) const {
        if (fallback)
            return y1;
        const float q1 = y1 + lambda * (y2 - y0);
        const float q2 = y2 - lambda * (y3 - y1);
        const float f1 = y1 + m * (q1 - y1);
        const float f2 = q2 + m * (y2 - q2);
        return f1 + m * (f2 - f1);
    }
};

}  // namespace

float IESProfile::bilinear(int i, int j, float h, float v) const {
    const std::vector<float>& a = horizontalAngles;
    const std::vector<float>& b = verticalAngles;
    int i1 = i;
    float t = 0;
    if (numHorizontal > 1) {
        const Sample next = nextHorizontal(a, maxHorizontal, i);
        i1 = next.index;
        const float span = next.position - a[std::size_t(i)];
        t = span > 1e-6f ? (h - a[std::size_t(i)]) / span : 0.0f;
    }
    const int j1 = j < numVertical - 1 ? j + 1 : j;
    const float vspan = b[std::size_t(j1)] - b[std::size_t(j)];
    const float s = vspan > 1e-6f ? (v - b[std::size_t(j)]) / vspan : 0.0f;
    return (candelaAt(i, j) * (1 - s) + candelaAt(i, j1) * s) * (1 - t) +
           (candelaAt(i1, j) * (1 - s) + candelaAt(i1, j1) * s) * t;
}

float IESProfile::smooth(int i, int j, float h, float v) const {
    const std::vector<float>& a = horizontalAngles;
    const std::vector<float>& b = verticalAngles;
    const bool smoothH = numHorizontal >= 4, smoothV = numVertical >= 4;
    if (!smoothH && !smoothV)
        return bilinear(i, j, h, v);

    // Vertical neighbours: clamped at both ends.
    const int last = numVertical - 1;
    const int j0 = j > 0 ? j - 1 : 0;
    const int j1 = j < last ? j + 1 : j;
    const int j2 = j1 < last ? j1 + 1 : last;

    // The horizontal value of one row.
    auto rowValue = [&](int row, const SmoothStep* hs, int i0, int i1, int i2, float t) {
        if (hs)
            return hs->value(candelaAt(i0, row), candelaAt(i, row), candelaAt(i1, row),
                             candelaAt(i2, row));
        return candelaAt(i, row) * (1 - t) + candelaAt(i1, row) * t;
    };

    int i0 = i, i1 = i, i2 = i;
    float t = 0;
    SmoothStep hstep(0, 0, 0, 0);
    const SmoothStep* hs = nullptr;
    if (smoothH) {
        // Before the first column: the second one mirrored about 0.
        const Sample before = i > 0 ? Sample{i - 1, a[std::size_t(i - 1)]} : Sample{1, -a[1]};
        const Sample next = nextHorizontal(a, maxHorizontal, i);
        const Sample after = nextHorizontal(a, maxHorizontal, next.index);
        i0 = before.index;
        i1 = next.index;
        i2 = after.index;
        hstep = SmoothStep(mod360(a[std::size_t(i)] - before.position),
                           mod360(next.position - before.position),
                           mod360(after.position - before.position), mod360(h - before.position));
        hs = &hstep;
    } else if (numHorizontal > 1) {
        const Sample next = nextHorizontal(a, maxHorizontal, i);
        i1 = next.index;
        const float span = mod360(next.position - a[std::size_t(i)]);
        t = span > 1e-6f ? (h - a[std::size_t(i)]) / span : 0.0f;
    }

    if (!smoothV) {
        const float vspan = b[std::size_t(j1)] - b[std::size_t(j)];
        const float s = vspan > 1e-6f ? (v - b[std::size_t(j)]) / vspan : 0.0f;
        return rowValue(j, hs, i0, i1, i2, t) * (1 - s) + rowValue(j1, hs, i0, i1, i2, t) * s;
    }
    const float origin = b[std::size_t(j0)];
    const SmoothStep vstep(b[std::size_t(j)] - origin, b[std::size_t(j1)] - origin,
                           b[std::size_t(j2)] - origin, mod360(v - origin));
    return vstep.value(rowValue(j0, hs, i0, i1, i2, t), rowValue(j, hs, i0, i1, i2, t),
                       rowValue(j1, hs, i0, i1, i2, t), rowValue(j2, hs, i0, i1, i2, t));
}

float IESProfile::evalCandela(const Point3& d, int mode, bool upperHalfIsDark) const {
    if (candela.empty() || photometricType < 1 || photometricType > 3)
        return 1.0f;
    float h, v;
    if (photometricType == 1) {
        if (upperHalfIsDark && d.z > 0)
            return 0.0f;
        const float y = mirrorFirst ? std::fabs(d.y) : d.y;
        const float x = mirrorSecond ? std::fabs(d.x) : d.x;
        h = std::atan2(y, x) * horizontalScale + horizontalOffset;
        if (h < 0)
            h += 2 * kPi;
        v = std::acos(std::clamp(-d.z, -1.0f, 1.0f));
    } else if (photometricType == 2) {
        // Type B turns about the x axis: a table of one side is symmetric in y.
        const float y = mirrorFirst ? std::fabs(d.y) : d.y;
        const float z = mirrorSecond ? std::fabs(d.z) : d.z;
        h = std::atan2(y, -z);
        v = std::asin(std::clamp(d.x, -1.0f, 1.0f));
    } else {
        // Type A turns about the y axis: a table of one side is symmetric in x.
        const float x = mirrorFirst ? std::fabs(d.x) : d.x;
        const float z = mirrorSecond ? std::fabs(d.z) : d.z;
        h = std::atan2(x, -z);
        v = std::asin(std::clamp(d.y, -1.0f, 1.0f));
    }
    h *= kDegrees;
    v *= kDegrees;
    const int i = bracket(horizontalAngles, h, horizontalAscending);
    const int j = bracket(verticalAngles, v, verticalAscending);
    float value;
    switch (mode) {
        case kCandelaLowerBracket:
            value = candelaAt(i, j);
            break;
        case kCandelaBilinear:
            value = bilinear(i, j, h, v);
            break;
        case kCandelaSmooth:
            value = smooth(i, j, h, v);
            break;
        default:
            value = 0;
    }
    return std::max(0.0f, value) / kPi;
}

float IESProfile::computeTotalLumens(bool upperHalfIsDark) const {
    double sum = 0;
    for (int a = 0; a < 1000; ++a) {
        const float za = float(a) / 1000.0f;
        const float z = (za - 1.0f) + za;
        const float r = std::sqrt(1.0f - z * z);
        for (int b = 0; b < 1000; ++b) {
            const float phi = 2 * kPi * float(b) / 1000.0f;
            sum += evalCandela(Point3(r * std::cos(phi), r * std::sin(phi), z), kCandelaBilinear,
                               upperHalfIsDark);
        }
    }
    return float(sum / 1000000.0 * 39.47841980153157);
}

}  // namespace LumoUtils
