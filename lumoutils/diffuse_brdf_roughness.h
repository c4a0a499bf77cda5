// The diffuse BRDF with a roughness exponent that the subsurface materials and the lights'
// host-side illumination share. It owns nothing and has no constructor that sets its fields:
// whoever builds one fills them all before use.
#pragma once

#include "lumocore/bsdf.h"

namespace LumoUtils {

class DiffuseBRDF_roughness : public BRDFSampler, public BSDFSampler {
  public:
    // Both give colour x multiplier and leave the multiplier black.
    Color getDiffuseColor(Color& lightMult) override;
    Color getLightMult(Color& lightMult) override { return getDiffuseColor(lightMult); }
    // powf(cos, 1 - r) x (2 - r) / 2 against `normal`, weighted against the BRDF's own
    // sampling when useLightWeights is set; takes all of the light.
    Color eval(const LumoContext& ctx, const Vector& direction, Color& light, Color& lightOrig,
               float probLight, int flags) override;
    // The diffuse light through the colour when doDiffuse is set.
    void traceForward(LumoContext& ctx, int doDiffuse) override;
    // The back side answers only when double-sided.
    BRDFSampler* getBRDF(BSDFSide side) override;

    Color color;
    int useLightWeights;
    float roughness;
    int doubleSided;
    Vector normal;
};

// The multiple-importance weight of a light sample of probability p against a BRDF lobe of
// height t: p^2 / (t^2 + p^2); 0 where both are 0 (light at grazing angle that no sample can
// reach), not 0/0.
inline float lightSampleWeight(float p, float t) {
    const float d = t * t + p * p;
    return d > 0 ? p * p / d : 0.0f;
}

}  // namespace LumoUtils
