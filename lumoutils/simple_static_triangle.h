// A world-space triangle of the distance texture's face tree. It is never intersected by rays;
// the tree only bounds it and clips it at split planes.
#pragma once

#include <cstdint>

#include "face_box.h"

namespace LumoUtils {

class SimpleStaticTriangle {
  public:
    static constexpr bool kTextureSpace = false;
    static constexpr int kType = 256;

    int faceNumber = 0;  // the owner's numbering (the distance texture stores face index + 1)
    Point3 corner0, corner1, corner2;

    Point3 corner(int k) const { return k == 0 ? corner0 : (k == 1 ? corner1 : corner2); }
    // (corner1 - corner0) x (corner2 - corner0), formed in double, not normalised.
    Point3 getGeomNormal() const;
    std::int64_t getMemoryUsage() const { return sizeof(*this); }
    int getType() const { return kType; }

    // Bounds of the parts with coordinate <= p and >= p on the axis; a part with no point
    // stays empty. Crossings are found in single precision with the edge parameter clamped.
    void getSplitBounds(int axis, float p, FaceBox& lower, FaceBox& upper) const;
};

}  // namespace LumoUtils
