// The renderer material of host materials that have no renderer interface of their own. The
// standard material becomes a Lambert BSDF of its diffuse colour, or of its diffuse map
// evaluated at the shading point, on a normal its bump map perturbs. Any other material shades
// itself (Mtl::Shade with the renderer's context) and hands out no BSDF.
#pragma once

#include <vector>

#include "lumorender/lambert_bsdf.h"
#include "lumorender/render_mtl.h"

class Texmap;

namespace LumoUtils {

class HostMaterial : public LumoRenderMtl {
  public:
    explicit HostMaterial(Mtl* mtl) : mtl_(mtl) {}

    // Caches the colour and map at t and makes one BSDF stack per render thread.
    void renderBegin(TimeValue t, LumoCore* core) override;
    void renderEnd(LumoCore* core) override;
    BSDFSampler* newBSDF(LumoContext& ctx, bool anySide) override;
    void deleteBSDF(LumoContext& ctx, BSDFSampler* bsdf) override;

    Mtl* mtl() const { return mtl_; }
    // True for materials the renderer shades by calling their own Shade.
    bool shadesItself() const { return !standard_; }
    // Shades the context's hit with the material's own Shade: its output colour and
    // transparency become the context's result.
    void shadeSelf(LumoContext& ctx);

  private:
    // BSDFs of one render thread, handed out and back newest first (shading nests with the
    // ray depth, never deeper than the stack).
    struct ThreadStack {
        std::vector<LambertBSDF> items;
        int used = 0;
    };

    Mtl* mtl_;
    Color diffuse_;
    Texmap* map_ = nullptr;
    Texmap* bump_ = nullptr;
    float bumpAmount_ = 1;
    bool standard_ = false;
    std::vector<ThreadStack> stacks_;
};

// The built-in renderer material of `mtl`, made on first use; forgetHostMaterials drops them
// all (the renderer calls it when a render ends, before the scene's materials may go).
LumoRenderMtl* hostMaterialFor(Mtl* mtl);
void forgetHostMaterials();

}  // namespace LumoUtils
