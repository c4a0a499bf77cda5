// The luminous opening of a profile: its shape from the signs of the file's dimensions, the
// dimensions in metres, and points sampled on it.
#include <cmath>

#include "ies_profile.h"

namespace LumoUtils {

namespace {

constexpr float kFoot = 0.3048f;
constexpr float kTwoPi = 6.2831855f;

int sign(float x) {
    return x > 0 ? 1 : (x < 0 ? -1 : 0);
}

}  // namespace

// Only the signs count, so the unit of the dimensions does not matter. The first match wins, and
// the all-zero case must come before the rectangle, whose test would accept it too. A width of
// -0.2 with zero length and height is a circle; a height of -0.2 makes it a sphere, and a height
// of 0.5 a vertical cylinder. A combination not listed, such as width and length both negative,
// becomes a point.
void IESProfile::classifyLuminousShape() {
    const int w = sign(width), l = sign(length), h = sign(height);
    if (w == 0 && l == 0 && h == 0)
        shapeType = kIESPoint;
    else if (w >= 0 && l >= 0 && h >= 0)
        shapeType = kIESRectangle;
    else if (w < 0 && l == 0 && h == 0)
        shapeType = kIESCircle;
    else if (w < 0 && l == 0 && h < 0)
        shapeType = kIESSphere;
    else if (w < 0 && l == 0 && h > 0)
        shapeType = kIESVerticalCylinder;
    else if (w == 0 && l > 0 && h < 0)
        shapeType = kIESHorizontalCylinderLength;
    else if (w > 0 && l == 0 && h < 0)
        shapeType = kIESHorizontalCylinderWidth;
    else if (w < 0 && l > 0 && h >= 0)
        shapeType = kIESEllipseLength;
    else if (w > 0 && l < 0 && h >= 0)
        shapeType = kIESEllipseWidth;
    else if (w < 0 && l > 0 && h < 0)
        shapeType = kIESEllipsoidLength;
    else if (w > 0 && l < 0 && h < 0)
        shapeType = kIESEllipsoidWidth;
    else
        shapeType = kIESPoint;
}

// The signs survive the conversion: a width of -1 foot comes back as -0.3048, so a caller who
// wants a size must take the absolute value.
Point3 IESProfile::getShapeDims(int& shapeTypeOut) const {
    shapeTypeOut = shapeType;
    const float f = units == 1 ? kFoot : 1.0f;
    return {width * f, length * f, height * f};
}

// Takes metres and stores the file's own unit, the inverse of getShapeDims(). The shape has to be
// classified again because new signs can mean another shape.
void IESProfile::setShapeDims(float w, float l, float h) {
    const float f = units == 1 ? kFoot : 1.0f;
    width = w / f;
    length = l / f;
    height = h / f;
    classifyLuminousShape();
}

// Expects u and v in 0..1 and returns a point in the light's own frame, in scene units. Two feet
// of width at u = 1 give 1 foot, then 0.3048 m, then 30.48 units when a unit is 0.01 m.
// metresPerUnit must not be zero.
Point3 IESProfile::sampleLuminousShape(float u, float v, float metresPerUnit) const {
    const float W = width, L = length, H = height;
    Point3 p;
    switch (shapeType) {
        case kIESRectangle:
            p = {(u - 0.5f) * W, (v - 0.5f) * L, 0};
            break;
        case kIESCircle:
        case kIESEllipseLength:
        case kIESEllipseWidth: {
            // The root spreads the points evenly over the area: u = 0.25 gives r = 0.5, the circle
            // that holds a quarter of the disc.
            const float phi = kTwoPi * v, r = std::sqrt(u);
            // Round dimensions are stored negative, so the minus sign turns them into positive
            // radii.
            const float rx = shapeType == kIESEllipseWidth ? W / 2 : -W / 2;
            const float ry = shapeType == kIESCircle          ? -W / 2
                             : shapeType == kIESEllipseLength ? L / 2
                                                              : -L / 2;
            p = {std::cos(phi) * r * rx, std::sin(phi) * r * ry, 0};
            break;
        }
        case kIESSphere:
        case kIESEllipsoidLength:
        case kIESEllipsoidWidth: {
            // An even z gives even coverage of the unit sphere; stretching it to an ellipsoid
            // afterwards makes the density uneven.
            const float z = 2 * u - 1, s = std::sqrt(1 - z * z), phi = kTwoPi * v;
            const float rx = shapeType == kIESEllipsoidWidth ? W / 2 : -W / 2;
            const float ry = shapeType == kIESSphere            ? -W / 2
                             : shapeType == kIESEllipsoidLength ? L / 2
                                                                : -L / 2;
            // A sphere takes its radius from the width on all axes; its height only selects the
            // shape.
            const float rz = shapeType == kIESSphere ? -W / 2 : -H / 2;
            p = {std::cos(phi) * s * rx, std::sin(phi) * s * ry, z * rz};
            break;
        }
        case kIESVerticalCylinder: {
            // Cylinders are sampled on the side wall only, with u going round the axis and v along
            // it; the end caps get no points.
            const float phi = kTwoPi * u;
            p = {std::cos(phi) * (-W / 2), std::sin(phi) * (-W / 2), (v - 0.5f) * H};
            break;
        }
        case kIESHorizontalCylinderLength: {
            const float phi = kTwoPi * u;
            p = {std::cos(phi) * (-H / 2), (v - 0.5f) * L, std::sin(phi) * (-H / 2)};
            break;
        }
        case kIESHorizontalCylinderWidth: {
            const float phi = kTwoPi * u;
            p = {(v - 0.5f) * W, std::cos(phi) * (-H / 2), std::sin(phi) * (-H / 2)};
            break;
        }
        default:
            return {0, 0, 0};
    }
    if (units == 1)
        p = p * kFoot;
    return p / metresPerUnit;
}

}  // namespace LumoUtils
