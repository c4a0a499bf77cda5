// A white diffuse BRDF: what a light weights its own light with when the host's scanline
// renderer asks it to illuminate a point (the light, times the cosine to the shading normal).
#pragma once

#include <lumocore/bsdf.h>

namespace LumoUtils {

class WhiteBRDF : public BRDFSampler, public BSDFSampler {
  public:
    Color getDiffuseColor(Color& light) override {
        Color c = light;
        light = Color();
        return c;
    }
    Color getLightMult(Color& light) override { return getDiffuseColor(light); }
    Color eval(const LumoContext& ctx, const Vector& direction, Color& light, Color& lightOrig,
               float probLight, int flags) override;
    void multiplyLight(float) override {}
    void lightFinished(int) override {}
    int getFlag() override { return 1; }
    void traceForward(LumoContext& ctx, int doDiffuse) override;
    int getTraceSampleCount(const LumoContext&) override { return 0; }
    Color getTransparency(const LumoContext&) override { return {}; }
    Color getSelfIllumination(const LumoContext&) override { return {}; }
    LumoContext* getNewContext(const LumoContext&, int&, int) override { return nullptr; }
    RenderChannelsInfo* getRenderChannelsInfo() override { return nullptr; }
    int getNumSubBRDFs() override { return 0; }
    BRDFSampler* getSubBRDF(int, Color&) override { return nullptr; }

    BRDFSampler* getBRDF(BSDFSide) override { return this; }
};

}  // namespace LumoUtils
