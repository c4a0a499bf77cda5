// The pooled layered BSDF of the Fast SSS 2 material (Phong specular over diffuse over
// subsurface scattering, wrapped in a bump sampler) and the shading side that hands one out
// per shading point from the calling render thread's pool.
#pragma once

#include <memory>
#include <vector>

#include "lumocore/layered_bsdf.h"
#include "pool_element.h"
#include "sss_bsdf.h"
#include "sss_layers.h"

namespace LumoUtils {

class FastSSS2ComplexBSDF : public LayeredBSDF {
  public:
    FastSSS2ComplexBSDF() { bump.wrapped = this; }
    // The layers' forward trace, then the subsurface layer's direct light taken out of the
    // lighting channel (alias 107): it is reported in the subsurface channel instead.
    void traceForward(LumoContext& ctx, int doDiffuse) override;
    BRDFSampler* getBRDF(BSDFSide side) override {
        return side == BSDF_BACK ? nullptr : LayeredBSDF::getBRDF(side);
    }

    MyDiffuseBRDF diffuse;
    PhongBSDF specular;
    BumpBRDFSampler bump;
    FastSSS2BSDF subsurface;
};

// The textured values of the material at a shading point (the blends of parameters and
// texture slots).
struct FastSSS2Inputs {
    Color overall{1, 1, 1};
    Color subSurface{0.5f, 0.5f, 0.5f};
    Color scatterColor{0.5f, 0.5f, 0.5f};
    float scatterRadius = 1;
    Color diffuseColor{0.5f, 0.5f, 0.5f};
    float diffuseAmount = 0;
    Color specularColor{1, 1, 1};
    float glossiness = 0.6f;
    float specularAmount = 1;
};

// What the material answers at a point: the textured values, and the bump perturbation in
// world space with its multiplier (false without a bump texture).
class FastSSS2Surface {
  public:
    virtual ~FastSSS2Surface() = default;
    virtual void evaluate(LumoContext& ctx, FastSSS2Inputs& out) = 0;
    virtual bool bumpPerturbation(LumoContext& ctx, Point3& world, float& multiplier) = 0;
};

// The raw values newBSDF reads besides the textured ones.
struct FastSSS2ShadingSettings {
    int specularSubdivs = 8;
    int traceReflections = 0;
    int reflectionDepth = 5;
    float cutoffThreshold = 0.01f;
    int singleScatterRaw = 1;  // 3: raytraced (refractive), which hands the BSDF the volume
    int prepassRate = -1;
    float lengthFactor = 2.54f;  // centimetres per scene unit over scale
};

class FastSSS2Shading {
  public:
    using Pool = PerThreadPool<FastSSS2ComplexBSDF, 10>;

    // Render begin and end: the pool array is rebuilt for the render's threads, and freed.
    void makePools(int threads);
    void freePools();
    bool hasPools() const { return pools_ != nullptr; }
    Pool* pools() const { return pools_.get(); }

    BSDFSampler* newBSDF(LumoContext& ctx, bool anySide);
    void deleteBSDF(LumoContext& ctx, BSDFSampler* bsdf);
    void addRenderChannel(int index) { channels_.push_back(index); }
    void clearRenderChannels() { channels_.clear(); }

    FastSSS2Params* params = nullptr;
    FastSSS2ShadingSettings settings;
    FastSSS2Volume* volume = nullptr;
    FastSSS2Surface* surface = nullptr;

  private:
    std::unique_ptr<Pool> pools_;
    std::vector<int> channels_;
};

}  // namespace LumoUtils
