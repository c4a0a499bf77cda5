// What the renderer knows of the frame, the camera and its own settings.
#pragma once

#include <cmath>
#include <vector>

#include "host/matrix3.h"
#include "host/point3.h"

namespace LumoUtils {

class RenderChannel;
class RenderElementSet;

// Past this distance from the origin consecutive floats lie some 100,000 units apart: rays
// cannot tell surfaces there apart, and every ray would test all of them. Geometry reaching
// beyond it is not rendered.
constexpr double kMaxRenderCoordinate = 1e12;

// Both corners of a box (anything indexable by axis) lie within kMaxRenderCoordinate of the
// origin on every axis; NaN never does.
template <class Corner>
bool cornersWithinRenderRange(const Corner& lo, const Corner& hi) {
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(double(lo[a])) <= kMaxRenderCoordinate &&
              std::fabs(double(hi[a])) <= kMaxRenderCoordinate))
            return false;
    return true;
}

struct FrameData {
    bool motionBlur = false;
    // Samples of moving geometry over the shutter (its ends included) when motion blur is on.
    int geometrySamples = 2;
    int frameNumber = 0;
    double frameTime = 0;  // host ticks
    int renderThreads = 1;
    std::vector<RenderChannel*> channels;  // not owned; the index is the channel id
    RenderElementSet* elements = nullptr;  // not owned; the render elements' hooks and callbacks
    // Added to render-space points to give scene-space ones.
    double originOffset[3] = {0, 0, 0};
    // Nonzero: no file is written during this render (a preview, a region).
    int noFileWrites = 0;

    // Index of the first channel with that alias, or -1.
    int findChannel(int alias) const;
};

class ProgressLog;

// What a camera reports of its lens for the frame (film width and focal length in mm).
struct CameraLensReport {
    static constexpr unsigned kInterfaceID = 0x77BF14CA;
    float filmWidthMm = 0, focalLengthMm = 0, fNumber = 0;
};

struct CameraData {
    double shutterOpen = 0;  // host ticks
    double shutterClose = 0;
    Matrix3 worldToCamera;
    Point3 position;
    int imageWidth = 0, imageHeight = 0;
    float pixelAspect = 1;
    // Axis rows of the camera-to-world transform; its translation in double.
    Matrix3 cameraToWorld;
    double translation[3] = {0, 0, 0};
    // Written by the camera at frameBegin.
    float fov = 0;  // radians
    float focusDistance = 0, apertureDiameter = 0, bladeRotation = 0;
    CameraLensReport lensReport;

    // The lens report for its id, else null.
    void* getInterface(unsigned id) {
        return id == CameraLensReport::kInterfaceID ? &lensReport : nullptr;
    }
};

// The render's camera settings. The renderer fills the shutter from its own job before the
// camera's frameBegin, which may replace it (length in frames, centre in ticks after the frame
// time); the motion-blur switch and the geometry-sample count are the FrameData's.
struct SequenceSettings {
    bool depthOfField = false;
    float shutterLength = 0;
    float videoFactor = 0;  // 1 for a video camera, whose shutter ends at the frame time
    double shutterCentre = 0;
    bool bladed = false;
    int blades = 0;
    float anisotropy = 0, centerBias = 0;
    int subdivs[3] = {0, 0, 0};
    ProgressLog* errorLog = nullptr;
};

struct RenderSettings {
    float secondaryRayOffset = 1e-4f;  // scene units a secondary ray starts off its surface
    int surfacePassLimit = 16;         // surfaces one ray may pass through
    int maxRayDepth = 8;
    int adaptiveMinSamples = 4;
    int adaptiveMaxSamples = 16;
    float adaptiveThreshold = 0.01f;  // stop when the estimate's standard error is below it
    Color background;                 // environment colour when none is set
    // Indirect light: hemisphere rays per shading point and diffuse bounces; 0 samples means
    // the background colour stands for it.
    int giSamples = 0;
    int giBounces = 1;
    bool lightWeights = false;  // multiple importance sampling of direct light
    // Switches materials set or read for the render. The core keeps them and reads neither:
    // a material that shades from irradiance maps sets the first to 1, and the second asks
    // every material for plain diffuse shading.
    int irradianceShading = 0;
    int plainShading = 0;
    // Lights skip a shading point where their light through the BRDF, times this scale, is
    // below their cut-off.
    float lightCutoffScale = 1;
    // On GI rays (ray flag 0x10) a light's specular part is kept only with the first switch on
    // and the second off.
    bool giLightSpecular = false;
    bool giDiffuseOnly = false;
    // Emission rays (photons) draw a time within the shutter from their sample stream; else
    // they leave at its opening (0).
    bool emissionFifthSample = false;
    // The BRDF evaluation flag 8 on the samples of light samplers that offer it.
    bool lightSamplerFlag8 = false;
    // Area lights are sampled through their light samplers (newLightSampler) by the core
    // instead of their own direct-light routine.
    bool useLightSamplers = false;
    // Lights trace shadow rays (off: every light reaches every point it faces).
    bool shadows = true;
    // Samples a light sampler takes when its light asks for no subdivisions of its own.
    int lightSamplerSamples = 64;
};

}  // namespace LumoUtils
