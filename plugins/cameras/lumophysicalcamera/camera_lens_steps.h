// The thin-lens ray in two steps, so that the render path makes the aperture point and the
// vertical shift once for a film point and its four neighbours.
#pragma once

#include "physical_camera_params.h"

namespace LumoUtils {

// The ray from lens point (lx, ly) through the focus-surface point of film point (a, b), with
// image distance s and vertical shift shiftV; vignetting scales colour when given.
CameraSpaceRay rayThroughFilm(double a, double b, float lx, float ly, float shiftV, int* valid,
                              float s, const PhysicalCameraParams& p, float* colour);
// lens_shift, or the automatic shift of the camera frame.
float verticalShift(const PhysicalCameraParams& p, const float up[2], const float view[3]);

}  // namespace LumoUtils
