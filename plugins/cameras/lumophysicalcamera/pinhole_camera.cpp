/*
 * Turns image pixels into world rays, one at a time or in bundles, and projects world points back
 * onto pixels. Both directions work on a film one unit in front of the lens, in offsets along
 * right and up that the three axes carry to and from world space. The film scale is derived from
 * the field of view and the width, so the setters that change either recompute it through rescale.
 * A lens point drawn from u and v moves a ray's start, but not the place where it crosses the
 * plane in focus.
 */
#include "pinhole_camera.h"

#include <cmath>

namespace LumoUtils {

PinholeCamera::PinholeCamera() : fov_(0.78539816f) {
    axis_[0] = Point3(1, 0, 0);
    axis_[1] = Point3(0, 1, 0);
    axis_[2] = Point3(0, 0, -1);
    rescale();
}

void PinholeCamera::setFov(float radians) {
    fov_ = radians;
    rescale();
}

void PinholeCamera::setImageSize(int width, int height) {
    // Sizes of zero or less become 1, since rescale divides by the width.
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    rescale();
}

void PinholeCamera::setLens(float apertureRadius, float focusDistance, double biasExponent) {
    // A negative or NaN radius fails the comparison and becomes 0, which lensPoint treats as a
    // pinhole.
    aperture_.radius = apertureRadius > 0 ? apertureRadius : 0;
    // A plane at or behind the lens would focus nothing; it stays where it was.
    if (focusDistance > 0)
        focusDistance_ = focusDistance;
    aperture_.biasExponent = biasExponent > 0 ? biasExponent : 1;
}

void PinholeCamera::setBlades(int count, float rotation, float anisotropy) {
    // Fewer than three sides enclose no area, so such counts become 0.
    aperture_.blades = count >= 3 ? count : 0;
    aperture_.bladesRotation = rotation;
    // Full anisotropy would squeeze the aperture to a line and divide by zero.
    aperture_.anisotropy = std::fmax(-0.9999f, std::fmin(0.9999f, anisotropy));
}

// The width alone sets the scale; the height only moves the image centre. For 60 degrees over 200
// pixels it is 2 * tan(30 degrees) / 200 = 0.0057735 per pixel.
void PinholeCamera::rescale() {
    scaleX_ = float(2 * std::tan(double(fov_) / 2) / width_);
    scaleY_ = scaleX_;
}

// The target must differ from the position, and up must not be parallel to the view, or the cross
// product has no direction. Up need not be perpendicular, as it is rebuilt from right and forward.
void PinholeCamera::setFrame(const double position[3], const double target[3], const Point3& up) {
    Point3 forward = Point3(float(target[0] - position[0]), float(target[1] - position[1]),
                            float(target[2] - position[2]))
                         .Normalize();
    Point3 right = CrossProd(forward, up).Normalize();
    setFrame(position, right, CrossProd(right, forward), forward);
}

// Stores the axes as given. They must be perpendicular and of unit length, because the projections
// read camera coordinates as plain dot products with them.
void PinholeCamera::setFrame(const double position[3], const Point3& right, const Point3& up,
                             const Point3& forward) {
    for (int i = 0; i < 3; ++i)
        position_[i] = position[i];
    axis_[0] = right;
    axis_[1] = up;
    axis_[2] = forward;
}

void PinholeCamera::film(double x, double y, double& a, double& b) const {
    // At 60 degrees over 200 x 100 pixels, pixel (150, 20) gives a = 50 * 0.0057735 = 0.2887 and b
    // = 30 * 0.0057735 = 0.1732.
    a = (x - width_ * 0.5) * scaleX_;
    b = (height_ * 0.5 - y) * scaleY_;  // pixels count down the image, up goes up
}

void PinholeCamera::place(double r, double u, double f, double out[3]) const {
    out[0] = position_[0] + r * axis_[0].x + u * axis_[1].x + f * axis_[2].x;
    out[1] = position_[1] + r * axis_[0].y + u * axis_[1].y + f * axis_[2].y;
    out[2] = position_[2] + r * axis_[0].z + u * axis_[1].z + f * axis_[2].z;
}

void PinholeCamera::lensPoint(float u, float v, float& lx, float& ly) const {
    lx = ly = 0;
    if (aperture_.radius > 0)
        aperturePoint(u, v, aperture_, lx, ly);
}

int PinholeCamera::getScreenRay(double x, double y, float u, float v, RayRecord& out,
                                float derivatives[6]) {
    double a, b;
    film(x, y, a, b);
    float lx, ly;
    lensPoint(u, v, lx, ly);
    // From the lens point to where the pixel's pinhole ray meets the plane in focus.
    const double F = focusDistance_;
    const double r = a * F - lx, s = b * F - ly;
    double d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = r * axis_[0][i] + s * axis_[1][i] + F * axis_[2][i];
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The negated test also catches NaN, and returning here leaves out and derivatives unwritten.
    if (!(len > 0) || !std::isfinite(len))
        return 0;
    place(lx, ly, 0, out.origin);
    for (int i = 0; i < 3; ++i)
        out.dir[i] = float(d[i] / len);
    if (derivatives) {
        // The unnormalised direction moves by F * scale along right (x) and down (y).
        const double dx[3] = {F * scaleX_ * axis_[0].x, F * scaleX_ * axis_[0].y,
                              F * scaleX_ * axis_[0].z};
        const double dy[3] = {-F * scaleY_ * axis_[1].x, -F * scaleY_ * axis_[1].y,
                              -F * scaleY_ * axis_[1].z};
        const double* step[2] = {dx, dy};
        for (int k = 0; k < 2; ++k) {
            // Taking away the part of the step that lies along the ray, then dividing by the
            // length, differentiates the normalised direction.
            double along = 0;
            for (int i = 0; i < 3; ++i)
                along += out.dir[i] * step[k][i];
            for (int i = 0; i < 3; ++i)
                derivatives[3 * k + i] = float((step[k][i] - out.dir[i] * along) / len);
        }
    }
    return 1;
}

// A failed ray does not end the loop: it gets colour 0 and kFailedCameraRay as near and far, and
// the result becomes 0. An empty bundle returns 1.
int PinholeCamera::getScreenRayBundle(CameraRayBundle& bundle, const double x[], const double y[],
                                      const float u[], const float v[]) {
    int all = 1;
    for (int i = 0; i < bundle.count; ++i) {
        RayRecord r;
        float d[6];
        const int ok = getScreenRay(x[i], y[i], u[i], v[i], r, d);
        for (int c = 0; c < 3; ++c) {
            bundle.origin[c][i] = r.origin[c];
            bundle.dir[c][i] = r.dir[c];
            bundle.colour[c][i] = ok ? 1.0f : 0.0f;
        }
        // Slots 0 to 5 stay zero because the origin depends on u and v, not on the pixel. Slots 6
        // to 8 take the change with x, 9 to 11 the change with y.
        for (int k = 0; k < 12; ++k)
            bundle.derivatives[k][i] = ok && k >= 6 ? d[k - 6] : 0.0f;
        bundle.nearT[i] = ok ? 0 : kFailedCameraRay;
        bundle.farT[i] = ok ? kUnclippedFar : kFailedCameraRay;
        all &= ok;
    }
    return all;
}

int PinholeCamera::worldToScreenDOF(const double point[3], float u, float v, float out[2]) {
    float lx, ly;
    lensPoint(u, v, lx, ly);
    double rel[3];
    for (int i = 0; i < 3; ++i)
        rel[i] = point[i] - position_[i];
    double c[3];  // the point in the camera's frame, from the lens point
    for (int k = 0; k < 3; ++k)
        c[k] = rel[0] * axis_[k].x + rel[1] * axis_[k].y + rel[2] * axis_[k].z;
    c[0] -= lx;
    c[1] -= ly;
    // A point level with the lens or behind it has no pixel, and out is left unwritten.
    if (!(c[2] > 0))
        return 0;
    // The line from the lens point through the point meets the plane in focus, which the
    // pinhole then shows at its pixel.
    const double t = focusDistance_ / c[2];
    // With focus 80 and lx = 2, a point 10 to the right at depth 40 gives c[0] = 8, t = 2 and a =
    // 18 / 80 = 0.225. From the lens centre it would be 0.25, which is the blur.
    const double a = (lx + c[0] * t) / focusDistance_, b = (ly + c[1] * t) / focusDistance_;
    out[0] = float(width_ * 0.5 + a / scaleX_);
    out[1] = float(height_ * 0.5 - b / scaleY_);
    return 1;
}

double PinholeCamera::depth(const double point[3]) const {
    return (point[0] - position_[0]) * axis_[2].x + (point[1] - position_[1]) * axis_[2].y +
           (point[2] - position_[2]) * axis_[2].z;
}

double PinholeCamera::screenPosition(const double point[3], float out[2]) const {
    const double z = depth(point);
    if (!(z > 0)) {
        // Callers should test the result rather than out, since a visible point beyond the left
        // edge can also have x = -1.
        out[0] = out[1] = -1;
        return 0;
    }
    double rel[3];
    for (int i = 0; i < 3; ++i)
        rel[i] = point[i] - position_[i];
    const double a = rel[0] * axis_[0].x + rel[1] * axis_[0].y + rel[2] * axis_[0].z;
    const double b = rel[0] * axis_[1].x + rel[1] * axis_[1].y + rel[2] * axis_[1].z;
    out[0] = float(width_ * 0.5 + a / z / scaleX_);
    out[1] = float(height_ * 0.5 - b / z / scaleY_);
    return 1 / z;
}

}  // namespace LumoUtils
