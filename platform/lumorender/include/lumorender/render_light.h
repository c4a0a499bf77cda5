// The renderer's light interface. Every light the renderer renders answers it, found on the
// light's host descriptor by the id pair below: direct light at a shading point through the
// point's BRDF with shadows, emission rays for photons, area samplers, and the render channels
// the light writes its contribution into.
#pragma once

#include <vector>

#include "host/point3.h"
#include "host/ref.h"

namespace LumoUtils {

class BRDFSampler;
class LumoContext;
class LightSampler;

// The id pair a light descriptor answers with its renderer light.
constexpr unsigned LUMO_RENDER_LIGHT_INTERFACE_A = 0xffff;
constexpr unsigned LUMO_RENDER_LIGHT_INTERFACE_B = 0x12122005;
constexpr Interface_ID LUMO_RENDER_LIGHT_INTERFACE(LUMO_RENDER_LIGHT_INTERFACE_A,
                                                   LUMO_RENDER_LIGHT_INTERFACE_B);

// Light flags (getLightFlags).
constexpr int kLightFlagArea = 2;      // the light has area samplers (newLightSampler)
constexpr int kLightFlagInfinite = 4;  // a light infinitely far (the sun): its samplers draw
                                       // directions, not points

// What emission pdfs answer when the light has none: the single-precision 1e18.
constexpr float kNoEmissionPdf = 1e18f;

class LumoRenderLight : public BaseInterface {
  public:
    // The host's interface defaults: the light lives as long as its descriptor.
    BaseInterface* GetInterface(Interface_ID id) override {
        return BaseInterface::GetInterface(id);
    }
    Interface_ID GetID() override { return BaseInterface::GetID(); }
    LifetimeType LifetimeControl() override { return noRelease; }
    bool RegisterNotifyCallback(void*) override { return false; }
    void UnRegisterNotifyCallback(void*) override {}
    BaseInterface* AcquireInterface() override { return this; }
    void ReleaseInterface() override {}
    void DeleteInterface() override {}
    BaseInterface* CloneInterface(void* = nullptr) override { return nullptr; }

    // Two operations the renderer keeps for lights of its own; the suite's lights do nothing.
    virtual void reserved1() = 0;
    virtual void reserved2() = 0;
    // The light's contribution at the context's shading point weighted by the BRDF, shadows
    // included; the light writes its render channels here.
    virtual Color computeDirectLight(const LumoContext& ctx, BRDFSampler& brdf) = 0;
    // Sets up in the context a ray leaving the light, its colour times `scale` in resultColor.
    virtual void emitPhoton(LumoContext& ctx, float scale) = 0;
    // A third the renderer keeps; the suite's lights answer 0.
    virtual int reserved3() = 0;
    virtual void getEmissionPdfs(const LumoContext&, float& a, float& b) { a = b = kNoEmissionPdf; }
    virtual void getEmissionPdfAt(const LumoContext&, const Point3&, float& pdf) {
        pdf = kNoEmissionPdf;
    }
    // An area sampler of the light for the context's shading point, from the calling thread's
    // pool; null when the light has none. Give it back with deleteLightSampler.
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
