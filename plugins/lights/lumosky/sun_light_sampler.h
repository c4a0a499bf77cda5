// The sun's pooled shadow sampler: the renderer's light sampler for one shading point, drawing
// directions in the disc's cone. What it keeps between the renderer's set-up of the sampler
// and its samples: the biased origin, the sun frame and the evaluation flags.
#pragma once

#include "host/point3.h"
#include "lumocore/light_sampler.h"

namespace LumoUtils {

struct SunSkyContext;
class SunSkySetupContextProc;

class SunLightSampler : public LightSampler {
  public:
    int getSubdivs() override;
    // The shadow context of the point, or none when the cone lies below the surface or the
    // BRDF takes (almost) nothing of the sun's light.
    LumoContext* setup(const LumoContext& ctx, BRDFSampler& brdf) override;
    float sampleRay(const LumoContext& ctx, LumoContext& sampleCtx, float u) override;
    float getSample(const LumoContext& ctx, LightSample& record) override;
    float getPdf() override { return 1e18f; }
    bool castsShadows(const LumoContext& ctx) override;
    // Per ray: 1 for its direction, 1/area when it starts over the emission disc (1e18 off it).
    void getEmissionPdfs(const LumoContext& ray, float& a, float& b) override;

    const SunSkyContext* context = nullptr;
    SunSkySetupContextProc* setupProc = nullptr;  // applied to each child; null here
    Point3 axisU, axisV, direction;
    Point3 origin;      // the shading point, moved by the shadow bias
    Color shadowColor;  // always black: the sun gives no shadow colour
    Point3 normal;      // what sample directions are tested against
    int flags = 0;      // BRDF evaluation flags of the samples
    Point3 sampled;     // the direction of the last sampleRay
};

}  // namespace LumoUtils
