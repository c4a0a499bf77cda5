// Camera rays. A generator turns an image position into a render-space ray; the pinhole one is
// built from a host camera transform and a field of view, and camera plug-ins replace it.
#pragma once

#include "host/matrix3.h"
#include "lumocore/ray.h"

namespace LumoUtils {

struct CameraSample {
    float imageX = 0, imageY = 0;  // pixels, from the top-left corner of the image
    float lensU = 0.5f, lensV = 0.5f;
    float time = 0;  // fraction of the shutter interval
};

class CameraRayGenerator {
  public:
    virtual ~CameraRayGenerator() = default;
    // Fills origin, direction and time; false when no ray leaves the camera for that sample.
    virtual bool generateRay(const CameraSample& sample, RayRecord& ray) const = 0;
};

// Host cameras look down their local -Z with +Y up (rows of the transform are its axes).
class PinholeCamera : public CameraRayGenerator {
  public:
    PinholeCamera(const Matrix3& cameraToWorld, float horizontalFov, int width, int height);
    bool generateRay(const CameraSample& sample, RayRecord& ray) const override;

  private:
    Matrix3 cameraToWorld_;
    int width_, height_;
    float scale_;  // tan(fov / 2) over half the image width in pixels
};

}  // namespace LumoUtils
