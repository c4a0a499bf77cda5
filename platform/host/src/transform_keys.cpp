/*
 * Interpolates between two transforms by splitting each into translation, scale and rotation,
 * blending these apart and building a matrix again. Translation and scale blend linearly, while
 * rotation goes through quaternions and Slerp. Shear has no place among the parts and is not
 * carried over.
 */
#include "host/transform_keys.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

struct Parts {
    Point3 translation;
    Point3 scale;
    Quat rotation;
};

Parts decompose(const Matrix3& m) {
    Parts p;
    p.translation = m.GetTrans();
    Point3 rows[3] = {m.GetRow(0), m.GetRow(1), m.GetRow(2)};
    for (int i = 0; i < 3; ++i) {
        p.scale[i] = rows[i].Length();
        rows[i] = rows[i].Normalize();
    }
    // A mirror can't be a rotation: it is carried by the x scale.
    if (DotProd(rows[0] ^ rows[1], rows[2]) < 0) {
        // Mirrored y, with rows X, -Y, Z, becomes x scale -1 and rows -X, -Y, Z, a half turn about
        // z. Multiplying the first row by -1 again gives the mirror back.
        p.scale.x = -p.scale.x;
        rows[0] = -rows[0];
    }
    p.rotation = QuatFromRotation(Matrix3(rows[0], rows[1], rows[2], {}));
    return p;
}

}  // namespace

Quat QuatFromRotation(const Matrix3& m) {
    // r(i, j) is the column-vector rotation, the transpose of the host's row matrix.
    auto r = [&](int i, int j) { return m.GetRow(j)[i]; };
    Quat q;
    // Each branch divides by a component known to be large, which keeps `s` away from zero.
    // Identity has trace 3, so s is 4 and w is 1; a half turn about x has trace -1, takes the
    // second branch, and gets s = 4 and x = 1.
    float trace = r(0, 0) + r(1, 1) + r(2, 2);
    if (trace > 0) {
        float s = std::sqrt(trace + 1) * 2;
        q = {(r(2, 1) - r(1, 2)) / s, (r(0, 2) - r(2, 0)) / s, (r(1, 0) - r(0, 1)) / s, s / 4};
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        float s = std::sqrt(1 + r(0, 0) - r(1, 1) - r(2, 2)) * 2;
        q = {s / 4, (r(0, 1) + r(1, 0)) / s, (r(0, 2) + r(2, 0)) / s, (r(2, 1) - r(1, 2)) / s};
    } else if (r(1, 1) > r(2, 2)) {
        float s = std::sqrt(1 + r(1, 1) - r(0, 0) - r(2, 2)) * 2;
        q = {(r(0, 1) + r(1, 0)) / s, s / 4, (r(1, 2) + r(2, 1)) / s, (r(0, 2) - r(2, 0)) / s};
    } else {
        float s = std::sqrt(1 + r(2, 2) - r(0, 0) - r(1, 1)) * 2;
        q = {(r(0, 2) + r(2, 0)) / s, (r(1, 2) + r(2, 1)) / s, s / 4, (r(1, 0) - r(0, 1)) / s};
    }
    return q;
}

Matrix3 RotationFromQuat(const Quat& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Rows are the columns of the column-vector rotation.
    return Matrix3({1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                   {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                   {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}, {});
}

Quat Slerp(const Quat& a, const Quat& bIn, float f) {
    Quat b = bIn;
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation, so one is flipped to turn the short way
    // round.
    if (cosine < 0) {
        cosine = -cosine;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float wa = 1 - f, wb = f;
    // Nearly equal rotations: the sine below vanishes and a normalised lerp is exact enough.
    if (cosine < 0.9995f) {
        float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
        float sine = std::sin(angle);
        wa = std::sin((1 - f) * angle) / sine;
        wb = std::sin(f * angle) / sine;
    }
    Quat q{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
    // Brings the lerp's result, which falls a little short of unit length, back to 1, as
    // RotationFromQuat needs.
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len > 0)
        q = {q.x / len, q.y / len, q.z / len, q.w / len};
    return q;
}

Matrix3 InterpolateTM(const Matrix3& a, const Matrix3& b, float f) {
    Parts pa = decompose(a), pb = decompose(b);
    Point3 scale = pa.scale * (1 - f) + pb.scale * f;
    Matrix3 r = RotationFromQuat(Slerp(pa.rotation, pb.rotation, f));
    // Scale multiplies the rows, the reverse of how decompose took it out. Between a plain and a
    // mirrored end the x scale passes through zero: from 1 to -1 it is 0 at f = 0.5.
    Matrix3 m(r.GetRow(0) * scale.x, r.GetRow(1) * scale.y, r.GetRow(2) * scale.z,
              pa.translation * (1 - f) + pb.translation * f);
    return m;
}

}  // namespace host
