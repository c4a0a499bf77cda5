// A face of the bake material's face tree, laid out in texture space: a corner and two edges,
// with the normal of its texture triangle.
#pragma once

#include "face_box.h"

namespace LumoUtils {

struct TexFace {
    static constexpr bool kTextureSpace = true;

    Point3 p0;  // first corner (u, v, w)
    Point3 e1;  // second corner minus the first
    Point3 e2;  // third corner minus the first
    double uvNormal[3] = {0, 0, 0};
    int faceIndex = 0;  // the target mesh's face

    Point3 corner(int k) const { return k == 0 ? p0 : (k == 1 ? p0 + e1 : p0 + e2); }
    // As SimpleStaticTriangle::getSplitBounds, with the edge parameter in double and unclamped.
    void getSplitBounds(int axis, float p, FaceBox& lower, FaceBox& upper) const;
};

}  // namespace LumoUtils
