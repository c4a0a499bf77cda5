#include "hair_generator.h"

#include <algorithm>
#include <cmath>

#include "strand_random.h"

namespace LumoUtils {
namespace {

// Cross products are taken in double and rounded once per component, so that nearly
// parallel edges of large meshes keep their frame; everything else stays in single.
Point3 crossRounded(const Point3& a, const Point3& b) {
    return {static_cast<float>(double{a.y} * b.z - double{a.z} * b.y),
            static_cast<float>(double{a.z} * b.x - double{a.x} * b.z),
            static_cast<float>(double{a.x} * b.y - double{a.y} * b.x)};
}

float length(const Point3& p) {
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// Divides by the length unless it is below the threshold (NaN lengths divide too).
Point3 normalizedAbove(const Point3& p, float threshold) {
    const float len = length(p);
    return len < threshold ? p : p / len;
}

// A NaN length counts as degenerate, so no NaN knot ever reaches the renderer.
bool tooShort(float len, float threshold) {
    return !(len >= threshold);
}

struct Root {
    Point3 bary;
    Point3 point;
    Point3 normal;
};

Point3 rootWeights(int face, int hair) {
    StrandRandom rng(StrandRandom::rootSeed(face, hair));
    rng.step();
    const float ua = rng.next();
    const float ub = rng.next();
    // Square-root warp: uniform over the triangle.
    const float w = 1.0f - std::sqrt(ub);
    const float v = (1.0f - w) * ua;
    const float u = (1.0f - w) - v;
    return {u, v, w};
}

Root placeRoot(int face, int hair, const Point3* c, const Point3* n) {
    Root r;
    r.bary = rootWeights(face, hair);
    const float u = r.bary.x, v = r.bary.y, w = r.bary.z;
    r.point = c[0] * u + c[1] * v + c[2] * w;
    r.normal = n[0] * u + n[1] * v + n[2] * w;  // left unnormalised on purpose
    return r;
}

// The side vectors follow the hair with as little twist as possible: each knot's frame is
// built from the previous knot's second side vector and the local tangent.
void buildSides(const Point3* knots, int n, float thick, float taper, const Point3& reference,
                Point3* sideA, Point3* sideB) {
    const float m = static_cast<float>(n - 1);
    Point3 prevB;
    for (int k = 0; k < n; ++k) {
        Point3 tangent;
        if (k == 0) {
            tangent = knots[1] - knots[0];
        } else if (k == n - 1) {
            tangent = knots[n - 1] - knots[n - 2];
        } else {
            tangent = knots[k + 1] - knots[k - 1];
        }
        const Point3 a = normalizedAbove(crossRounded(k == 0 ? reference : prevB, tangent), 1e-6f);
        const Point3 b = normalizedAbove(crossRounded(tangent, a), 1e-6f);
        float radius = thick;
        if (taper > 0.01f) {
            // The tip keeps at least 1% of the root radius.
            const float f = static_cast<float>(k) / m;
            radius = thick * ((1.0f - f) + f * std::max(1.0f - taper, 0.01f));
        }
        sideA[k] = a * radius;
        sideB[k] = b * radius;
        prevB = b;
    }
}

}  // namespace

Point3 hairRootBarycentric(int face, int hair) {
    return rootWeights(face, hair);
}

int generateHairStrand(const HairGenerator& gen, const HairMapper& mapper, int face, int hair,
                       const Point3* corners, const Point3* normals, Point3* knots, Point3* sideA,
                       Point3* sideB) {
    const int n = gen.getNumKnots();
    if (n < 2 || knots == nullptr) {
        return 0;
    }
    const Root root = placeRoot(face, hair, corners, normals);
    const Point3& bary = root.bary;
    const Point3& R = root.point;
    const Point3& N = root.normal;

    // Every later draw comes from the second stream, in a fixed order, so that culling
    // decisions of one hair never shift the draws of another.
    StrandRandom rng(StrandRandom::shapeSeed(face, hair));
    rng.step();
    const float u2 = rng.next();
    const float density = mapper.getDensity(face, bary, R, N);
    if (u2 >= density) {  // a NaN density keeps the hair
        return 0;
    }

    const Point3 D = mapper.getInitialDirection(face, bary, R, N, corners);
    const float lenD = length(D);
    if (tooShort(lenD, 1e-8f)) {
        return 0;
    }
    Point3 dir = D / lenD;

    // Bend direction, varied within the face's own frame.
    const Point3 B = mapper.getBendDirection(face, bary, R, N, corners);
    const float dv = gen.getDirectionVar();
    const Point3 e1 = corners[1] - corners[0];
    const Point3 e2 = corners[2] - corners[0];
    const Point3 t = normalizedAbove(e1, 1e-6f);
    const Point3 a = crossRounded(e2, e1);
    const Point3 b = normalizedAbove(crossRounded(a, t), 1e-6f);
    const float P = (rng.next() - 0.5f) * dv;
    const float Q = (rng.next() - 0.5f) * dv;
    const Point3 Bv = (t * P + B) + b * Q;
    const float lenB = length(Bv);
    if (tooShort(lenB, 1e-8f)) {
        return 0;
    }
    const Point3 bendDir = Bv / lenB;

    const float gv = gen.getGravityVar();
    const Point3 G = gen.getGravity();
    const Point3 gravity = G * ((1.0f - gv) + gv * rng.next());
    const float gm = mapper.getGravityMult(face, bary, R, N);

    const float lv = gen.getLengthVar();
    const float L = gen.getLength();
    const float lm = mapper.getLengthMult(face, bary, R, N);
    const float len = (L * lm) * ((1.0f - lv) + lv * rng.next());
    if (tooShort(len, 1e-12f)) {
        return 0;
    }

    const float bend = gen.getBend() * mapper.getBendMult(face, bary, R, N);
    const float tv = gen.getThicknessVar();
    const float T = gen.getThickness();
    const float tm = mapper.getThicknessMult(face, bary, R, N);
    const float thick = (T * tm) * ((1.0f - tv) + tv * rng.next());
    if (tooShort(thick, 1e-6f)) {
        return 0;
    }

    // Walk from the root; the direction turns by the same step before every segment.
    const float m = static_cast<float>(n - 1);
    const Point3 S = ((gravity * gm) / m + (bendDir - N)) * bend;
    Point3 p = R;
    for (int i = 0; i < n; ++i) {
        knots[i] = p;
        dir = dir + S;
        const float lenDir = length(dir);
        if (tooShort(lenDir, 1e-6f)) {
            return 0;  // the hair folds back onto itself
        }
        dir = dir / lenDir;
        p = p + (dir * len) / m;
    }

    if (sideA != nullptr && sideB != nullptr) {
        const float u8 = rng.next();
        const float angle = (u8 + u8) * 3.1415927f;
        const Point3 reference = e1 * std::cos(angle) + e2 * std::sin(angle);
        buildSides(knots, n, thick, gen.getTaper(), reference, sideA, sideB);
    }
    return 1;
}

}  // namespace LumoUtils
