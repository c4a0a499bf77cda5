// The sun at render time, one per sun node: at each update its parameters go into a record
// and its own set-up of the model, with one sampler pool per render thread; during the render
// it answers the renderer's light operations (direct sunlight, shadow samplers, photons) and
// the host's scanline illumination.
#pragma once

#include <atomic>

#include <light_desc_base.h>

#include "sun_sampling.h"
#include "sun_sky.h"

namespace LumoUtils {

class LumoSun;

class LumoSunObjLightDesc : public LumoLightDescBase, public SunSkySetupContextProc {
  public:
    LumoSunObjLightDesc(INode* node, LumoSun* owner);
    ~LumoSunObjLightDesc() override;

    int Update(TimeValue t, const RendContext& rc, RenderGlobalContext* rgc, BOOL shadows,
               BOOL shadowGeomChanged) override;
    BOOL Illuminate(ShadeContext& sc, Point3& normal, Color& color, Point3& dir, float& dot_nl,
                    float& diffuseCoef) override;
    Color computeDirectLight(const LumoContext& ctx, BRDFSampler& brdf) override;
    void emitPhoton(LumoContext& ctx, float scale) override;
    void getEmissionPdfs(const LumoContext& ctx, float& a, float& b) override;
    void getEmissionPdfAt(const LumoContext& ctx, const Point3& point, float& pdf) override;
    LightSampler* newLightSampler(const LumoContext& ctx) override;
    void deleteLightSampler(const LumoContext& ctx, LightSampler* sampler) override;
    int getLightFlags() override { return kLightFlagInfinite; }

    // Each child context of the sun's shadow rays traces for this light.
    void apply(LumoContext& child) override;

    const SunSkyContext* model() const { return context_; }
    const SunSkyParams& params() const { return params_; }

    LumoSun* owner;
    int enabled = 0;
    int atmosphericShadows = 0;

  private:
    // Whether the render's shadows are on for the context's point.
    static int shadowsFor(const LumoContext& ctx);

    SunSkyParams params_;
    SunSkyContext* context_ = nullptr;
    std::atomic<bool> loggedPoolFailure_{false};
};

}  // namespace LumoUtils
