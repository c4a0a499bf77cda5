// Points, vectors and colours of the host: three floats, row vectors.
#pragma once

#include <cmath>

// Small float value types for geometry and colour, with arithmetic that works component by
// component and returns new values. Compound assignments are built on the plain operators, and the
// free functions of Point3 mostly forward to its members, so each such rule lives in one place.
// Points and colours convert to each other only by an explicit cast, which keeps the two from
// mixing unnoticed. Equality compares the floats exactly, with no tolerance.
struct Point2 {
    float x = 0, y = 0;
    constexpr Point2() = default;
    constexpr Point2(float x_, float y_) : x(x_), y(y_) {}
    constexpr float& operator[](int i) { return i == 0 ? x : y; }
    constexpr float operator[](int i) const { return i == 0 ? x : y; }
    constexpr Point2 operator+(Point2 b) const { return {x + b.x, y + b.y}; }
    constexpr Point2 operator-(Point2 b) const { return {x - b.x, y - b.y}; }
    constexpr Point2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Point2&) const = default;
};

struct Point3 {
    float x = 0, y = 0, z = 0;
    constexpr Point3() = default;
    constexpr Point3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // The index isn't range-checked: 0 is x, 1 is y and every other value falls through to z.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr Point3 operator+(const Point3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    constexpr Point3 operator-(const Point3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    constexpr Point3 operator-() const { return {-x, -y, -z}; }
    constexpr Point3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Divides without testing s, so a zero divisor gives infinities or NaNs; Normalize checks the
    // length before it comes here.
    constexpr Point3 operator/(float s) const { return {x / s, y / s, z / s}; }
    // Component-wise product, as the host's Point3 * Point3.
    constexpr Point3 operator*(const Point3& b) const { return {x * b.x, y * b.y, z * b.z}; }
    // Cross product, as the host's Point3 ^ Point3.
    constexpr Point3 operator^(const Point3& b) const {
        // Order matters, as swapping the operands flips the sign: (1,0,0) ^ (0,1,0) gives (0,0,1).
        // In C++ ^ binds more loosely than + and ==, so a ^ b + c means a ^ (b + c) unless
        // bracketed.
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    constexpr Point3& operator+=(const Point3& b) { return *this = *this + b; }
    constexpr Point3& operator-=(const Point3& b) { return *this = *this - b; }
    constexpr Point3& operator*=(float s) { return *this = *this * s; }
    constexpr Point3& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Point3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float LengthSquared() const { return x * x + y * y + z * z; }
    // A zero vector stays zero rather than turning into NaNs.
    Point3 Normalize() const {
        float l = Length();
        // (3,0,4) has length 5 and becomes (0.6,0,0.8). A NaN length fails the test too and gives
        // the zero vector, so callers can't count on a unit result.
        return l > 0 ? *this / l : Point3();
    }
};

// The member operator takes the scalar only on the right; this overload allows 2 * p as well.
constexpr Point3 operator*(float s, const Point3& p) {
    return p * s;
}
constexpr float DotProd(const Point3& a, const Point3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Point3 CrossProd(const Point3& a, const Point3& b) {
    return a ^ b;
}
inline float Length(const Point3& p) {
    return p.Length();
}
inline Point3 Normalize(const Point3& p) {
    return p.Normalize();
}
inline Point3 FNormalize(const Point3& p) {
    return p.Normalize();
}

struct Point4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Color {
    float r = 0, g = 0, b = 0;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    constexpr explicit Color(const Point3& p) : r(p.x), g(p.y), b(p.z) {}
    constexpr float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : b); }
    constexpr float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : b); }
    constexpr Color operator+(const Color& c) const { return {r + c.r, g + c.g, b + c.b}; }
    constexpr Color operator-(const Color& c) const { return {r - c.r, g - c.g, b - c.b}; }
    constexpr Color operator*(const Color& c) const { return {r * c.r, g * c.g, b * c.b}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s}; }
    constexpr Color& operator+=(const Color& c) { return *this = *this + c; }
    constexpr Color& operator*=(float s) { return *this = *this * s; }
    constexpr Color& operator/=(float s) { return *this = *this / s; }
    // Ties don't matter, since equal components give the same value: (0.2,0.7,0.5) fails r > g,
    // then g > b picks 0.7.
    constexpr float maxComponent() const { return r > g ? (r > b ? r : b) : (g > b ? g : b); }
    constexpr bool operator==(const Color&) const = default;
    constexpr explicit operator Point3() const { return {r, g, b}; }
};
constexpr Color operator*(float s, const Color& c) {
    return c * s;
}

// A colour with alpha, premultiplied, as texture maps answer it.
struct AColor {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr AColor() = default;
    constexpr AColor(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // Takes the colour as it is, without multiplying it by a_, so the caller passes a colour that
    // is already premultiplied. Not being explicit, it lets a Color stand in for an opaque AColor.
    constexpr AColor(const Color& c, float a_ = 1) : r(c.r), g(c.g), b(c.b), a(a_) {}
    // Drops alpha without dividing by it: (0.25,0.25,0.25,0.5) gives 0.25 grey, not 0.5. The cast
    // is explicit because alpha is lost.
    constexpr explicit operator Color() const { return {r, g, b}; }
    constexpr bool operator==(const AColor&) const = default;
};
