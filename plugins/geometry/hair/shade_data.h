// The shade data of a hit: texture coordinates and per-hit values, with the default facet
// the renderer asks for instance and auxiliary values.
#pragma once

#include "facet_ids.h"
#include "lumorender/default_shade_data.h"
#include "plugin_base.h"

namespace LumoUtils {

class LumoShadeData : public PluginBase, public RenderShadeData {
  public:
    PluginInterface* getInterface(int id) override { return PluginBase::getInterface(id); }
};

// The four UVW queries are left to the concrete data. getAuxValue answers both the renderer's
// query and the default facet's.
class ShadeData : public LumoShadeData, public DefaultLumoShadeData {
  public:
    PluginBase* getPlugin() override { return this; }
    // The default facet answers its id even when the list holds another facet with it.
    PluginInterface* getInterface(int id) override {
        if (id == kDefaultLumoShadeDataID)
            return static_cast<DefaultLumoShadeData*>(this);
        return PluginBase::getInterface(id);
    }
    int getMtlID(LumoContext&) override { return 0; }
    int getInstanceValue(LumoContext&) override { return 0; }
    int getAuxValue(LumoContext&) override { return 0; }
    int getUVWSupport() override { return 7; }
    void getUVWbasesAndNormal(LumoContext& ctx, int channel, Point3 out[4]) override;
    int hasTexCoords() override { return 0; }
};

// Shade data of a triangle surface: the UVW queries come from the three corner coordinates
// of the hit face and the hit's barycentric coordinates and face edges.
class DefaultShadeData : public ShadeData {
  public:
    // The corner UVWs of the hit face on the channel; non-zero on success.
    virtual int getTexCoords(Point3 uvw[3], int channel, LumoContext& ctx) = 0;

    // (0, 0, 0) when the face has no coordinates on the channel.
    Point3 getUVWcoords(LumoContext& ctx, int channel) override;
    // The tracer keeps no ray differentials: both derivatives are zero.
    void getUVWderivs(LumoContext& ctx, int channel, Point3 derivs[2]) override;
    // Render-space directions of growing U and V, and the face normal.
    void getUVWbases(LumoContext& ctx, int channel, Point3 bases[3]) override;
    Point3 getUVWnormal(LumoContext& ctx, int channel) override;
    int hasTexCoords() override { return 1; }

  private:
    DefaultShadeDataImpl::TexCoordsFn texCoordsFn();
};

}  // namespace LumoUtils
