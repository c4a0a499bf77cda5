// The renderer's light interface. Each light the renderer renders answers it: direct light at
// a shading point through the point's BRDF, with shadows, and the render channels the light
// writes its contribution into.
#pragma once

#include <vector>

#include "host/point3.h"

namespace LumoUtils {

class BRDFSampler;
class LumoContext;
class LightSampler;

// The id pair a light descriptor answers with its renderer light.
constexpr unsigned LUMO_RENDER_LIGHT_INTERFACE_A = 0xffff;
constexpr unsigned LUMO_RENDER_LIGHT_INTERFACE_B = 0x12122005;

class LumoRenderLight {
  public:
    virtual ~LumoRenderLight() = default;

    // The light's contribution at the context's shading point weighted by the BRDF, shadows
    // included; the light writes its render channels here.
    virtual Color computeDirectLight(const LumoContext& ctx, BRDFSampler& brdf) = 0;
    // Sets up in the context a ray leaving the light, its colour times `scale` in resultColor.
    virtual void emitPhoton(LumoContext& ctx, float scale) = 0;
    virtual void getEmissionPdfs(const LumoContext&, float& a, float& b) { a = b = 1e18f; }
    virtual void getEmissionPdfAt(const LumoContext&, const Point3&, float& pdf) { pdf = 1e18f; }
    virtual LightSampler* newLightSampler(const LumoContext&) { return nullptr; }
    virtual void deleteLightSampler(const LumoContext&, LightSampler*) {}
    virtual void addRenderChannel(int, int) {}
    virtual int getLightFlags() { return 0; }
    // -1: the light keeps no channel list.
    virtual int getRenderChannelsCount() { return -1; }
    virtual int getRenderChannel(int) { return -1; }
};

// A light that keeps the channels the renderer registered on it and writes into them.
class LumoRenderLightWithChannels : public LumoRenderLight {
  public:
    void addRenderChannel(int channel, int) override { renderChannels.push_back(channel); }
    int getRenderChannelsCount() override { return int(renderChannels.size()); }
    int getRenderChannel(int i) override {
        return i >= 0 && i < int(renderChannels.size()) ? renderChannels[std::size_t(i)] : -1;
    }
    // Writes `value` into every registered channel through the context's channel writer.
    void writeRenderChannels(const LumoContext& ctx, const Color& value) const;

    std::vector<int> renderChannels;
};

}  // namespace LumoUtils
