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
    // The light loop: each light's samples through the BRDF, then multiplyLight and
    // lightFinished with the light's index.
    Color directLight(LumoContext& ctx, BRDFSampler& brdf) override;

    // Set up before the render, read only while it runs.
    void addLight(std::unique_ptr<LumoRenderLight> light) { lights_.push_back(std::move(light)); }
    void addMaterial(Mtl* mtl, LumoRenderMtl* renderMtl) { materials_[mtl] = renderMtl; }
    const std::vector<std::unique_ptr<LumoRenderLight>>& lights() const { return lights_; }

  private:
    LumoRenderMtl* renderMtlFor(Mtl* mtl);

    std::vector<std::unique_ptr<LumoRenderLight>> lights_;
    std::unordered_map<Mtl*, LumoRenderMtl*> materials_;
};

}  // namespace LumoUtils
