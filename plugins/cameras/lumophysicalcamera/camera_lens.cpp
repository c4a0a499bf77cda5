// The thin lens of the physical camera: the focus surface a film point maps to (flat, or bent
// by the quadratic or cubic field distortion), the lens shifts and frame offsets, the bladed,
// biased and anisotropic aperture, and natural vignetting.
#include <algorithm>
#include <cmath>

#include "camera_lens_steps.h"
#include "physical_camera_params.h"

namespace LumoUtils {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The smallest positive real root of G³ + κG − κ = 0, or 1e18 when there is none.
double cubicFocusRoot(double kappa) {
    double k3 = kappa / 3;
    // Cardano's formula for a single real root, taken when kappa is at least -6.75. For kappa from
    // there up to zero that root is negative, which the caller's g <= 1e-6 test turns into an
    // invalid ray.
    if ((kappa / 2) * (kappa / 2) + k3 * k3 * k3 >= 0) {
        double w = std::sqrt(kappa * kappa + 4 * k3 * k3 * k3);
        // Adding w with the sign of kappa avoids cancellation between nearly equal numbers; the
        // other cube root then follows as -k3 / g.
        double x = kappa >= 0 ? (w + kappa) / 2 : (kappa - w) / 2;
        double g = std::cbrt(x);
        return g == 0 ? g : g - k3 / g;
    }
    double m = 2 * std::sqrt(-k3);
    // Three real roots, found by the trigonometric form. Rounding can push the ratio just past 1
    // in magnitude, where acos would return NaN, hence the clamp.
    double theta = std::acos(std::clamp((kappa / 2) / std::sqrt(-(k3 * k3 * k3)), -1.0, 1.0));
    double best = 1e18;
    for (int j = 0; j < 3; ++j) {
        double g = m * std::cos((theta + kTwoPi * j) / 3);
        if (g > 0 && g < best)
            best = g;
    }
    return best;
}

}  // namespace

// The same formula as guessVerticalShift in the dialog, so a change to one should be matched in
// the other. An up of (0, 0.8) gives 0.8 / 0.6 = 1.33.
float automaticLensShift(const float up[2], const float view[3]) {
    double q = double(up[0]) * up[0] + double(up[1]) * up[1];
    // A camera whose y axis lies in the horizontal plane has no finite shift that keeps
    // verticals upright: it gets none.
    if (!(q < 1))
        return 0;
    double s = view[2] < 0 ? 1 : -1;
    return float(s * std::sqrt(q) / std::sqrt(1 - q));
}

void aperturePoint(double u, double v, const ApertureShape& shape, float& lx, float& ly) {
    // The square root makes an exponent of 1 spread samples evenly over the area; smaller
    // exponents push them to the rim, larger ones to the centre.
    float r = float(std::sqrt(std::pow(u, shape.biasExponent)));
    double x, y;
    if (shape.blades <= 0) {
        x = r * std::cos(kTwoPi * v);
        y = r * std::sin(kTwoPi * v);
    } else {
        int n = shape.blades;
        // The whole part of v * n picks a side of the polygon and the fraction a place along its
        // straight edge: 6 blades and v = 0.25 give 1.5, the middle of side 1. At v = 1 the point
        // wraps round to the first corner.
        double f = v * n;
        double s = std::floor(f);
        double lambda = f - s;
        double t0 = s * kTwoPi / n + shape.bladesRotation;
        double t1 = (s + 1) * kTwoPi / n + shape.bladesRotation;
        x = r * ((1 - lambda) * std::cos(t0) + lambda * std::cos(t1));
        y = r * ((1 - lambda) * std::sin(t0) + lambda * std::sin(t1));
    }
    // One axis is stretched by the factor the other shrinks by, which keeps the area. The value
    // must lie strictly between -1 and 1, as either end divides by zero.
    double alpha = shape.anisotropy;
    if (alpha > 0) {
        x /= 1 - alpha;
        y *= 1 - alpha;
    } else {
        x *= 1 + alpha;
        y /= 1 + alpha;
    }
    lx = float(x * shape.radius);
    ly = float(y * shape.radius);
}

void aperturePoint(double u, double v, const PhysicalCameraParams& p, float& lx, float& ly) {
    ApertureShape shape;
    // Both branches meet at exponent 1 for no bias; a bias of 1 gives 1/2 and a bias of -1 gives
    // 2.
    shape.biasExponent =
        p.centerBias > 0 ? 1 / (1 + double(p.centerBias)) : 1 - double(p.centerBias);
    shape.blades = p.blades;
    shape.bladesRotation = p.bladesRotation;
    shape.anisotropy = p.anisotropy;
    shape.radius = p.apertureDiameter / 2;
    aperturePoint(u, v, shape, lx, ly);
}

