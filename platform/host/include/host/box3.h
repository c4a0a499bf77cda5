// Axis-aligned boxes; an empty box has min > max.
#pragma once

#include <algorithm>
#include <limits>

#include "host/matrix3.h"

// The inverted extremes make the default box neutral for growing: the first point added becomes
// both pmin and pmax.
struct Box3 {
    Point3 pmin{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                std::numeric_limits<float>::max()};
    Point3 pmax{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                -std::numeric_limits<float>::max()};

    constexpr Box3() = default;
    constexpr Box3(const Point3& lo, const Point3& hi) : pmin(lo), pmax(hi) {}

    // One inverted axis is enough. A single point or a flat box has pmin equal to pmax somewhere
    // and does not count as empty.
    constexpr bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
    constexpr void Init() { *this = Box3(); }
    constexpr Box3& operator+=(const Point3& p) {
        pmin = {std::min(pmin.x, p.x), std::min(pmin.y, p.y), std::min(pmin.z, p.z)};
        pmax = {std::max(pmax.x, p.x), std::max(pmax.y, p.y), std::max(pmax.z, p.z)};
        return *this;
    }
    constexpr Box3& operator+=(const Box3& b) {
        // An empty box's corners are the float extremes, so adding them as points would stretch
        // this box over the whole float range.
        if (!b.IsEmpty()) {
            *this += b.pmin;
            *this += b.pmax;
        }
        return *this;
    }
    constexpr Point3 Center() const { return (pmin + pmax) * 0.5f; }
    constexpr Point3 Width() const { return pmax - pmin; }
    // Bounds are inclusive, so points on a face are inside.
    constexpr bool Contains(const Point3& p) const {
        return p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y && p.z >= pmin.z &&
               p.z <= pmax.z;
    }
    // A negative s shrinks the box, and beyond half the width of an axis it turns the box empty.
    constexpr void EnlargeBy(float s) {
        pmin -= Point3(s, s, s);
        pmax += Point3(s, s, s);
    }
    // The box of the eight transformed corners.
    constexpr Box3 operator*(const Matrix3& m) const {
        Box3 r;
        if (IsEmpty())
            return r;
        // Bits 0, 1 and 2 of i pick pmax over pmin for x, y and z: i = 5 gives (pmax.x, pmin.y,
        // pmax.z). All eight are needed because a rotation can make any corner the extreme one.
        for (int i = 0; i < 8; ++i)
            r += Point3(i & 1 ? pmax.x : pmin.x, i & 2 ? pmax.y : pmin.y, i & 4 ? pmax.z : pmin.z) *
                 m;
        return r;
    }
};
