// The six-float box of the face tree: min x, y, z then max x, y, z; empty as min 1e20, max -1e20.
#pragma once

#include <algorithm>

#include "host/point3.h"

namespace LumoUtils {

struct FaceBox {
    static constexpr float kEmptyMin = 1e20f;
    static constexpr float kEmptyMax = -1e20f;

    float min[3] = {kEmptyMin, kEmptyMin, kEmptyMin};
    float max[3] = {kEmptyMax, kEmptyMax, kEmptyMax};

    // Empty on any axis.
    bool isEmpty() const { return min[0] > max[0] || min[1] > max[1] || min[2] > max[2]; }
    void extend(const Point3& p) {
        for (int a = 0; a < 3; ++a) {
            min[a] = std::min(min[a], p[a]);
            max[a] = std::max(max[a], p[a]);
        }
    }
    void extend(const FaceBox& b) {
        for (int a = 0; a < 3; ++a) {
            min[a] = std::min(min[a], b.min[a]);
            max[a] = std::max(max[a], b.max[a]);
        }
    }
    // The overlap with b, axis by axis (it may come out empty).
    FaceBox intersect(const FaceBox& b) const {
        FaceBox r;
        for (int a = 0; a < 3; ++a) {
            r.min[a] = std::max(min[a], b.min[a]);
            r.max[a] = std::min(max[a], b.max[a]);
        }
        return r;
    }
    float extent(int a) const { return max[a] - min[a]; }
    float diagonalSq() const {
        float s = 0;
        for (int a = 0; a < 3; ++a)
            s += extent(a) * extent(a);
        return s;
    }
};

}  // namespace LumoUtils
