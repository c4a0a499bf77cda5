// The fur's hair generator: the interface its strands and faces call, and the one strand
// algorithm that every implementation runs with its own parameters and mapper.
#pragma once

#include <host/point3.h>

#include "hair_generator_base.h"
#include "hair_mapper.h"

namespace LumoUtils {

// A hair is named by (face, hair index) and rebuilt on demand, the same every time.
class HairGenerator : public HairGeneratorBase {
  public:
    virtual float getThickness() const = 0;  // root radius
    virtual Point3 getGravity() const = 0;
    virtual float getLength() const = 0;
    virtual float getBend() const = 0;
    virtual float getTaper() const = 0;
    virtual float getLengthVar() const = 0;
    virtual float getDirectionVar() const = 0;
    virtual float getThicknessVar() const = 0;
    virtual float getGravityVar() const = 0;
    // Builds one hair into knots (and, when both are given, sideA and sideB), each of
    // getNumKnots() entries. corners and normals hold the face's three corners and vertex
    // normals in render space. Answers 1 when the hair exists, 0 when it is culled or
    // degenerate (the arrays are then partly written and meaningless).
    virtual int generateStrand(int face, int hair, const Point3* corners, const Point3* normals,
                               Point3* knots, Point3* sideA, Point3* sideB) const = 0;
    // Barycentric weights (u, v, w) of the hair's root with respect to the face corners.
    virtual Point3 getRootBarycentric(int face, int hair) const = 0;
};

// The strand algorithm behind every generateStrand: global values come from the
// generator's getters, per-root values from the mapper; face is the mesh face index.
// Touches nothing but its arguments, so any number of threads may call it at once.
int generateHairStrand(const HairGenerator& generator, const HairMapper& mapper, int face, int hair,
                       const Point3* corners, const Point3* normals, Point3* knots, Point3* sideA,
                       Point3* sideB);

// The root weights that generateHairStrand uses for (face, hair), without the rest.
Point3 hairRootBarycentric(int face, int hair);

}  // namespace LumoUtils
