// The subsurface layer of the Fast SSS 2 BSDF: a dipole diffusion model fed by the light map's
// point tree, single scattering along the refracted view ray (per light in the simple mode,
// traced in the raytraced modes), and the volume that scatters along rays inside the object
// in the refractive mode. Rays that must not see subsurface light get a plain diffuse BRDF.
#pragma once

#include "diffuse_brdf_roughness.h"
#include "illumination_map.h"
#include "lumocore/channels.h"
#include "lumocore/renderer_channels.h"
#include "lumocore/shading.h"
#include "lumocore/volume.h"
#include "sss_params.h"

namespace LumoUtils {

constexpr int kSSSChannelAlias = kSubsurfaceChannelAlias;
constexpr int kSingleScatterSamplerId = 0xfa6542;
constexpr int kMaxRefractiveDepth = 150;

// Everything the dipole and the single scattering need at one point, per channel.
struct SSSCoefficients {
    DipoleCoefficients dipole;
    Color absorption;
    Color reducedScattering;
    Color reducedExtinction;
    Color diffusionConstant;
    Color halfScattering;
    Color multipleScatterColor;  // Rd(alpha'), the dipole's total diffuse reflectance
    Color extinction;            // sigma_t
    Color singleScatterAlbedo;   // alpha
};

// From the target reflectance and the mean free path (scene units) per channel.
void computeCoefficients(const FastSSS2Params& p, const Color& rd, const Color& meanFreePath,
                         SSSCoefficients& out);

// What the volume reads of the material at a point: reflectance and mean free path there.
class SSSCoefficientSource {
  public:
    virtual ~SSSCoefficientSource() = default;
    virtual void coefficientsAt(LumoContext& ctx, Color& rd, Color& meanFreePath) = 0;
};

class PhaseFunctionBRDF : public BRDFSampler, public BSDFSampler {
  public:
    Color getDiffuseColor(Color& m) override;
    Color getLightMult(Color& m) override { return getDiffuseColor(m); }
    Color eval(const LumoContext& ctx, const Vector& L, Color& light, Color& lightOrig, float p,
               int flags) override;
    void traceForward(LumoContext& ctx, int doDiffuse) override;
    Color getTransparency(const LumoContext&) override { return Color(0.5f, 0.5f, 0.5f); }
    BRDFSampler* getBRDF(BSDFSide) override { return this; }

    Color color;
    const FastSSS2Params* params = nullptr;
};

// Samples points along a ray inside the object, lit through the phase function.
class SSSSingleScatterSampler : public AdaptiveColorSampler {
  public:
    void sampleColor(Color& result, LumoContext& rc, LumoContext& secondary, float u,
                     float& weight) override;
    void multiplyResult(float) override {}

    const SSSCoefficients* coefficients = nullptr;
    PhaseFunctionBRDF phase;
    float maxDistance = 0;
    LumoContext* ray = nullptr;  // the context moved along the ray
};

class FastSSS2BSDF : public DiffuseBRDF_roughness {
  public:
    void init(LumoContext& ctx, const FastSSS2Params* snapshot, const Color& subSurface,
              const Color& scatterTimesRadius, float lengthFactor, int prepassRate,
              LumoVolume* vol);
    Color lookupLightMap(LumoContext& ctx);
    Color singleScatter(LumoContext& ctx, int doDiffuse, Color& diffusePart);

    Color eval(const LumoContext& ctx, const Vector& L, Color& light, Color& lightOrig, float p,
               int flags) override;
    void multiplyLight(float x) override { lightSum = lightSum * x; }
    void lightFinished(int) override {
        directTotal += lightSum;
        lightSum = Color();
    }
    void traceForward(LumoContext& ctx, int doDiffuse) override;
    Color getTransparency(const LumoContext& ctx) override;
    Color getSelfIllumination(const LumoContext& ctx) override;
    BRDFSampler* getBRDF(BSDFSide side) override { return side == BSDF_BACK ? nullptr : this; }
    LumoVolume* getVolume(const LumoContext&) override { return volume; }

    const SSSLightMap* activeMap() const;

    const FastSSS2Params* params = nullptr;
    Color diffuseReflectance{0.5f, 0.5f, 0.5f};
    SSSCoefficients k;
    int plainMode = 1;
    int hitInside = 0;
    int reportAsSelfIllumination = 0;
    LumoVolume* volume = nullptr;
    Color blurRatio{1, 1, 1};
    Color lightSum;
    Color directTotal;
};

// The medium of the refractive mode: attenuates and scatters along every segment inside.
class FastSSS2Volume : public LumoVolume {
  public:
    void shadeSegment(LumoContext& segment) override;
    float getIOR(const LumoContext&) override { return params ? params->IOR : 1; }
    float transmittanceBound(const LumoContext& ctx) override;

    const FastSSS2Params* params = nullptr;
    SSSCoefficientSource* material = nullptr;
};

// Transmittance through an object of index ior over a path of length s seen at cosine h:
// h * exp(-sigma_t * s * r), r the refracted path's stretch; 0 where the index is below 1
// and the stretch has no real value.
Color pathTransmittance(const Color& extinction, float h, float s, float ior);
// The single scattering's sample count for n subdivisions, n squared: held to the range of an
// int, which a million subdivisions (the block's maximum) would pass.
int singleScatterSamples(int subdivs);

}  // namespace LumoUtils
