// A BSDF of stacked layers, top first. Each layer sees the light that the layers above let
// through: the light colours and multipliers handed down are attenuated by each layer as it
// answers, and forward-traced results are weighted by the transparencies above.
#pragma once

#include "lumocore/bsdf.h"

namespace LumoUtils {

class LayeredBSDF : public BRDFSampler, public BSDFSampler {
  public:
    static constexpr int kMaxLayers = 8;
    static constexpr int kMaxChannels = 16;

    // Starts a set-up for the context's shading point with n layers (at most kMaxLayers).
    void setNumBSDFs(const LumoContext& ctx, int n, int flags);
    // The render channels the material was given; the forward result is added to them.
    void setRenderChannels(const int* channels, int count);
    // What the surface as a whole lets through, outside transparency queries.
    void setTransparency(const Color& t) { transparency_ = t; }
    void setBSDF(int index, BSDFSampler* layer, const Color& color, int flags);

    int numLayers() const { return count_; }
    BRDFSampler* currentLayer(int i) const { return i >= 0 && i < count_ ? current_[i] : nullptr; }

    Color getDiffuseColor(Color& lightMult) override;
    Vector getDiffuseNormal(const LumoContext& ctx) override;
    Color getLightMult(Color& lightMult) override;
    Color eval(const LumoContext& ctx, const Vector& direction, Color& light, Color& lightOrig,
               float probLight, int flags) override;
    void multiplyLight(float f) override;
    void lightFinished(int i) override;
    void traceForward(LumoContext& ctx, int doDiffuse) override;
    // A transparency query passes through every layer; otherwise the surface's own value.
    Color getTransparency(const LumoContext& ctx) override;
    int getNumSubBRDFs() override { return count_; }
    BRDFSampler* getSubBRDF(int i, Color& weight) override;
    Color getSelfIllumination(const LumoContext& ctx) override;

    // Picks each layer's BRDF of that side; null when no layer answers there.
    BRDFSampler* getBRDF(BSDFSide side) override;
    // The volume of the lowest layer that has one.
    LumoVolume* getVolume(const LumoContext& ctx) override;

  private:
    int count_ = 0;
    BSDFSampler* layers_[kMaxLayers] = {};
    BRDFSampler* current_[kMaxLayers] = {};
    Color colors_[kMaxLayers];
    Color transparency_;
    int channels_[kMaxChannels] = {};
    int channelCount_ = 0;
};

}  // namespace LumoUtils
