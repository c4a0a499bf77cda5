// Surface properties of an instance, with their default facet.
#pragma once

#include "facet_ids.h"
#include "plugin_base.h"

namespace LumoUtils {

class LumoSurfaceProperties : public PluginBase, public RenderSurfaceProperties {
  public:
    PluginInterface* getInterface(int id) override { return PluginBase::getInterface(id); }
};

class DefaultLumoSurfaceProperties : public PluginInterface {
  public:
    int getInterfaceID() override { return kDefaultLumoSurfacePropertiesID; }
};

class SurfaceProperties : public LumoSurfaceProperties, public DefaultLumoSurfaceProperties {
  public:
    PluginBase* getPlugin() override { return this; }
    // The default facet answers its id even when the list holds another facet with it.
    PluginInterface* getInterface(int id) override {
        if (id == kDefaultLumoSurfacePropertiesID)
            return static_cast<DefaultLumoSurfaceProperties*>(this);
        return PluginBase::getInterface(id);
    }
};

}  // namespace LumoUtils
