// A Lambertian BRDF that answers on both sides: the renderer's BSDF for materials that know
// only a diffuse colour.
#pragma once

#include "lumocore/bsdf.h"

namespace LumoUtils {

class LambertBSDF : public BRDFSampler, public BSDFSampler {
  public:
    LambertBSDF() = default;
    LambertBSDF(const Color& reflectance, const Vector& n) : color(reflectance), normal(n) {}

    Color getDiffuseColor(Color& lightMult) override;
    Color getLightMult(Color& lightMult) override { return getDiffuseColor(lightMult); }
    // The light times the colour times the cosine to `normal`.
    Color eval(const LumoContext& ctx, const Vector& direction, Color& light, Color& lightOrig,
               float probLight, int flags) override;
    BRDFSampler* getBRDF(BSDFSide) override { return this; }

    Color color{0.5f, 0.5f, 0.5f};
    Vector normal{0, 0, 1};
    Color transparency;
    Color getTransparency(const LumoContext&) override { return transparency; }
};

}  // namespace LumoUtils
