// A world-space triangle of the distance texture's face tree: a renderer primitive that no
// ray ever hits (it keeps the base's "no hit"); the tree only bounds it and clips it at split
// planes.
#pragma once

#include <lumocore/primitive.h>

#include "face_box.h"

namespace LumoUtils {

class SimpleStaticTriangle : public GenericPrimitive {
  public:
    static constexpr bool kTextureSpace = false;
    static constexpr int kType = 256;

    int faceNumber = 0;  // the owner's numbering (the distance texture stores face index + 1)
    Point3 corner0, corner1, corner2;

    Point3 corner(int k) const { return k == 0 ? corner0 : (k == 1 ? corner1 : corner2); }
    // (corner1 - corner0) x (corner2 - corner0), formed in double, not normalised; the same
    // whatever ray asks.
    Point3 getGeomNormal() const;
    Point3 getGeomNormal(const RayRecord&) const override { return getGeomNormal(); }
    Point3 getGeomNormalBunch(const RayBunch&, const BunchHits&, int) const override {
        return getGeomNormal();
    }
    int getMemoryUsage() const override { return int(sizeof(*this)); }
    int getType() const override { return kType; }

    // Bounds of the parts with coordinate <= p and >= p on the axis; a part with no point
    // stays empty. Crossings are found in single precision with the edge parameter clamped.
    void getSplitBounds(int axis, float p, FaceBox& lower, FaceBox& upper) const;
};

}  // namespace LumoUtils
