// A hit's shading object for lookups made outside a render (tests, benchmarks): texture space
// is the object's own, so footprints come out in the face's units.
#pragma once

#include "lumocore/shade_facets.h"
#include "lumocore/shading.h"

namespace LumoUtils {

class IdentityMapping : public RenderShadeable, public PointMapping {
  public:
    void shade(LumoContext&) override {}
    int getShadeFlags() override { return 0; }
    PluginInterface* getInterface(int id) override {
        return id == kPointMappingID ? static_cast<PointMapping*>(this) : nullptr;
    }
    RenderPlugin* getPlugin() override { return this; }
    Point3 mapPoint(LumoContext&, const Point3& p) override { return p; }
};

}  // namespace LumoUtils
