// The shadeable of a host mesh's hits: it shades through the renderer's surface shader (the
// node's material) and answers the facets textures ask a hit for, the object shade instance
// and the point mapping, both from the node's placement.
#pragma once

#include "lumocore/context.h"
#include "lumocore/core.h"
#include "lumocore/node_info.h"
#include "lumocore/shade_facets.h"
#include "lumocore/shading.h"

namespace LumoUtils {

class NodeShadeable : public RenderShadeable, public ObjectShadeInstance, public PointMapping {
  public:
    explicit NodeShadeable(const RenderNodeInfo& node) : node_(node) {}

    // With the node's material; a transparency query is answered with what it lets through.
    void shade(LumoContext& ctx) override {
        if (!ctx.core)
            return;
        if (ctx.rayFlags & kRayTransparency) {
            ctx.resultColor = Color();
            ctx.resultTransparency = ctx.core->surfaceShader().transparency(ctx);
            return;
        }
        ctx.core->surfaceShader().shade(ctx);
    }
    int getShadeFlags() override { return 0; }
    PluginInterface* getInterface(int id) override {
        if (id == kObjectShadeInstanceID)
            return static_cast<ObjectShadeInstance*>(this);
        if (id == kPointMappingID)
            return static_cast<PointMapping*>(this);
        return nullptr;
    }
    RenderPlugin* getPlugin() override { return this; }

    Point3 getObjectHitPoint(LumoContext& ctx) override { return ctx.P() * node_.worldToObject; }
    Point3 renderToObjectVector(LumoContext&, const Point3& v) override {
        return node_.worldToObject.VectorTransform(v);
    }
    Point3 renderToObjectPoint(LumoContext&, const Point3& p) override {
        return p * node_.worldToObject;
    }
    Point3 objectToRenderVector(LumoContext&, const Point3& v) override {
        return node_.objectToWorld.VectorTransform(v);
    }
    Point3 objectToRenderPoint(LumoContext&, const Point3& p) override {
        return p * node_.objectToWorld;
    }
    Point3 getVelocity(LumoContext&) override { return {}; }  // host meshes are not blurred
    DoublePoint3 getHitPoint(LumoContext& ctx) override {
        return {ctx.hit.point[0], ctx.hit.point[1], ctx.hit.point[2]};
    }
    // A mesh's texture lives in its object space.
    Point3 mapPoint(LumoContext& ctx, const Point3& p) override {
        return renderToObjectPoint(ctx, p);
    }

  private:
    const RenderNodeInfo& node_;
};

}  // namespace LumoUtils
