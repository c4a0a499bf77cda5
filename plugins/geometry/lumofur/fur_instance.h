// The fur's render instances, one per scene node that shows a fur object: each frame they take
// the source mesh in render space, build the frame's fur primitives and register them, and
// they hold the shading objects every fur hit hands to the renderer.
#pragma once

#include <memory>
#include <vector>

#include <host/mesh.h>
#include <lumorender/mesh_info.h>
#include <lumorender/render_object.h>

#include "fur_primitive.h"
#include "fur_shading.h"
#include "meshless_instance.h"
#include "shadeable.h"
#include "surface_properties.h"

class LumoFur;

namespace LumoUtils {

class FurInstance : public MeshlessRenderInstance {};

// What both instances share beyond the host's answers (the fur has no mesh of its own).
class FurHostAnswers : public FurInstance {
  protected:
    // The source node of the fur at t, or null.
    INode* sourceNode(TimeValue t) const;
    // generateWcoord and wChannel at the frame time.
    void readWSettings();
    LumoFur* fur() const;

    Mesh hostMesh_;
    FurWSettings w_;
};

class LumoFurInstance : public FurHostAnswers, public Shadeable {
  public:
    LumoFurInstance(LumoFur* fur, INode* node, LumoCore* core, int renderID);
    ~LumoFurInstance() override;

    void renderBegin(TimeValue t, LumoCore* core) override;
    void frameBegin(TimeValue t, LumoCore* core) override;
    int compileGeometry(LumoCore* core) override;
    void frameEnd(LumoCore* core) override;
    void renderEnd(LumoCore* core) override;

    // Shades a fur hit with the node's material.
    void shade(LumoContext& ctx) override;

    const StaticTransformedMesh& meshSnapshot() const { return mesh_; }
    StaticFurPrimitive* primitive() const { return primitive_.get(); }
    const FurWSettings& wSettings() const { return w_; }
    FurShadeData& shadeData() { return shadeData_; }
    FurShadeInstance& shadeInstance() { return shadeInstance_; }

  private:
    StaticTransformedMesh mesh_;
    std::unique_ptr<StaticFurPrimitive> primitive_;
    FurShadeInstance shadeInstance_;
    FurShadeData shadeData_;
    SurfaceProperties surface_;
};

class MovingLumoFurInstance : public FurHostAnswers, public Shadeable {
  public:
    MovingLumoFurInstance(LumoFur* fur, INode* node, LumoCore* core, int renderID);
    ~MovingLumoFurInstance() override;

    bool isMoving() const override { return true; }
    void renderBegin(TimeValue t, LumoCore* core) override;
    void frameBegin(TimeValue t, LumoCore* core) override;
    int compileGeometry(LumoCore* core) override;
    void frameEnd(LumoCore* core) override;
    void renderEnd(LumoCore* core) override;

    void shade(LumoContext& ctx) override;

    int sampleCount() const { return int(samples_.size()); }
    const StaticTransformedMesh& sample(int k) const { return *samples_[std::size_t(k)]; }
    int primitiveCount() const { return int(primitives_.size()); }
    MovingFurPrimitive* primitive(int i) const { return primitives_[std::size_t(i)].get(); }

  private:
    void freePrimitives();

    std::vector<std::unique_ptr<StaticTransformedMesh>> samples_;
    std::vector<std::unique_ptr<MovingFurPrimitive>> primitives_;
    SurfaceProperties surface_;
};

// The instance a fur object gives the renderer for a node: moving when the frame has motion
// blur on.
LumoRenderInstance* newFurInstance(LumoFur* fur, INode* node, LumoCore* core, int renderID);

}  // namespace LumoUtils
