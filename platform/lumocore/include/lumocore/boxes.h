// The two box types primitives describe themselves with: a static box, and a moving box whose
// corners travel linearly with the ray time.
#pragma once

#include <algorithm>

namespace LumoUtils {

constexpr float kEmptyBoxMin = 1e20f;
constexpr float kEmptyBoxMax = -1e20f;

struct StaticBox {
    float min[3] = {kEmptyBoxMin, kEmptyBoxMin, kEmptyBoxMin};
    float max[3] = {kEmptyBoxMax, kEmptyBoxMax, kEmptyBoxMax};

    constexpr bool isEmpty() const { return min[0] > max[0] || min[1] > max[1] || min[2] > max[2]; }
    constexpr void extend(const float p[3]) {
        for (int a = 0; a < 3; ++a) {
            min[a] = std::min(min[a], p[a]);
            max[a] = std::max(max[a], p[a]);
        }
    }
    constexpr void extend(const StaticBox& b) {
        if (b.isEmpty())
            return;
        extend(b.min);
        extend(b.max);
    }
};

// Positions at time 0 plus velocities per unit of ray time; valid for ray times in [t0, t1].
struct MovingBox {
    float t0 = kEmptyBoxMin;
    float t1 = kEmptyBoxMax;
    StaticBox position;
    StaticBox velocity;

    constexpr bool isEmpty() const { return !(t0 <= t1) || position.isEmpty(); }
    // The box swept over the whole interval; empty when the moving box is.
    constexpr StaticBox sweep() const {
        StaticBox r;
        if (isEmpty())
            return r;
        StaticBox v = velocity.isEmpty() ? StaticBox{{0, 0, 0}, {0, 0, 0}} : velocity;
        for (int a = 0; a < 3; ++a) {
            r.min[a] = std::min(position.min[a] + v.min[a] * t0, position.min[a] + v.min[a] * t1);
            r.max[a] = std::max(position.max[a] + v.max[a] * t0, position.max[a] + v.max[a] * t1);
        }
        return r;
    }
};

}  // namespace LumoUtils
