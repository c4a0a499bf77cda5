// The answers a hair generator gives from a fur parameter snapshot: the cross-section of four
// side vectors and every global value of the strand algorithm, read as the snapshot holds them.
#pragma once

#include "fur_params.h"
#include "hair_generator.h"

namespace LumoUtils {

// Base is a HairGenerator (or derives from one); knots, side tables and the strands
// themselves are left to the generator.
template <class Base>
class FurParamsGenerator : public Base {
  public:
    FurParams params;

    int getNumSides() const override { return 4; }
    int getFlatNormals(const Point3*, const Point3*, const Point3*) const override {
        return params.flatNormals;
    }
    float getThickness() const override { return params.thickness; }
    Point3 getGravity() const override { return params.gravity; }
    float getLength() const override { return params.length; }
    float getBend() const override { return params.bend; }
    float getTaper() const override { return params.taper; }
    float getLengthVar() const override { return params.lengthVar; }
    float getDirectionVar() const override { return params.directionVar; }
    float getThicknessVar() const override { return params.thicknessVar; }
    float getGravityVar() const override { return params.gravityVar; }
};

}  // namespace LumoUtils
