// The renderer core's camera interface: every primary ray of a frame comes through a
// LumoCamera, the core's own pinhole for host cameras or a camera plug-in's sampler, which the
// renderer finds through the camera object's interface kLumoCameraInterfaceID.
#pragma once

#include "host/matrix3.h"
#include "host/point3.h"
#include "lumocore/ray.h"

namespace LumoUtils {

class LumoCore;
class LumoContext;

constexpr unsigned long kLumoCameraInterfaceID = 0x2072003;

// Camera rays asked for together, one array per component, as the render loop lays them out.
constexpr int kCameraBundleSize = 64;

struct CameraRayBundle {
    int count = 0;
    float time[kCameraBundleSize];  // fraction of the shutter interval, set by the caller
    double origin[3][kCameraBundleSize];
    float dir[3][kCameraBundleSize];
    // d origin / dx, d origin / dy, d direction / dx, d direction / dy, per pixel
    float derivatives[12][kCameraBundleSize];
    double nearT[kCameraBundleSize], farT[kCameraBundleSize];
    float colour[3][kCameraBundleSize];
};

// A bundle entry whose ray failed has this range, and a black colour.
constexpr double kFailedCameraRay = -1e18;
// The far end of an unclipped camera ray.
constexpr double kUnclippedFar = 1e18;

class LumoCamera {
  public:
    virtual ~LumoCamera() = default;
    // A ray through pixel position (x, y) (pixels from the image's top-left corner) at a time
    // in [0, 1] of the shutter, through the aperture sample (u, v) in [0, 1)². near, far,
    // derivatives (12 floats, as in a bundle) and colour (to be scaled, e.g. by vignetting)
    // are optional. Non-zero on success. Called from every render thread at once.
    virtual int getScreenRay(double x, double y, double time, float apertureU, float apertureV,
                             RayRecord& out, double* nearT, double* farT, float derivatives[12],
                             float colour[3]) = 0;
    // bundle.count rays (at most kCameraBundleSize), entry i through (x[i], y[i]) and the
    // aperture sample (u[i], v[i]) at bundle.time[i]; non-zero when every ray succeeded.
    virtual int getScreenRayBundle(CameraRayBundle& bundle, const double x[], const double y[],
                                   const float u[], const float v[]) = 0;
    // Non-zero: the render loop asks for rays in bundles.
    virtual int wantsRayBundles() { return 0; }
    // The pixel position of the context's shading point seen through one aperture sample;
    // 0 when not supported.
    virtual int worldToScreenDOF(const LumoContext&, float[2], float*) { return 0; }
    virtual float* worldToScreen(float out[2], const double point[3]) {
        out[0] = float(point[0]);
        out[1] = float(point[1]);
        return out;
    }
    // Bracket a render and each frame; the core's own do nothing. frameBegin comes before any
    // geometry reads the shutter, so a camera may set it (see SequenceSettings).
    virtual void renderBegin(LumoCore*) {}
    virtual void renderEnd(LumoCore*) {}
    virtual void frameBegin(LumoCore*) {}
    virtual void frameEnd(LumoCore*) {}
    // Scales the averaged beauty of every pixel (not its alpha, not the render channels).
    virtual Color getExposureMultiplier() { return Color(1, 1, 1); }
};

// Fills the bundle entry by entry through the camera's getScreenRay (colour starting white,
// range [0, kUnclippedFar)); a failed entry gets the range kFailedCameraRay and black.
// Non-zero when every ray succeeded.
int screenRaysIntoBundle(LumoCamera& camera, CameraRayBundle& bundle, const double x[],
                         const double y[], const float u[], const float v[]);

// The core's camera for host cameras: a pinhole at the transform's origin looking down its
// local -Z with +Y up (rows of the transform are its axes), with no aperture and no shutter
// of its own. Its derivatives are the differences to the rays one pixel right and one down.
class CorePinholeCamera : public LumoCamera {
  public:
    CorePinholeCamera(const Matrix3& cameraToWorld, float horizontalFov, int width, int height);
    int getScreenRay(double x, double y, double time, float apertureU, float apertureV,
                     RayRecord& out, double* nearT, double* farT, float derivatives[12],
                     float colour[3]) override;
    int getScreenRayBundle(CameraRayBundle& bundle, const double x[], const double y[],
                           const float u[], const float v[]) override;

  private:
    bool ray(float x, float y, float time, RayRecord& out) const;

    Matrix3 cameraToWorld_;
    int width_, height_;
    float scale_;  // tan(fov / 2) over half the image width in pixels
};

}  // namespace LumoUtils
