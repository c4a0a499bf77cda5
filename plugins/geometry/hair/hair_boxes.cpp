/*
 * Bounds hair strands with axis-aligned boxes and splits boxes or sets of corners at an axis
 * plane. A strand's box grows from an empty one corner by corner and is clipped to its owner's box
 * last. Containers split by moving one face of a copied box, while the corner versions build a new
 * box for each side from the corners and crossing points. Moving hair takes the same steps with a
 * position box and a velocity box.
 */
#include "hair_boxes.h"

#include <algorithm>

namespace LumoUtils {

// Entries 0 and 1 are opposite corners, as are 2 and 3, so out[] in order does not run round the
// section.
void crossSectionCorners(const Point3& k, const Point3& a, const Point3& b, Point3 out[4]) {
    out[0] = k + a + b;
    out[1] = k - a - b;
    out[2] = k + a - b;
    out[3] = k - a + b;
}

void extendBox(StaticBox& box, const Point3& p) {
    const float v[3] = {p.x, p.y, p.z};
    box.extend(v);
}

// Disjoint boxes are not a special case: [0, 1] clipped by [2, 3] comes out as min 2, max 1.
void clipBox(StaticBox& box, const StaticBox& by) {
    for (int a = 0; a < 3; ++a) {
        box.min[a] = std::max(box.min[a], by.min[a]);
        box.max[a] = std::min(box.max[a], by.max[a]);
    }
}

void clipBox(MovingBox& box, const MovingBox& by) {
    box.t0 = std::max(box.t0, by.t0);
    box.t1 = std::min(box.t1, by.t1);
    clipBox(box.position, by.position);
    clipBox(box.velocity, by.velocity);
}

void splitContainerBox(const StaticBox& box, int axis, float position, StaticBox& left,
                       StaticBox& right) {
    left = right = box;
    if (axis < 0 || axis > 2)
        return;
    left.max[axis] = position;
    right.min[axis] = position;
}

void splitContainerBox(const MovingBox& box, int split, float position, MovingBox& left,
                       MovingBox& right) {
    left = right = box;
    // Split 5 gives k = 1, c = 1, the y axis of the velocity box; 3 gives c = 3 and 8 gives k = 2,
    // so both leave the sides whole. Negative values need their own test, since -1 gives k = 0, c
    // = -1.
    const int k = split / 4, c = split % 4;
    if (split < 0 || k > 1 || c > 2)
        return;
    (k == 0 ? left.position : left.velocity).max[c] = position;
    (k == 0 ? right.position : right.velocity).min[c] = position;
}

StaticBox strandBox(const Point3* knots, const Point3* sideA, const Point3* sideB, int count,
                    const StaticBox& ownerBox) {
    StaticBox box;
    Point3 c[4];
    for (int k = 0; k < count; ++k) {
        crossSectionCorners(knots[k], sideA[k], sideB[k], c);
        for (const Point3& p : c)
            extendBox(box, p);
    }
    clipBox(box, ownerBox);
    return box;
}

MovingBox strandBox(float t0, float t1, const Point3* knots0, const Point3* sideA0,
                    const Point3* sideB0, const Point3* knotVel, const Point3* sideAVel,
                    const Point3* sideBVel, int count, const MovingBox& ownerBox) {
    MovingBox box;
    box.t0 = t0;
    box.t1 = t1;
    Point3 c[4];
    for (int k = 0; k < count; ++k) {
        crossSectionCorners(knots0[k], sideA0[k], sideB0[k], c);
        for (const Point3& p : c)
            extendBox(box.position, p);
        // A corner is a sum of K, A and B, so its velocity is the same sum of their velocities.
        crossSectionCorners(knotVel[k], sideAVel[k], sideBVel[k], c);
        for (const Point3& p : c)
            extendBox(box.velocity, p);
    }
    clipBox(box, ownerBox);
    return box;
}

// Every vertex of a convex hull cut by a plane is a corner or the crossing of the plane with
// the segment between two corners; taking all pairs bounds the cut hull exactly. (The lateral
// edges alone miss the crossings of a cross-section that straddles the plane.)
void splitCorners(const Point3* corners, int count, int axis, float position, StaticBox& left,
                  StaticBox& right) {
    left = StaticBox();
    right = StaticBox();
    for (int i = 0; i < count; ++i) {
        float di = corners[i][axis] - position;
        if (di <= 0)
            extendBox(left, corners[i]);
        if (di >= 0)
            extendBox(right, corners[i]);
        for (int j = i + 1; j < count; ++j) {
            float dj = corners[j][axis] - position;
            // The product is taken in double because two tiny distances could underflow to 0 in
            // float and lose the crossing. A corner on the plane has already gone to both sides,
            // and opposite signs keep dj - di from being 0.
            if (double(di) * dj < 0) {
                const Point3& p = corners[i];
                // With di = -1 and dj = 3 the factor is -1/4, so x lies a quarter of the way from
                // corner i to corner j.
                Point3 x = p - (corners[j] - p) * (di / (dj - di));
                extendBox(left, x);
                extendBox(right, x);
            }
        }
    }
    // Crossing points may miss the plane by a rounding error; setting the faces makes both sides
    // meet exactly at position.
    left.max[axis] = position;
    right.min[axis] = position;
}

void splitMovingCorners(const Point3* positions, const Point3* velocities, int count, int split,
                        float position, float t0, float t1, MovingBox& left, MovingBox& right) {
    left = MovingBox();
    right = MovingBox();
    left.t0 = right.t0 = t0;
    left.t1 = right.t1 = t1;
    // Split must be 0 to 2 or 4 to 6, as it is not checked here before c is used as an index.
    int k = split / 4, c = split % 4;
    const Point3* tested = k == 0 ? positions : velocities;
    auto add = [](MovingBox& box, const Point3& p, const Point3& v) {
        extendBox(box.position, p);
        extendBox(box.velocity, v);
    };
    for (int i = 0; i < count; ++i) {
        float di = tested[i][c] - position;
        if (di <= 0)
            add(left, positions[i], velocities[i]);
        if (di >= 0)
            add(right, positions[i], velocities[i]);
        for (int j = i + 1; j < count; ++j) {
            float dj = tested[j][c] - position;
            if (double(di) * dj < 0) {
                float f = di / (dj - di);
                Point3 p = positions[i] - (positions[j] - positions[i]) * f;
                Point3 v = velocities[i] - (velocities[j] - velocities[i]) * f;
                add(left, p, v);
                add(right, p, v);
            }
        }
    }
    StaticBox& l = k == 0 ? left.position : left.velocity;
    StaticBox& r = k == 0 ? right.position : right.velocity;
    l.max[c] = position;
    r.min[c] = position;
}

}  // namespace LumoUtils
