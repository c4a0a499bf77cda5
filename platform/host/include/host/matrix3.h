// The host's affine transform: four rows of three, applied to row vectors (p * M).
#pragma once

#include "host/point3.h"

class Matrix3 {
  public:
    // The identity.
    constexpr Matrix3() : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}} {}
    constexpr Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& t)
        : m{r0, r1, r2, t} {}

    static Matrix3 Translation(const Point3& t) { return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, t}; }
    static Matrix3 Scale(const Point3& s) { return {{s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}, {}}; }
    static Matrix3 RotateX(float radians);
    static Matrix3 RotateY(float radians);
    static Matrix3 RotateZ(float radians);

    constexpr const Point3& GetRow(int i) const { return m[i]; }
    constexpr void SetRow(int i, const Point3& r) { m[i] = r; }
    constexpr Point3 GetTrans() const { return m[3]; }
    constexpr void SetTrans(const Point3& t) { m[3] = t; }
    constexpr void IdentityMatrix() { *this = Matrix3(); }
    constexpr bool IsIdentity() const { return *this == Matrix3(); }

    // Applies this transform after a (a * b applies a first, then b).
    constexpr Matrix3 operator*(const Matrix3& b) const {
        Matrix3 r;
        for (int i = 0; i < 4; ++i) {
            Point3 row = m[i];
            r.m[i] =
                b.m[0] * row.x + b.m[1] * row.y + b.m[2] * row.z + (i == 3 ? b.m[3] : Point3());
        }
        return r;
    }
    constexpr bool operator==(const Matrix3&) const = default;

    // Transforms a direction: the translation row is left out.
    constexpr Point3 VectorTransform(const Point3& v) const {
        return m[0] * v.x + m[1] * v.y + m[2] * v.z;
    }
    constexpr Point3 PointTransform(const Point3& p) const { return VectorTransform(p) + m[3]; }

  private:
    Point3 m[4];
};

constexpr Point3 operator*(const Point3& p, const Matrix3& m) {
    return m.PointTransform(p);
}
constexpr Point3 VectorTransform(const Matrix3& m, const Point3& v) {
    return m.VectorTransform(v);
}
// The inverse of an affine transform; a singular one gives the identity.
Matrix3 Inverse(const Matrix3& m);
