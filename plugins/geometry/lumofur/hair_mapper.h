// The per-root values that modulate a hair: the strand generator asks them of a mapper at
// every root it places. Implementations evaluate the fur's maps there.
#pragma once

#include <host/point3.h>

namespace LumoUtils {

// Every operation gets the mesh face index, the root's barycentric weights (u, v, w) with
// respect to the face corners, the root point and the interpolated (unnormalised) vertex
// normal at the root, all in render space. The direction queries also get the face's three
// corners. Operations may run on many threads at once and must not change the mapper.
class HairMapper {
  public:
    virtual ~HairMapper() = default;

    virtual float getLengthMult(int face, const Point3& bary, const Point3& root,
                                const Point3& normal) const = 0;
    virtual Point3 getBendDirection(int face, const Point3& bary, const Point3& root,
                                    const Point3& normal, const Point3* corners) const = 0;
    virtual Point3 getInitialDirection(int face, const Point3& bary, const Point3& root,
                                       const Point3& normal, const Point3* corners) const = 0;
    virtual float getBendMult(int face, const Point3& bary, const Point3& root,
                              const Point3& normal) const = 0;
    virtual float getGravityMult(int face, const Point3& bary, const Point3& root,
                                 const Point3& normal) const = 0;
    // The probability that a hair at this root exists, level-of-detail thinning included.
    virtual float getDensity(int face, const Point3& bary, const Point3& root,
                             const Point3& normal) const = 0;
    // Thickness factor, level-of-detail thickening included.
    virtual float getThicknessMult(int face, const Point3& bary, const Point3& root,
                                   const Point3& normal) const = 0;
};

}  // namespace LumoUtils
