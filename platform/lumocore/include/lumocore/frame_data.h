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

struct CameraData {
    double shutterOpen = 0;  // host ticks
    double shutterClose = 0;
    Matrix3 worldToCamera;
    Matrix3 cameraToWorld;  // the inverse of worldToCamera
    Point3 position;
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
};

}  // namespace LumoUtils
