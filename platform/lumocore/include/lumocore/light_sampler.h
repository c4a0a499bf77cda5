// Area-light samplers: a light hands the core one per shading point (from its per-thread
// pool), and the core's eval draws samples on the light through it, traces their shadow rays
// and weights the light of each through the point's BRDF.
#pragma once

#include "host/point3.h"

namespace LumoUtils {

class BRDFSampler;
class LumoContext;

// One sample on a light, as the sampler fills it for the BRDF.
struct LightSample {
    Point3 point;    // on the light
    Point3 normal;   // the light's surface there; zero when it has none
    Point3 toLight;  // from the shading point to `point`
    float far = 1e18f;
    Point3 direction;     // towards the light, unit
    Color light;          // unshadowed
    Color shadowedLight;  // through what the shadow ray passed
    int flags = 0;        // as BRDFSampler::eval takes them
    // What the core traced: the transparency of the shadow ray (1 passes everything).
    Color transparency;
};

class LightSampler {
  public:
    virtual ~LightSampler() = default;
    // The light at the context's point through the BRDF, as the mean of `samples` samples:
    // setup, then per sample sampleRay, the traced shadow ray and getSample; black when setup
    // refuses.
    virtual Color eval(const LumoContext& ctx, BRDFSampler& brdf, int samples);
    // Subdivisions the light asks for (samples = their square); 0 leaves it to the core.
    virtual int getSubdivs() = 0;
    // The sampling context for this point and BRDF, or null when the light gives nothing here.
    virtual LumoContext* setup(const LumoContext& ctx, BRDFSampler& brdf) = 0;
    // Points the sampling context's ray at a sample on the light for u (a second value from
    // the context's own stream); the sample's weight, 0 when it gives nothing.
    virtual float sampleRay(const LumoContext& ctx, LumoContext& sampleCtx, float u) = 0;
    // Fills the record for the sample of the last sampleRay; answers the sample's visibility.
    virtual float getSample(const LumoContext& ctx, LightSample& record) = 0;
    virtual float getPdf() = 0;
    // Whether the core traces the samples' shadow rays (a light without shadows says no).
    virtual bool castsShadows(const LumoContext&) { return true; }
    virtual void getEmissionPdfs(const LumoContext& ctx, float& a, float& b) = 0;
};

}  // namespace LumoUtils
