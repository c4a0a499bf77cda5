// Normal queries of a container primitive (strand, fur face, fur primitive): they are answered
// by the leaf the ray actually hit, which the renderer stored in the ray record or, for a bunch,
// in the hit arrays at the ray's slot.
#pragma once

#include "lumocore/primitive.h"

namespace LumoUtils {

// The primitive a ray hit as a leaf of type Leaf, or null when it hit something else.
template <class Leaf>
const Leaf* hitLeaf(const GeometryGenerator* hit) {
    return hit && hit->getType() == Leaf::kType ? static_cast<const Leaf*>(hit) : nullptr;
}

template <class Base>
class ForwardsNormalsToLeaf : public Base {
  public:
    Point3 getGeomNormal(const RayRecord& ray) const override {
        const GeometryGenerator* leaf = leafOf(ray.hitPrimitive);
        return leaf ? leaf->getGeomNormal(ray) : Point3();
    }
    Point3 getSmoothNormal(const RayRecord& ray) const override {
        const GeometryGenerator* leaf = leafOf(ray.hitPrimitive);
        return leaf ? leaf->getSmoothNormal(ray) : Point3();
    }
    Point3 getGeomNormalBunch(const RayBunch& b, const BunchHits& h, int slot) const override {
        const GeometryGenerator* leaf = leafOf(h.primitive[slot]);
        return leaf ? leaf->getGeomNormalBunch(b, h, slot) : Point3();
    }
    Point3 getSmoothNormalBunch(const RayBunch& b, const BunchHits& h, int slot) const override {
        const GeometryGenerator* leaf = leafOf(h.primitive[slot]);
        return leaf ? leaf->getSmoothNormalBunch(b, h, slot) : Point3();
    }

  private:
    // A hit recorded on the container itself has no leaf to ask.
    const GeometryGenerator* leafOf(const GeometryGenerator* hit) const {
        return hit == this ? nullptr : hit;
    }
};

}  // namespace LumoUtils
