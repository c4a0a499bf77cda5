// Vector arithmetic of the hair tests: products formed in double from single-precision inputs
// and rounded per component, so every build and thread gets the same bits.
#pragma once

#include <cmath>

#include "host/point3.h"

namespace LumoUtils {

inline Point3 crossD(const Point3& a, const Point3& b) {
    return {float(double(a.y) * b.z - double(a.z) * b.y),
            float(double(a.z) * b.x - double(a.x) * b.z),
            float(double(a.x) * b.y - double(a.y) * b.x)};
}

inline double dotD(const Point3& a, const Point3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

inline double lengthD(const Point3& a) {
    return std::sqrt(dotD(a, a));
}

// a divided by its length when that exceeds 1e-12; shorter vectors stay as they are.
inline Point3 unitIfLong(const Point3& a) {
    double l = lengthD(a);
    return l > 1e-12 ? a / float(l) : a;
}

}  // namespace LumoUtils
