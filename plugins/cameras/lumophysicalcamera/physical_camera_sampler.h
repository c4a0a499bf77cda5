// The physical camera as the renderer sees it: at each frame it samples the camera's settings
// over the shutter, publishes field of view, focus and aperture, loads the measured lens, and
// then turns pixel positions, ray times and aperture samples into world rays from every render
// thread at once. The camera's owner supplies the settings (the parameter source below).
#pragma once

#include "lumocore/camera.h"
#include "lumocore/frame_data.h"
#include "measured_distortion.h"
#include "physical_camera_params.h"

namespace LumoUtils {

class PhysicalCameraSampler : public LumoCamera {
  public:
    PhysicalCameraSampler() : timeSamples(100) {}

    int getScreenRay(double x, double y, double time, float apertureU, float apertureV,
                     RayRecord& out, double* nearT, double* farT, float derivatives[12],
                     float colour[3]) override;
    int getScreenRayBundle(CameraRayBundle& bundle, const double x[], const double y[],
                           const float u[], const float v[]) override;
    int wantsRayBundles() override { return 1; }
    int worldToScreenDOF(const LumoContext& ctx, float out[2], float* weight) override;
    float* worldToScreen(float out[2], const double point[3]) override;
    void frameBegin(LumoCore* core) override;
    Color getExposureMultiplier() override;

    virtual void setupFrame(LumoCore* renderer, SequenceSettings& settings, CameraData& frame);

    // The parameter source. t is a time in host ticks.
    virtual void fillCameraParams(double t, PhysicalCameraParams& out, LumoCore* renderer,
                                  float focalOverride) = 0;
    virtual int getCameraType() = 0;  // 0 still, 1 movie, 2 video
    virtual int getClipMode() = 0;
    virtual float getClipNear(double t) = 0;
    virtual float getClipFar(double t) = 0;
    virtual float getTicksPerFrame() = 0;
    virtual float getMetersPerUnit() = 0;
    virtual float getSecondsPerTick() { return 1.0f / 4800; }
    // Names the camera in the log.
    virtual const char* cameraName() { return "camera"; }

    // Fills p at t and, when it asks for a field of view, fits the focal length to it.
    void fillParamsFitFov(double t, PhysicalCameraParams& p, LumoCore* renderer);
    // The horizontal field of view of p; with refill, p is filled and fitted at t first.
    float computeFov(double t, PhysicalCameraParams& p, LumoCore* renderer, int refill);
    // The settings at a time in [0, 1] of the shutter, blended between the frame's samples.
    void interpolateParams(double time, PhysicalCameraParams& out) const;
    // The pixel position of a world point (valid 0 and (-1, -1) behind the camera).
    float* projectToScreen(float out[2], const double point[3], unsigned char* valid) const;
    // The world ray of a pixel position; near and far (both or neither) receive the clip range.
    RayRecord screenRayWorld(double x, double y, float u, float v, double time, int* valid,
                             float* colour, double* nearT, double* farT) const;

    Table<PhysicalCameraParams> timeSamples;
    int cameraType = 0;
    int clipMode = 0;
    float clipNear = 0, clipFar = 0;
    LumoCore* renderer = nullptr;
    MeasuredCameraDistortion lensDistortion;
    int lensModelActive = 0;

  private:
    // The frame's image and camera frame, copied at set-up for the render threads.
    struct Frame {
        int width = 1, height = 1;
        float aspect = 1;
        Point3 axis[3];  // camera-to-world rows: x, y, z
        double translation[3] = {0, 0, 0};
        Matrix3 worldToCamera;
    };
    // One film point and its four neighbours a hundredth of a pixel away, one blend and one
    // aperture point for all five.
    int screenRayWithDerivatives(double x, double y, double time, float u, float v, RayRecord& out,
                                 double* nearT, double* farT, float derivatives[12],
                                 float* colour) const;
    bool filmPoint(const PhysicalCameraParams& p, double& x, double& y) const;
    // The settings at a ray's time: the frame's one record, or a blend made in scratch.
    const PhysicalCameraParams& paramsAt(double time, PhysicalCameraParams& scratch) const;
    void toWorld(const CameraSpaceRay& r, RayRecord& out) const;
    // Distances along the ray between the clipping planes, when clipping is on and both asked.
    void clipRange(const CameraSpaceRay& r, double* nearT, double* farT) const;

    Frame frame_;
};

}  // namespace LumoUtils
