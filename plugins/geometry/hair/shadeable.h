// The object that shades a hit: a plug-in the renderer calls with the ray context.
#pragma once

#include "plugin_base.h"

namespace LumoUtils {

class Shadeable : public PluginBase, public RenderShadeable {
  public:
    PluginInterface* getInterface(int id) override { return PluginBase::getInterface(id); }
    int getShadeFlags() override { return 0; }
};

}  // namespace LumoUtils