// The result keeps a pointer to the record, which must therefore outlive it.
FilmLens prepareFilmLens(const PhysicalCameraParams& p, float s, float shiftV) {
    FilmLens L;
    L.p = &p;
    L.s = s;
    L.usable = !(std::fabs(s) < 1e-6f);
    if (!L.usable)
        return L;
    // Negative because the image is upside down: focus 200 and image distance 50 give -4, so film
    // x = 18 maps to -72 on the focus plane.
    L.k = double(float(-p.focusDistance / s));
    L.w = p.lensHorShift;
    L.f = shiftV;
    L.t = std::sqrt(L.w * L.w + 1);
    L.u1 = std::sqrt(L.f * L.f + 1);
    return L;
}

CameraSpaceRay rayThroughFilm(double a, double b, float lx, float ly, const FilmLens& L, int* valid,
                              float* colour) {
    CameraSpaceRay ray;
    if (!L.usable) {
        if (valid)
            *valid = 0;
        return ray;
    }
    const PhysicalCameraParams& p = *L.p;
    int ok = 1;
    double a1 = a + p.horizontalOffset, b1 = b + p.verticalOffset;
    double o = L.k * a1 * p.filmWidth / p.zoom;
    double q = L.k * b1 * p.filmWidth / p.zoom;
    double K = p.focusDistance;
    double h = K;
    if (p.distortionType == PhysicalCameraParams::kQuadratic) {
        // Amount 1 bends the plane into a sphere of radius K round the lens. Where nothing is left
        // under the root the ray is marked invalid but still filled in.
        double d = K * K - p.distortionAmount * (o * o + q * q);
        if (d > 1e-6) {
            h = std::sqrt(d);
        } else {
            h = 0;
            ok = 0;
        }
    } else if (p.distortionType == PhysicalCameraParams::kCubic) {
        // Film coordinates are doubled so that the film's side edge counts as 1. A tiny r keeps
        // the flat plane, as 1 / r would blow up.
        double r = -double(p.distortionAmount) * ((2 * a1) * (2 * a1) + (2 * b1) * (2 * b1));
        if (std::fabs(p.distortionAmount) > 1e-6f && std::fabs(r) > 1e-12) {
            double g = cubicFocusRoot(1 / r);
            if (g <= 1e-6) {
                h = 0;
                ok = 0;
            } else {
                h = K / g;
            }
        }
    }
    double w = L.w, f = L.f, t = L.t, u1 = L.u1;
    // Must follow the distortion, which measures o and q before the shifts scale them.
    o /= t;
    q /= u1;
    if (colour && p.vignettingAmount > 0) {
        double fx = a1 * p.filmWidth / t, fy = b1 * p.filmWidth / u1;
        double zc = -double(L.s) - fx * w - double(p.lensShift) * fy;
        // Without shifts c is minus the squared cosine at the film point, so c * c below is its
        // fourth power; V blends from no darkening to the full falloff.
        double c = L.s * zc / ((lx - fx) * (lx - fx) + (ly - fy) * (ly - fy) + zc * zc);
        double V = p.vignettingAmount;
        float m = float(std::max(0.0, 1 - V + V * c * c));
        for (int i = 0; i < 3; ++i)
            colour[i] *= m;
    }
    ray.origin[0] = lx;
    ray.origin[1] = ly;
    // The direction is left unnormalised: origin plus direction is exactly the focus-surface
    // point, whichever lens point is used.
    ray.dir[0] = float(o - lx);
    ray.dir[1] = float(q - ly);
    ray.dir[2] = float(-(h + w * o + f * q));
    if (valid)
        *valid = ok;
    return ray;
}

float verticalShift(const PhysicalCameraParams& p, const float up[2], const float view[3]) {
    return p.autoShift ? automaticLensShift(up, view) : p.lensShift;
}

CameraSpaceRay cameraSpaceRay(double a, double b, double u, double v, int* valid,
                              float imageDistance, const PhysicalCameraParams& p, float* colour,
                              const float up[2], const float view[3]) {
    if (std::fabs(imageDistance) < 1e-6f) {
        if (valid)
            *valid = 0;
        return CameraSpaceRay();
    }
    float lx, ly;
    aperturePoint(u, v, p, lx, ly);
    return rayThroughFilm(
        a, b, lx, ly, prepareFilmLens(p, imageDistance, verticalShift(p, up, view)), valid, colour);
}

// Traces the film's left and right edges through the lens centre, since u = 0 gives radius zero,
// and averages their slopes. The up vector has Q = 1, so an automatic shift counts as zero here.
float fieldOfView(const PhysicalCameraParams& p) {
    const float up[2] = {0, 1}, view[3] = {0, 0, 1};
    CameraSpaceRay lo =
        cameraSpaceRay(-0.5, 0, 0, 0, nullptr, p.imageDistance, p, nullptr, up, view);
    CameraSpaceRay hi =
        cameraSpaceRay(0.5, 0, 0, 0, nullptr, p.imageDistance, p, nullptr, up, view);
    double fov =
        2 * std::atan(0.5 * (double(hi.dir[0]) / hi.dir[2] - double(lo.dir[0]) / lo.dir[2]));
    // An all-zero ray (no image distance) has no field of view.
    if (!std::isfinite(fov))
        return 0;
    // The cap, in radians, stays just below pi.
    return std::min(float(fov), 3.1101768f);
}

}  // namespace LumoUtils
