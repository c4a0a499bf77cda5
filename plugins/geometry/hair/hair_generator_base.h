// What a hair strand asks of the object that made it: knot counts, the cross-section
// ring tables and the normal mode. Fur and the hair bridges implement it.
#pragma once

#include <host/point3.h>

namespace LumoUtils {

class HairGeneratorBase {
  public:
    virtual ~HairGeneratorBase() = default;

    // Side vectors per knot of the strand cross-section (fur 4, bridges 3); informative only.
    virtual int getNumSides() const = 0;
    // Knot count of one strand; generators with a common count answer it for every strand.
    virtual int getStrandNumKnots(int strandId) const {
        (void)strandId;
        return getNumKnots();
    }
    // The common knot count.
    virtual int getNumKnots() const = 0;
    // The cross-section ring tables (cosines, sines), or two null pointers. This
    // one slot serves the two identical side-table queries that older callers know.
    virtual void getSideTables(const float** first, const float** second) const = 0;
    // Nonzero selects flat shading normals. The arguments (second facing direction, ray
    // direction, the strand's sideA array) let an implementation decide per hit; the suite's
    // implementations ignore them.
    virtual int getFlatNormals(const Point3* facing, const Point3* rayDir,
                               const Point3* sideA) const = 0;
};

}  // namespace LumoUtils
