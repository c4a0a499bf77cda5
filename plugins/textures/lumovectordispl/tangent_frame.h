// The tangent frame of a texture channel at a shaded point, from the bases the hit's shade
// data answers: U and V along the channel's u and v, W across them.
#pragma once

#include <host/matrix3.h>
#include <host/point3.h>

namespace LumoUtils {

struct TangentBasis {
    Point3 u, v, w;
};

// Each basis vector divided by its length when that is at least `minLength`. A basis that
// cannot span space (a vector shorter than `minLength`, or U and V parallel) is completed
// around the surface normal n instead, so a stretched or collapsed texture layout still gives
// a usable frame: W falls back to n, U to a direction across W, V to W x U.
TangentBasis tangentBasis(const Point3& u, const Point3& v, const Point3& w, const Point3& n,
                          float minLength);

// The matrix that takes a vector to its coordinates along the basis (p * M gives them): the
// inverse of the matrix with rows U, V, W. The identity when the basis has no inverse.
Matrix3 tangentSpaceMatrix(const TangentBasis& b);

}  // namespace LumoUtils
