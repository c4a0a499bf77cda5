// One time sample of the physical camera's settings, and the thin-lens ray through a film point
// and an aperture point in camera space (lens centre at the origin, looking down -z).
#pragma once

#include "distortion_mapper.h"
#include "lens_coefficients.h"

struct PhysicalCameraParams {
    float filmWidth = 35;  // scene units
    float apertureDiameter = 0;
    float imageDistance = 0;
    float focalLength = 40;  // scene units
    float focalLengthMm = 40;
    float focusDistance = 200;
    float zoom = 1;
    float distortionAmount = 0;
    int distortionType = 0;  // kQuadratic .. kTexture
    const char* lensFilePath = nullptr;
    float dofDisplayThreshold = 0.001f;
    float exposureMultiplier[3] = {1, 1, 1};
    float vignettingAmount = 1;  // 0 when vignetting is off
    float shutterLength = 1;     // frames
    float shutterOffset = 0;     // frames after the frame time
    float lensShift = 0, lensHorShift = 0;
    float horizontalOffset = 0, verticalOffset = 0;
    int autoShift = 0;
    float fNumber = 8;
    int blades = 0;  // 0: a round aperture
    float bladesRotation = 0;
    float centerBias = 0;
    float anisotropy = 0;
    int specifyFov = 0;
    float fov = 1.5707964f;  // radians
    LensCoefficients lensCoefficients;
    LumoUtils::DistortionMapper* distortionMapper = nullptr;

    enum { kQuadratic = 0, kCubic = 1, kLensFile = 2, kTexture = 3 };
};

namespace LumoUtils {

// A camera-space ray: origin on the lens, direction through the focus surface, not normalised.
struct CameraSpaceRay {
    double origin[3] = {0, 0, 0};
    float dir[3] = {0, 0, 0};
};

// The ray through film point (a, b) (fractions of the film width) and aperture sample (u, v) in
// [0, 1)². valid (optional) is 0 when no ray leaves the camera there; colour (optional) is
// scaled by vignetting. up: the x and y world components of the camera's y axis; view: its z
// axis; both serve the automatic lens shift only.
CameraSpaceRay cameraSpaceRay(double a, double b, double u, double v, int* valid,
                              float imageDistance, const PhysicalCameraParams& p, float* colour,
                              const float up[2], const float view[3]);

// The shape of an aperture: how samples gather towards its centre (radius sqrt(u^e)), its
// blades (none: round), the squeeze of anisotropy and its radius.
struct ApertureShape {
    double biasExponent = 1;
    int blades = 0;
    float bladesRotation = 0;
    float anisotropy = 0;
    float radius = 0;
};
// The point of the aperture for sample (u, v) in [0, 1)².
void aperturePoint(double u, double v, const ApertureShape& shape, float& lx, float& ly);
// The same for p's bias, blades, anisotropy and half its diameter.
void aperturePoint(double u, double v, const PhysicalCameraParams& p, float& lx, float& ly);

// The automatic vertical shift that keeps verticals upright for a camera frame; finite even
// when the camera's y axis lies in the horizontal plane (then no shift).
float automaticLensShift(const float up[2], const float view[3]);

// The horizontal field of view of p in radians, from its two edge rays, at most 0.99 pi.
float fieldOfView(const PhysicalCameraParams& p);

}  // namespace LumoUtils
