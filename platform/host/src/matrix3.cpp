/*
 * Builds axis rotations from angles in radians and inverts affine transforms, all for row vectors
 * multiplied from the left, with the translation in the fourth row.
 */
#include "host/matrix3.h"

#include <cmath>

Matrix3 Matrix3::RotateX(float a) {
    float c = std::cos(a), s = std::sin(a);
    return {{1, 0, 0}, {0, c, s}, {0, -s, c}, {}};
}

Matrix3 Matrix3::RotateY(float a) {
    float c = std::cos(a), s = std::sin(a);
    return {{c, 0, -s}, {0, 1, 0}, {s, 0, c}, {}};
}

Matrix3 Matrix3::RotateZ(float a) {
    float c = std::cos(a), s = std::sin(a);
    // A quarter turn takes (1, 0, 0) to (0, 1, 0).
    return {{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {}};
}

Matrix3 Inverse(const Matrix3& m) {
    const Point3 &a = m.GetRow(0), &b = m.GetRow(1), &c = m.GetRow(2);
    // Rows of the inverse of the 3x3 part are the cofactor columns over the determinant.
    Point3 bc = b ^ c, ca = c ^ a, ab = a ^ b;
    float det = DotProd(a, bc);
    // A matrix that can't be inverted gives a default one, so callers get no error.
    if (det == 0.0f || !std::isfinite(det))
        return Matrix3();
    float inv = 1.0f / det;
    Matrix3 r({bc.x * inv, ca.x * inv, ab.x * inv}, {bc.y * inv, ca.y * inv, ab.y * inv},
              {bc.z * inv, ca.z * inv, ab.z * inv}, {});
    // Since p * M is p * A + t, the inverse must add -t * A⁻¹: a scale of 2 with translation (4,
    // 0, 0) gives (-2, 0, 0).
    r.SetTrans(-(r.VectorTransform(m.GetTrans())));
    return r;
}
