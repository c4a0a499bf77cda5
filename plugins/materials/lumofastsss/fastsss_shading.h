// The render side of the Fast SSS material: a shallow, a deep and a back scattering layer over a
// rough diffuse reflection. "Naive" traces rays from under the surface back out around every
// shading point; "Fast" reads two irradiance maps that the core fills in its prepass (light
// arriving at the surface, and light that crossed the object).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "diffuse_brdf_roughness.h"
#include "fastsss_params.h"
#include "lumocore/irradiance_map.h"
#include "lumocore/shading.h"
#include "pool_element.h"

namespace LumoUtils {

class LumoCore;
class FastSSSShading;

constexpr int kFastSSSSamplerId = 0xfa2456;
// Ray flags the material tests and sets.
constexpr unsigned kFastSSSNotPlainFlags = 0x41030;
constexpr unsigned kFastSSSThicknessRayFlags = 0x1000;
constexpr unsigned kFastSSSLightMapRayFlags = 0x200900;

// The rough diffuse BRDF measured against the shading normal of the context it lights, as this
// material's layers use it: whoever fills it sets the colour, roughness and light weighting.
class SurfaceDiffuseBRDF : public DiffuseBRDF_roughness {
  public:
    SurfaceDiffuseBRDF() = default;
    SurfaceDiffuseBRDF(const Color& c, float r, int lightWeights) {
        color = c;
        roughness = r;
        useLightWeights = lightWeights;
        doubleSided = 0;
    }
    Color eval(const LumoContext& ctx, const Vector& direction, Color& light, Color& lightOrig,
               float probLight, int flags) override {
        normal = ctx.shadingNormal;
        return DiffuseBRDF_roughness::eval(ctx, direction, light, lightOrig, probLight, flags);
    }
};

class FastSSSBSDF : public SurfaceDiffuseBRDF {
  public:
    // Plain mode: the rough diffuse BRDF; otherwise the layers answer in the forward trace and
    // the light loop adds nothing.
    Color eval(const LumoContext& ctx, const Vector& direction, Color& light, Color& lightOrig,
               float probLight, int flags) override;
    void traceForward(LumoContext& ctx, int doDiffuse) override;
    BRDFSampler* getBRDF(BSDFSide side) override { return side == BSDF_BACK ? nullptr : this; }

    // The light of the layers at the context's point from the irradiance maps.
    Color fastShade(LumoContext& ctx, int doDiffuse);

    FastSSSShading* material = nullptr;
    Color shallowLayerColor;
    Color deepLayerColor;
    Color backLayerColor;
    int plainMode = 1;
};

// Light that crossed the object to the context's point: the context's ray carried on to where
// it leaves the object, lit there, fading linearly to nothing at `depth`.
Color backScatterEstimate(LumoContext& ctx, float depth, const Color& color, float roughness,
                          int doDiffuse);

// Irradiance arriving at the surface (front map): direct light through a diffuse BRDF of the
// layers' colour, and the diffuse light when it is on.
class FastSSSLightMapSampler : public IrradianceSampler {
  public:
    FastSSSLightMapSampler(int diffuseOn, LumoContext& context, float r, const Color& c,
                           float rough)
        : doDiffuse(diffuseOn), ctx(context), radius(r), color(c), roughness(rough) {}
    void sample(Color& result, int pass, int flags, IrradianceSample* record) override;
    float getRadius() override { return radius; }

    int doDiffuse;
    LumoContext& ctx;
    float radius;
    Color color;
    float roughness;
};

class FastSSSBackScatterSampler : public IrradianceSampler {
  public:
    FastSSSBackScatterSampler(int diffuseOn, LumoContext& context, float r, float d, const Color& c,
                              float rough)
        : doDiffuse(diffuseOn), ctx(context), radius(r), depth(d), color(c), roughness(rough) {}
    void sample(Color& result, int pass, int flags, IrradianceSample* record) override;
    float getRadius() override { return radius; }

    int doDiffuse;
    LumoContext& ctx;
    float radius;
    float depth;
    Color color;
    float roughness;
};

// One of the material's two maps, as the core's owner of it.
class FastSSSLightMap : public IrradianceMapOwner {
  public:
    IrradianceMap* newIrradianceMap() override;
    void deleteIrradianceMap(IrradianceMap* map) override { deleteDefaultIrradianceMap(map); }

    FastSSSShading* material = nullptr;
    int ownerIndex = -1;
    int threadCount = 1;
};

// The settings record both maps are made with.
void fastSSSMapSettings(unsigned char (&record)[kIrradianceSettingsSize], int interpolationSamples,
                        int prepassRate);

// Where one "Naive" sample aims: the layer chosen by u against the deep layer's share p, the
// distance from the shading point after the bias, and the sample's weight.
struct FastSSSDiscSample {
    bool shallow;
    float radius;
    float weight;
};
FastSSSDiscSample fastSSSDiscSample(float u, float p, float shallowRadius, float deepRadius,
                                    float biasExponent);

// The sampler of the "Naive" algorithm: from the deep point under the shading point, a ray to a
// point of a disc around it; where it leaves the object near enough, that exit is lit.
class FastSSSSampler : public AdaptiveColorSampler {
  public:
    void sampleColor(Color& result, LumoContext& rc, LumoContext& secondary, float u,
                     float& weight) override;
    void multiplyResult(float f) override { accumulated = accumulated * f; }

    Color accumulated;
    Vector U, V;
    Vector deepPoint;
    std::int64_t skipped = kNoSkipId;  // the thickness ray's hit surface
    Point3 shadingPoint;
    Vector normal;  // the shading normal at the shading point
    SurfaceDiffuseBRDF brdf;
    FastSSSShading* material = nullptr;
};

// The material's renderer part: pools, the render-channel list, the two maps, and the layers'
// colours at a point.
class FastSSSShading {
  public:
    using Pool = PerThreadPool<FastSSSBSDF, 10>;

    FastSSSShading();
    ~FastSSSShading();
    FastSSSShading(const FastSSSShading&) = delete;
    FastSSSShading& operator=(const FastSSSShading&) = delete;

    void renderBegin(LumoCore* core);
    void renderEnd();
    BSDFSampler* newBSDF(LumoContext& ctx);
    void deleteBSDF(LumoContext& ctx, BSDFSampler* bsdf);
    void addRenderChannel(int index) { channels_.push_back(index); }
    const std::vector<int>& renderChannels() const { return channels_; }
    Pool* pools() const { return pools_.get(); }

    // The shallow, deep and back colours at the context's point: textured, then raised to the
    // colour multiplier (before the layers mask each other).
    void layerColors(LumoContext& ctx, Color& S, Color& D, Color& B) const;
    // The "Naive" colour at the context's point.
    Color naiveShade(LumoContext& ctx);
    // The thickness ray and the sampler's frame and deep point; answers the sample count.
    long long setUpNaiveSampler(LumoContext& ctx, FastSSSSampler& sampler);

    const FastSSSParams* params = nullptr;
    // Reads the block's prepass rate and interpolation count when a map is made.
    std::function<void(int& prepassRate, int& interpolationSamples)> mapSettings;
    FastSSSLightMap front, back;

  private:
    std::unique_ptr<Pool> pools_;
    std::vector<int> channels_;
};

}  // namespace LumoUtils
