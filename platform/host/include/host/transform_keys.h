// Interpolation of node transforms between keys.
#pragma once

#include "host/matrix3.h"

namespace host {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

// The rotation of an orthonormal, right-handed set of rows.
Quat QuatFromRotation(const Matrix3& rotation);
Matrix3 RotationFromQuat(const Quat& q);
// The shortest-arc spherical interpolation; f = 0 gives a, f = 1 gives b.
Quat Slerp(const Quat& a, const Quat& b, float f);

// The transform between a and b at fraction f: translation and per-axis scale linearly,
// rotation by slerp. Shear is not kept; a mirrored transform keeps its mirror in its x scale.
Matrix3 InterpolateTM(const Matrix3& a, const Matrix3& b, float f);

}  // namespace host
