// The renderer's utility camera: a camera a plug-in can keep for its own projections, apart
// from the camera interface the render loop asks for rays (LumoCamera). Screen positions are
// pixels from the image's top-left corner; aperture samples lie in [0, 1)².
#pragma once

#include "host/point3.h"
#include "lumocore/camera.h"
#include "lumocore/ray.h"

namespace LumoUtils {

class Camera {
  public:
    virtual ~Camera() = default;
    // The ray through pixel (x, y) and aperture sample (u, v), direction of unit length;
    // derivatives (optional): d direction / dx, then / dy. Non-zero on success.
    virtual int getScreenRay(double x, double y, float u, float v, RayRecord& out,
                             float derivatives[6]) = 0;
    // bundle.count rays, as getScreenRayBundle of LumoCamera lays them out (derivatives of the
    // origin 0); non-zero when every ray succeeded.
    virtual int getScreenRayBundle(CameraRayBundle& bundle, const double x[], const double y[],
                                   const float u[], const float v[]) = 0;
    // The pixel where a world point appears through aperture sample (u, v); 0 when the point
    // is not in front of the lens.
    virtual int worldToScreenDOF(const double point[3], float u, float v, float out[2]) = 0;
    // Brings derived values up to date after a change; the base needs none.
    virtual void update() {}
    // The frame from a position looking at a target, `up` the way up.
    virtual void setFrame(const double position[3], const double target[3], const Point3& up) = 0;
    // The frame from a position and its right, up and forward axes (orthonormal).
    virtual void setFrame(const double position[3], const Point3& right, const Point3& up,
                          const Point3& forward) = 0;
    // The aperture's blades: a count (0 or less: round), their rotation (radians) and the
    // anisotropy in (-1, 1).
    virtual void setBlades(int count, float rotation, float anisotropy) = 0;
    // How far in front of the camera a world point lies, along its forward axis.
    virtual double depth(const double point[3]) const = 0;
    // The pinhole's pixel of a world point; answers 1 / depth (0 or less: not in front).
    virtual double screenPosition(const double point[3], float out[2]) const = 0;
};

}  // namespace LumoUtils
