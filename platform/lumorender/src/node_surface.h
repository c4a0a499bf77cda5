// The owner of a node's triangles in the tracer: it answers a hit's texture coordinates from
// the node's mesh snapshot and carries the node's material to the shader.
#pragma once

#include "lumocore/primitive.h"
#include "lumocore/shade_interfaces.h"
#include "lumocore/triangle_mesh.h"
#include "lumorender/default_shade_data.h"
#include "lumorender/mesh_info.h"
#include "node_shadeable.h"

namespace LumoUtils {

class NodeSurface : public GeometryGenerator,
                    public RenderShadeData,
                    public RenderSurfaceProperties,
                    public DefaultLumoShadeData {
  public:
    NodeSurface(INode* node, Mtl* material);

    // Takes the node's mesh and placement at t; false when it has no mesh.
    bool update(TimeValue t);
    // The mesh in world space, one vertex per face corner so corner normals stay sharp.
    TriangleMesh worldMesh(TimeValue t);
    Mtl* material() const { return material_; }
    INode* node() const { return node_; }
    StaticMeshInfo& meshInfo() { return mesh_; }
    const RenderNodeInfo& nodeInfo() const { return nodeInfo_; }

    RenderShadeable* getShadeable(const RayRecord&, const HitRecord&, int) const override {
        return const_cast<NodeShadeable*>(&shadeable_);
    }
    RenderShadeData* getShadeData(const RayRecord&, const HitRecord&, int) const override {
        return const_cast<NodeSurface*>(this);
    }
    RenderSurfaceProperties* getSurfaceProperties(const RayRecord&, const HitRecord&,
                                                  int) const override {
        return const_cast<NodeSurface*>(this);
    }

    // The default facet tells maps which node was hit (its render id).
    PluginInterface* getInterface(int id) override {
        return id == kDefaultLumoShadeDataID ? static_cast<DefaultLumoShadeData*>(this) : nullptr;
    }
    RenderPlugin* getPlugin() override { return this; }
    int getPrimaryInstanceValue(LumoContext&) override { return nodeInfo_.renderID; }
    Point3 getUVWcoords(LumoContext& ctx, int channel) override;
    void getUVWderivs(LumoContext& ctx, int channel, Point3 derivs[2]) override;
    void getUVWbases(LumoContext& ctx, int channel, Point3 bases[3]) override;
    Point3 getUVWnormal(LumoContext& ctx, int channel) override;
    int getMtlID(LumoContext& ctx) override;
    int getInstanceValue(LumoContext&) override { return 0; }
    int getAuxValue(LumoContext&) override { return 0; }
    int getUVWSupport() override { return 7; }
    void getUVWbasesAndNormal(LumoContext& ctx, int channel, Point3 out[4]) override;
    int hasTexCoords() override { return 1; }

  private:
    int texCoords(Point3 uvw[3], int channel, LumoContext& ctx) const;

    INode* node_;
    Mtl* material_;
    StaticMeshInfo mesh_;
    RenderNodeInfo nodeInfo_;  // what its hits report of the node
    NodeShadeable shadeable_{nodeInfo_};
    DefaultShadeDataImpl::TexCoordsFn texCoordsFn_;
};

}  // namespace LumoUtils
