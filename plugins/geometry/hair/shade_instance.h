// The shade instance of a hit: normals and points of the hit instance through its default
// facet, and the object-space conversions through its object-transform facet.
#pragma once

#include <array>

#include "facet_ids.h"
#include "plugin_base.h"

namespace LumoUtils {

class LumoShadeInstance : public PluginBase, public RenderShadeInstance {
  public:
    PluginInterface* getInterface(int id) override { return PluginBase::getInterface(id); }
};

// Space 1 asks for render space, any other value for object space.
class DefaultLumoShadeInstance : public PluginInterface {
  public:
    int getInterfaceID() override { return kDefaultLumoShadeInstanceID; }
    virtual Point3 getBasePoint(LumoContext& ctx, int space) = 0;
    virtual Point3 getSmoothNormal(LumoContext& ctx, int space) = 0;
    virtual Point3 getShadingNormal(LumoContext& ctx, int space) = 0;
    virtual Point3 getGeomNormal(LumoContext& ctx, int space) = 0;
};

// A concrete instance overrides the four normal queries once; they answer both through the
// renderer's interface and through the default facet.
class ShadeInstance : public LumoShadeInstance,
                      public DefaultLumoShadeInstance,
                      public ObjectShadeInstance {
  public:
    PluginBase* getPlugin() override { return this; }
    // The two facets answer their ids even when the list holds other facets with them.
    PluginInterface* getInterface(int id) override;
};

}  // namespace LumoUtils
