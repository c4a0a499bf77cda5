#include "sd_tree_queries.h"

#include <bit>
#include <cstdint>

namespace LumoUtils {

namespace {

Point3 closestPointOnSegment(const Point3& p, const Point3& a, const Point3& b) {
    Point3 ab = b - a;
    float l = ab.LengthSquared();
    float t = l > 0 ? std::clamp(DotProd(p - a, ab) / l, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

// A triangle without area: the nearest of its three edges.
Point3 closestPointOnFlatTriangle(const Point3& p, const Point3& a, const Point3& b,
                                  const Point3& c) {
    Point3 best = closestPointOnSegment(p, a, b);
    for (Point3 q : {closestPointOnSegment(p, b, c), closestPointOnSegment(p, c, a)})
        if ((q - p).LengthSquared() < (best - p).LengthSquared())
            best = q;
    return best;
}

}  // namespace

Point3 closestPointOnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c) {
    Point3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = DotProd(ab, ap), d2 = DotProd(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    Point3 bp = p - b;
    float d3 = DotProd(ab, bp), d4 = DotProd(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    Point3 cp = p - c;
    float d5 = DotProd(ab, cp), d6 = DotProd(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float sum = va + vb + vc;
    if (!(sum > 0))
        return closestPointOnFlatTriangle(p, a, b, c);
    float v = vb / sum, w = vc / sum;
    return a + ab * v + ac * w;
}

namespace {

// The tie tolerance of a squared distance: its binary magnitude scaled by 2^exponent, what
// ldexp(1, frexp's exponent of b + exponent) gives. Every candidate test takes one, so a normal
// b with a normal answer takes it from the exponent bits (frexp's exponent is the biased one
// less 126); the rest goes through the library.
float toleranceOf(float b, int exponent) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(b);
    const int biased = int(bits >> 23);  // the sign bit set (b < 0) falls past 254 too
    const int answer = biased + 1 + exponent;
    if (biased >= 1 && biased <= 254 && answer >= 1 && answer <= 254)
        return std::bit_cast<float>(std::uint32_t(answer) << 23);
    int e = 0;
    std::frexp(b, &e);
    return std::ldexp(1.0f, e + exponent);
}

double dotd(const Point3& a, const Point3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

}  // namespace

NearestFaceQuery NearestFaceQuery::start(const Point3& p, float radiusSq, const FaceBox& box) {
    NearestFaceQuery q;
    q.point = p;
    q.radiusSq = q.bestSq = radiusSq;
    q.box = box;
    std::frexp(1e-6, &q.toleranceExponent);
    q.reachFactor = (1 + std::ldexp(1.0f, q.toleranceExponent + 1)) * 1.001f;
    return q;
}

namespace {

// The two rejections a face meets before any projection: too far from its first corner for its
// reach, or its box farther than boxLimitSq. Every candidate (a corner, a point of an edge, a
// point inside) lies in the face's box; the limit is bestSq times the query's reach factor, which
// bounds bestSq plus its tolerance without the frexp and ldexp of the tolerance. Both tests only
// grow stricter as radiusSq and boxLimitSq shrink, which is what lets a leaf reject faces in a
// batch before testing the others.
[[gnu::always_inline]] inline bool outOfReach(const LeafTriangle& t, const Point3& P,
                                              float radiusSq, float boxLimitSq) {
    const float d0 = (P - t.corner0).LengthSquared();
    float boxSq = 0;
    for (int a = 0; a < 3; ++a) {
        float lo = std::min({t.corner0[a], t.corner1[a], t.corner2[a]});
        float hi = std::max({t.corner0[a], t.corner1[a], t.corner2[a]});
        float e = std::max({lo - P[a], 0.0f, P[a] - hi});
        boxSq += e * e;
    }
    return ((t.reachSq + radiusSq) * 2 < d0) | (boxSq > boxLimitSq);
}

}  // namespace

int testFace(const SimpleStaticTriangle& tri, NearestFaceQuery& q) {
    return testFace(LeafTriangle::of(tri), q);
}

namespace {

// The candidates of a face that passed outOfReach.
int testCandidates(const LeafTriangle& tri, NearestFaceQuery& q) {
    const Point3 P = q.point;
    const Point3 &V0 = tri.corner0, &V1 = tri.corner1, &V2 = tri.corner2;
    const Point3 E1 = V1 - V0, E2 = V2 - V0;
    float tol = toleranceOf(q.bestSq, q.toleranceExponent);
    float w = q.bestSq + tol;
    bool accepted = false;
    auto accept = [&](float c, const Point3& at) {
        q.bestSq = c;
        q.result = 1;
        q.nearest = at;
        q.face = tri.face;
        tol = toleranceOf(c, q.toleranceExponent);
        w = c + tol;
        accepted = true;
    };
    for (const Point3* v : {&V0, &V1, &V2}) {
        float c = (P - *v).LengthSquared();
        if (c <= w)
            accept(c, *v);
    }
    auto edge = [&](const Point3& from, const Point3& e) {
        float len = e.LengthSquared();
        if (len <= 0)
            return;
        float s = float(dotd(P - from, e) / double(len));
        if (!(s > 0 && s < 1))
            return;
        float c = (P - from).LengthSquared() - s * s * len;
        if (c <= w)
            accept(c, from + e * s);
    };
    edge(V0, E1);
    edge(V0, E2);
    edge(V1, V2 - V1);
    // The face's interior, through its plane and a projection on the plane that keeps most of it.
    Point3 n(float(double(E1.y) * E2.z - double(E1.z) * E2.y),
             float(double(E1.z) * E2.x - double(E1.x) * E2.z),
             float(double(E1.x) * E2.y - double(E1.y) * E2.x));
    float nn = n.LengthSquared();
    if (nn > 0) {
        float h = float(dotd(n, P - V0));
        float c = h * h / nn;
        if (c <= w) {
            Point3 Q = P - n * (h / nn);
            int drop = std::abs(n.x) >= std::abs(n.y) ? (std::abs(n.x) >= std::abs(n.z) ? 0 : 2)
                                                      : (std::abs(n.y) >= std::abs(n.z) ? 1 : 2);
            int i = (drop + 1) % 3, j = (drop + 2) % 3;
            float det = E1[i] * E2[j] - E1[j] * E2[i];
            if (std::abs(det) < 1e-6f)
                return accepted ? 1 : 0;  // the tolerance stays as it was
            Point3 r = Q - V0;
            float u = (E2[j] * r[i] - E2[i] * r[j]) / det;
            float w2 = (E1[i] * r[j] - E1[j] * r[i]) / det;
            if (u >= 0 && w2 >= 0 && u + w2 <= 1) {
                accept(c, Q);
                q.tolerance = tol;
                return 1;
            }
        }
    }
    if (accepted)
        q.tolerance = tol;
    return accepted ? 1 : 0;
}

}  // namespace

int testFace(const LeafTriangle& tri, NearestFaceQuery& q) {
    if (outOfReach(tri, q.point, q.radiusSq, q.bestSq * q.reachFactor))
        return 0;
    return testCandidates(tri, q);
}

namespace detail {

void takeCandidate(NearestFaceQuery& q, NearestFaceQuery& kept) {
    const float B = q.tolerance, C = q.radiusSq, D = q.bestSq;
    // Whenever a candidate is kept the pruning bound follows it, widened by the tie tolerance
    // so that faces tying with it are still reached.
    auto keep = [&] {
        q.radiusSq = std::min(q.radiusSq, q.bestSq + q.tolerance);
        kept = q;
    };
    if (B + C < D || !kept.face) {
        q.radiusSq = D;
        keep();
        return;
    }
    if (q.face == kept.face)
        return;
    if (kept.bestSq > std::max(kept.tolerance, B) + D) {
        keep();  // strictly nearer
        return;
    }
    // A tie: keep the new face only when it lies on the same side of the kept face's plane as
    // P does, so the inside test by the kept normal still holds for it.
    Point3 n = kept.face->getGeomNormal();
    if (n.Length() > 1e-12f)
        n = n / n.Length();
    const SimpleStaticTriangle& f = *q.face;
    Point3 centroid = (f.corner0 + f.corner1 + f.corner2) / 3.0f;
    bool centroidAbove = float(dotd(n, centroid - q.nearest)) > 0;
    bool pointAbove = float(dotd(n, q.point - q.nearest)) > 0;
    if (centroidAbove != pointAbove)
        q = kept;
    else
        keep();
}

void searchLeaf(const LeafTriangle* faces, int count, NearestFaceQuery& q) {
    NearestFaceQuery kept = q;
    // Most faces fail the first two tests. Running those over a batch without branches and then
    // testing only the rest saves a mispredicted branch per face; a face rejected with the bounds
    // as the batch began stays rejected while the bounds shrink. When a tie taken a little
    // farther widens them, the rest of the batch is tested one by one.
    constexpr int kBatch = 32;
    int left[kBatch];
    for (int end = count; end > 0; end -= kBatch) {
        const int begin = std::max(0, end - kBatch);
        const float radiusSq = q.radiusSq, boxLimitSq = q.bestSq * q.reachFactor;
        int n = 0;
        for (int i = end - 1; i >= begin; --i) {
            left[n] = i;
            n += !outOfReach(faces[i], q.point, radiusSq, boxLimitSq);
        }
        for (int k = 0; k < n; ++k) {
            const int i = left[k];
            if (!testCandidates(faces[i], q))
                continue;
            takeCandidate(q, kept);
            if (q.radiusSq > radiusSq || q.bestSq * q.reachFactor > boxLimitSq) {
                for (int j = i - 1; j >= begin; --j)
                    if (testFace(faces[j], q))
                        takeCandidate(q, kept);
                break;
            }
        }
    }
}

}  // namespace detail

}  // namespace LumoUtils
