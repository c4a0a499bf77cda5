// How the renderer shades a hit: the material's BSDF lit by every light of the scene, with a
// little ambient light from the background.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "lumocore/shading.h"
#include "lumorender/render_light.h"
#include "lumorender/render_mtl.h"

class Mtl;

namespace LumoUtils {

class MaterialShader : public SurfaceShader {
  public:
    // Hits on the renderer's own meshes: shaded with their node's material.
    void shade(LumoContext& ctx) override;
    // Shades the context's hit with `mtl` (the default grey when null).
    void shadeWithMaterial(LumoContext& ctx, Mtl* mtl);

    // Set up before the render, read only while it runs.
    void addLight(std::unique_ptr<LumoRenderLight> light) { lights_.push_back(std::move(light)); }
    void addMaterial(Mtl* mtl, LumoRenderMtl* renderMtl) { materials_[mtl] = renderMtl; }
    void setAmbient(const Color& ambient) { ambient_ = ambient; }
    const std::vector<std::unique_ptr<LumoRenderLight>>& lights() const { return lights_; }

  private:
    LumoRenderMtl* renderMtlFor(Mtl* mtl);

    std::vector<std::unique_ptr<LumoRenderLight>> lights_;
    std::unordered_map<Mtl*, LumoRenderMtl*> materials_;
    Color ambient_;
};

}  // namespace LumoUtils
