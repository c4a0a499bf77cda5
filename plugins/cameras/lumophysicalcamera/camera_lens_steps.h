// The thin-lens ray in two steps, so that the render path makes the aperture point and the
// vertical shift once for a film point and its four neighbours.
#pragma once

#include "physical_camera_params.h"

namespace LumoUtils {

// What every film point of one record shares: the focus-plane scale and the two shifts.
struct FilmLens {
    const PhysicalCameraParams* p = nullptr;
    float s = 0;  // image distance
    bool usable = false;
    double k = 0, w = 0, f = 0, t = 1, u1 = 1;
};
// The lens of record p at image distance s with vertical shift shiftV.
FilmLens prepareFilmLens(const PhysicalCameraParams& p, float s, float shiftV);
// The ray from lens point (lx, ly) through the focus-surface point of film point (a, b);
// vignetting scales colour when given.
CameraSpaceRay rayThroughFilm(double a, double b, float lx, float ly, const FilmLens& lens,
                              int* valid, float* colour);
// lens_shift, or the automatic shift of the camera frame.
float verticalShift(const PhysicalCameraParams& p, const float up[2], const float view[3]);

}  // namespace LumoUtils
