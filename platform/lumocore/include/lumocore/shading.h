// The pluggable halves of shading: the renderer-side layer fills in how a hit is shaded and
// what the environment is; the core only traces. The adaptive sampler drives per-point
// integrators such as occlusion.
#pragma once

#include "host/point3.h"

namespace LumoUtils {

class LumoContext;

// A direction over the hemisphere of unit normal n, cosine-weighted, from two sample values in
// [0, 1).
Point3 cosineHemisphereDirection(const Point3& n, float u, float v);

class SurfaceShader {
  public:
    virtual ~SurfaceShader() = default;
    // Shades the hit the context holds: leaves the colour in resultColor and the transparency
    // in resultTransparency.
    virtual void shade(LumoContext& ctx) = 0;
    // Texture coordinates of a mapping channel at the context's hit.
    virtual Point3 uvw(LumoContext& ctx, int channel);
    // What the hit lets through for a transparency query (ray flag kRayTransparency); black,
    // opaque, unless the shader knows better.
    virtual Color transparency(LumoContext&) { return {}; }
};

// Grey lit by a light at the eye: brightest where the surface faces the ray.
class HeadlightShader : public SurfaceShader {
  public:
    explicit HeadlightShader(Color albedo = Color(0.8f, 0.8f, 0.8f)) : albedo_(albedo) {}
    void shade(LumoContext& ctx) override;

  private:
    Color albedo_;
};

class EnvironmentShader {
  public:
    virtual ~EnvironmentShader() = default;
    // The colour seen along the context's ray direction when it leaves the scene.
    virtual Color lookup(LumoContext& ctx) = 0;
};

// Applied to a child context before it is used (a light telling its shadow rays which light
// they belong to).
class ChildContextSetup {
  public:
    virtual ~ChildContextSetup() = default;
    virtual void apply(LumoContext& child) = 0;
};

class AdaptiveColorSampler {
  public:
    virtual ~AdaptiveColorSampler() = default;
    // One sample for sample value u: its colour and its weight (0 drops the sample).
    virtual void sampleColor(Color& result, LumoContext& rc, LumoContext& secondary, float u,
                             float& weight) = 0;
    // Scales what the sampler summed by f, once all samples are taken.
    virtual void multiplyResult(float f) = 0;
};

}  // namespace LumoUtils
