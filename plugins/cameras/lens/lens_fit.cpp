// The distortion fit: a Nelder-Mead simplex over the six coefficients, from the current set and
// six vertices drawn from a fixed pseudo-random start, for a fixed number of steps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "measured_distortion.h"

namespace LumoUtils {

namespace {

// The upper 32 bits of a double's bit pattern.
std::uint64_t highWord(double v) {
    std::uint64_t bits;
    // Copying the bytes is the defined way to read a double's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&bits, &v, sizeof bits);
    return bits >> 32;
}

constexpr std::uint64_t kStateMask = (std::uint64_t(1) << 48) - 1;
constexpr int kIterations = 220;
// A simplex in six dimensions has seven corners.
constexpr int kVertices = LensCoefficients::kCount + 1;

struct Vertex {
    LensCoefficients c;
    double error = 0;
};

// NaN errors sort last, so the order stays strict.
bool lowerError(const Vertex& a, const Vertex& b) {
    // With a plain "<" a NaN would count as equal to every number, which breaks the ordering
    // std::stable_sort relies on.
    return !std::isnan(a.error) && (std::isnan(b.error) || a.error < b.error);
}

LensCoefficients combine(const LensCoefficients& a, double wa, const LensCoefficients& b,
                         double wb) {
    LensCoefficients r;
    for (int k = 0; k < LensCoefficients::kCount; ++k)
        r[k] = a[k] * wa + b[k] * wb;
    return r;
}

}  // namespace

LensFitRandom::LensFitRandom()
    : state_((highWord(std::sin(213535639.0)) + 0xCBA4B978E5A) & kStateMask) {}

float LensFitRandom::next() {
    std::uint64_t p = state_ * 0x5DEECE66DULL;
    std::uint64_t q = p + 11;
    // The shift is arithmetic: the state is taken as a signed number.
    std::int64_t a = std::int64_t(q) >> 16;
    // The bits of a sine enter the state, so a math library that rounds differently can change the
    // sequence and with it the fit.
    state_ = (q + highWord(std::sin(double(a)))) & kStateMask;
    // The upper 30 of the 48 state bits, divided by 2^30. Rounding to float can turn the largest
    // values into exactly 1.
    return float(double(state_ >> 18) * (1.0 / 1073741824.0));
}

double MeasuredCameraDistortion::fitError(const Table<LensProfilePoint>& points,
                                          const LensCoefficients& c) {
    // A side effect the fit relies on: the member always holds the set tried last.
    coefficients = c;
    EAFSumSquaredDistances error;
    error.reset();
    for (int i = 0, n = points.count(); i < n; ++i) {
        const LensProfilePoint& p = points[i];
        // Points in these border columns and rows don't count towards the error.
        if (p.X == gridX0 || p.X == gridX1 || p.Y == gridY0 || p.Y == gridY1)
            continue;
        double m[2];
        applyDistortionModel(m, p.scrPos, c);
        error.accumulate(p.dstPos, m);
    }
    return error.result();
}

void MeasuredCameraDistortion::fitDistortionModel(const Table<LensProfilePoint>& points) {
    Vertex v[kVertices];
    // Starting from the current set lets a repeated fit continue from the previous result.
    v[0].c = coefficients;
    v[0].error = fitError(points, v[0].c);
    log("error at default params: %.10lf\n", v[0].error);
    static const double kSpread[LensCoefficients::kCount] = {0.5, 0.5, 0.2, 0.1, 0.2, 0.2};
    static const double kBase[LensCoefficients::kCount] = {1, 0, 0, 1, 0, 0};
    LensFitRandom random;
    for (int i = 1; i < kVertices; ++i) {
        for (int k = 0; k < LensCoefficients::kCount; ++k) {
            double u = random.next();
            // Moves u from 0..1 to -1..1, so k0 starts within 0.5..1.5; u = 0.75 gives e = 0.5 and
            // k0 = 1.25.
            double e = (u - 1) + u;
            v[i].c[k] = e * kSpread[k] + kBase[k];
        }
        v[i].error = fitError(points, v[i].c);
    }
    LensCoefficients centroid;
    auto shrink = [&] {
        for (int i = 1; i < kVertices; ++i) {
            // Halves the distance to the best vertex: 3 with a best of 1 becomes 2.
            v[i].c = combine(v[0].c, 1.0, combine(v[i].c, 1.0, v[0].c, -1.0), 0.5);
            v[i].error = fitError(points, v[i].c);
        }
    };
    for (int it = 0; it < kIterations; ++it) {
        std::stable_sort(v, v + kVertices, lowerError);
        double best = v[0].error, second = v[kVertices - 2].error, worst = v[kVertices - 1].error;
        // A reference to the last slot, so assigning to w replaces the worst vertex.
        Vertex& w = v[kVertices - 1];
        for (int k = 0; k < LensCoefficients::kCount; ++k) {
            double sum = 0;
            for (int i = 0; i < kVertices - 1; ++i)
                sum += v[i].c[k];
            // The mean of the six better vertices; the worst is left out.
            centroid[k] = sum * 0.16666666666666666;
        }
        // In one dimension, with W = 1 and c = 3, toward is 2: the reflection lands on 5, the
        // expansion on 7 and the contraction on 2.
        LensCoefficients toward = combine(centroid, 1.0, w.c, -1.0);  // c - W
        LensCoefficients r = combine(centroid, 1.0, toward, 1.0);
        double fr = fitError(points, r);
        // Needs its own branch, because NaN fails both comparisons below and would end in the
        // contraction.
        if (std::isnan(fr)) {
            shrink();
        } else if (fr < best) {
            LensCoefficients x = combine(centroid, 1.0, toward, 2.0);
            double fx = fitError(points, x);
            if (fx < fr)
                w = {x, fx};
            else
                w = {r, fr};
        } else if (fr < second) {
            w = {r, fr};
        } else {
            LensCoefficients k = combine(w.c, 1.0, toward, 0.5);
            double fk = fitError(points, k);
            // Also false when either error is NaN, which leads to a shrink.
            if (fk < worst)
                w = {k, fk};
            else
                shrink();
        }
    }
    // Not only for the log: this call stores the centroid of the last step in coefficients, and
    // that is the result of the fit.
    double error = fitError(points, centroid);
    log("landed on (%8.5lf, %8.5lf, %8.5lf, %8.5lf, %8.5lf, %8.5lf), error = %.10lf\n", centroid.k0,
        centroid.k1, centroid.k2, centroid.squeeze, centroid.lambdaX, centroid.lambdaY, error);
}

}  // namespace LumoUtils
