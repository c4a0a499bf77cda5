// The renderer lights of the host's omni and directional lights: a point or a direction with
// a colour, shadows traced with one ray to the light.
#pragma once

#include <memory>

#include "host/inode.h"
#include "lumorender/render_light.h"

namespace LumoUtils {

struct HostLightParams {
    enum Kind { Omni, Directional } kind = Omni;
    Point3 position;             // omni
    Point3 direction{0, 0, -1};  // directional: where the light travels
    Color color{1, 1, 1};        // colour times multiplier
    bool shadows = true;
    int decay = 0;  // omni: 0 none, 1 inverse, 2 inverse square
};

class HostLight : public LumoRenderLightWithChannels {
  public:
    explicit HostLight(const HostLightParams& params) : p_(params) {}
    void reserved1() override {}
    void reserved2() override {}
    int reserved3() override { return 0; }
    Color computeDirectLight(const LumoContext& ctx, BRDFSampler& brdf) override;
    void emitPhoton(LumoContext& ctx, float scale) override;
    const HostLightParams& params() const { return p_; }

  private:
    HostLightParams p_;
};

// The renderer light of a light node at t, or null when the node holds no light it knows.
std::unique_ptr<LumoRenderLight> makeHostLight(INode* node, TimeValue t);

}  // namespace LumoUtils
