// Bounds a leaf primitive may offer the renderer beyond its box. The renderer keeps them packed
// beside its tree and tests several at once in single precision, with a margin that covers its
// rounding, so that it asks a leaf for its own test only where that test can hit.
#pragma once

#include "host/point3.h"

namespace LumoUtils {

// A leaf that lies within a capsule: every point it can be hit at is within `radius` of the
// segment from a to b. Long thin leaves (hair segments) fill their boxes poorly; a capsule
// rejects most rays that enter the box and pass beside the leaf.
class CapsuleBounded {
  public:
    virtual ~CapsuleBounded() = default;
    // False when the leaf has no such bound now; the renderer then trusts its box alone.
    virtual bool getCapsule(Point3& a, Point3& b, float& radius) const = 0;
};

}  // namespace LumoUtils
