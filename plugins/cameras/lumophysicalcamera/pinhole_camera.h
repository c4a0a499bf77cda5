// A simpler camera with the physical camera's ray conventions: a lens of some radius (sampled
// as the physical camera samples its aperture) in front of a pinhole's film, focused on a plane
// across its forward axis. The physical camera keeps one for its own projections.
#pragma once

#include "lumocore/utility_camera.h"
#include "physical_camera_params.h"

namespace LumoUtils {

class PinholeCamera : public Camera {
  public:
    PinholeCamera();

    int getScreenRay(double x, double y, float u, float v, RayRecord& out,
                     float derivatives[6]) override;
    int getScreenRayBundle(CameraRayBundle& bundle, const double x[], const double y[],
                           const float u[], const float v[]) override;
    int worldToScreenDOF(const double point[3], float u, float v, float out[2]) override;
    void setFrame(const double position[3], const double target[3], const Point3& up) override;
    void setFrame(const double position[3], const Point3& right, const Point3& up,
                  const Point3& forward) override;
    void setBlades(int count, float rotation, float anisotropy) override;
    double depth(const double point[3]) const override;
    double screenPosition(const double point[3], float out[2]) const override;

    // The horizontal field of view (radians) over an image of the size given, square pixels.
    void setFov(float radians);
    void setImageSize(int width, int height);
    // The lens: its radius (0: a pinhole), the distance of the plane in focus and how samples
    // gather towards the lens centre (radius sqrt(u^e)).
    void setLens(float apertureRadius, float focusDistance, double biasExponent = 1);

    float fov() const { return fov_; }
    Point3 right() const { return axis_[0]; }
    Point3 up() const { return axis_[1]; }
    Point3 forward() const { return axis_[2]; }

  private:
    // Film point of a pixel at unit distance: offsets along right and up.
    void film(double x, double y, double& a, double& b) const;
    // The world point of a camera-frame offset from the position.
    void place(double r, double u, double f, double out[3]) const;
    void lensPoint(float u, float v, float& lx, float& ly) const;
    void rescale();

    double position_[3] = {0, 0, 0};
    Point3 axis_[3];  // right, up, forward
    float fov_;
    float scaleX_ = 0, scaleY_ = 0;  // film offset per pixel at unit distance
    int width_ = 320, height_ = 400;
    float focusDistance_ = 1;
    ApertureShape aperture_;
};

}  // namespace LumoUtils
