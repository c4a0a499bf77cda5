// The render instances of a hair bridge's geometry object: each frame they read the source
// node's hair into hair buffers (static: one buffer; moving: one merged buffer per shutter
// interval, each from two reads at its ends) and register one bridge primitive per buffer.
#pragma once

#include <memory>
#include <vector>

#include "hair_bridge_geom.h"
#include "hair_bridge_shading.h"
#include "meshless_instance.h"
#include "shadeable.h"
#include "surface_properties.h"

namespace LumoUtils {

// The line a failed read writes to the renderer's log.
inline constexpr const char* kHairReadFailure =
    "Error during obtaining Ornatrix hairs, may be rendered incorrectly or not at all.";

// What both instances share: the geometry object, the node and the shading of a hit.
class HairBridgeInstanceBase : public MeshlessRenderInstance, public Shadeable {
  public:
    HairBridgeInstanceBase(HairBridgeGeom* geom, INode* node, LumoCore* core, int renderID);

    void shade(LumoContext& ctx) override;

    HairBridgeGeom* geom() const { return geom_; }

  protected:
    // objToWorld and objToCam from the source node at t; false without a source node.
    bool takeSourceTransforms(TimeValue t, LumoCore* core);
    // Reads the source node evaluated at t with the transform `tm`; false when the state had
    // no object. A failed read is logged when the bridge logs them.
    bool readAt(TimeValue t, const Matrix3& tm, HairBuffer& out, LumoCore* core);
    // Reads an evaluated object into `out`, logging a failed read when the bridge logs them.
    void readWithSetUpThreads(Object* evaluated, TimeValue t, const Matrix3& tm, HairBuffer& out,
                              LumoCore* core);
    HairBridgeShading shading(LumoCore* core, RenderShadeData* data, RenderShadeInstance* inst);

    HairBridgeGeom* geom_;
    SurfaceProperties surface_;
};

class HairBridgeInstanceStatic : public HairBridgeInstanceBase {
  public:
    using HairBridgeInstanceBase::HairBridgeInstanceBase;
    ~HairBridgeInstanceStatic() override;

    void frameBegin(TimeValue t, LumoCore* core) override;
    int compileGeometry(LumoCore* core) override;
    void frameEnd(LumoCore* core) override;
    void renderEnd(LumoCore* core) override;

    const HairBuffer& hair() const { return hair_; }
    StaticHairBridgePrimitive* primitive() const { return primitive_.get(); }
    StaticHairBridgeShadeData& shadeData() { return shadeData_; }

  private:
    std::unique_ptr<StaticHairBridgePrimitive> primitive_;
    HairBuffer hair_;
    StaticHairBridgeShadeData shadeData_;
    StaticHairBridgeShadeInstance shadeInstance_;
};

class HairBridgeInstanceMoving : public HairBridgeInstanceBase {
  public:
    using HairBridgeInstanceBase::HairBridgeInstanceBase;
    ~HairBridgeInstanceMoving() override;
    bool isMoving() const override { return true; }

    void frameBegin(TimeValue t, LumoCore* core) override;
    int compileGeometry(LumoCore* core) override;
    void renderEnd(LumoCore* core) override;

    int sampleCount() const { return samples_; }
    int intervalCount() const { return int(hair_.size()); }
    const MovingHairBuffer* hairOf(int interval) const;
    // The times the last frame read, in order (two per interval).
    const std::vector<TimeValue>& readTimes() const { return readTimes_; }
    const std::vector<std::unique_ptr<MovingHairBridgePrimitive>>& primitives() const {
        return primitives_;
    }
    MovingHairBridgeShadeData& shadeData() { return shadeData_; }

  private:
    std::vector<std::unique_ptr<MovingHairBridgePrimitive>> primitives_;
    std::vector<std::unique_ptr<MovingHairBuffer>> hair_;
    MovingHairBridgeShadeData shadeData_;
    MovingHairBridgeShadeInstance shadeInstance_;
    int samples_ = 0;
    Matrix3 sampleTM_;
    std::vector<TimeValue> readTimes_;
};

}  // namespace LumoUtils
