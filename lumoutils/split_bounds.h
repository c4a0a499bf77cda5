// Bounding the two parts of a triangle on either side of an axis-aligned plane, so that a face
// that straddles a split is recorded in each child only as far as it reaches into it.
#pragma once

#include "face_box.h"

namespace LumoUtils {

// Corners c on axis a against position p. crossing(i, j) answers the point where the edge from
// corner i to corner j meets the plane; its coordinate on the axis is then forced to p exactly.
template <class Crossing>
void splitTriangleBounds(const Point3 c[3], int a, float p, FaceBox& lower, FaceBox& upper,
                         Crossing crossing) {
    lower = FaceBox();
    upper = FaceBox();
    float d[3] = {c[0][a] - p, c[1][a] - p, c[2][a] - p};
    for (int i = 0; i < 3; ++i) {
        if (d[i] <= 0)
            lower.extend(c[i]);
        if (d[i] >= 0)
            upper.extend(c[i]);
    }
    static constexpr int kEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto& e : kEdges) {
        if (d[e[0]] * d[e[1]] < 0) {
            Point3 x = crossing(e[0], e[1]);
            x[a] = p;
            lower.extend(x);
            upper.extend(x);
        }
    }
}

}  // namespace LumoUtils
