// The polyline value of an Ornatrix width curve, shared by OrnaCore.dll's exported evaluator
// and the curve objects of the width interface.
#pragma once

#include <algorithm>

#include "outside/ornatrix.h"

namespace outside {

inline float evalCurve(const OrnaCurveDiagramData& c, float x) {
    int n = std::clamp(c.count, 0, 8);
    if (n == 0)
        return 1.0f;
    if (x <= c.x[0])
        return c.y[0];
    for (int i = 1; i < n; ++i)
        if (x <= c.x[i]) {
            float span = c.x[i] - c.x[i - 1];
            float f = span > 0 ? (x - c.x[i - 1]) / span : 1.0f;
            return c.y[i - 1] + (c.y[i] - c.y[i - 1]) * f;
        }
    return c.y[n - 1];
}

}  // namespace outside
