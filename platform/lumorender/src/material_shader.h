// How the renderer shades a hit: the light loop over the material's BSDF, then its forward
// trace (traced sub-rays, the diffuse light, self-illumination); the pixel is their sum.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "lumocore/core.h"
#include "lumocore/shading.h"
#include "lumorender/render_light.h"
#include "lumorender/render_mtl.h"
#include "render_lights.h"

class Mtl;

namespace LumoUtils {

class MaterialShader : public SurfaceShader, public DirectLightSource {
  public:
    // Hits on the renderer's own meshes: shaded with their node's material.
    void shade(LumoContext& ctx) override;
    // Shades the context's hit with `mtl` (the default grey when null).
    void shadeWithMaterial(LumoContext& ctx, Mtl* mtl);
    // A transparency query: what the hit's material lets through; null BRDFs pass everything,
    // materials that shade themselves are opaque.
    Color transparency(LumoContext& ctx) override;
    // The light loop: each light that reaches the hit's node, its light through the BRDF
    // (with the render's light samplers for area lights when asked), then multiplyLight and
    // lightFinished with the light's index. The context's current light is the light at hand.
    Color directLight(LumoContext& ctx, BRDFSampler& brdf) override;
    bool castsShadow(const LumoRenderLight* light, const HitRecord& hit) override {
        return !lights_ || lights_->castsShadow(light, hit);
    }

    // Set up before the render, read only while it runs.
    void setLights(const RenderLights* lights) { lights_ = lights; }
    void addMaterial(Mtl* mtl, LumoRenderMtl* renderMtl) { materials_[mtl] = renderMtl; }

  private:
    LumoRenderMtl* renderMtlFor(Mtl* mtl);
    Color lightThrough(LumoContext& ctx, LumoRenderLight& light, BRDFSampler& brdf);

    const RenderLights* lights_ = nullptr;
    std::unordered_map<Mtl*, LumoRenderMtl*> materials_;
};

}  // namespace LumoUtils
