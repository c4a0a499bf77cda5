// What the core calls on the shading objects a primitive hands out with a hit: the shadeable
// that shades it, the shade data with its texture coordinates, the shade instance with its
// normals, and the surface properties. The plug-in side implements these (its PluginBase
// objects answer further facets by id); the core only holds the pointers and makes these calls.
#pragma once

#include "host/point3.h"

class PluginBase;

// One facet of a plug-in: shading objects and the core answer further interfaces with these.
class PluginInterface {
  public:
    virtual ~PluginInterface() = default;
    virtual int getInterfaceID() = 0;
    // The plug-in that contains this facet, or null.
    virtual PluginBase* getPlugin() = 0;
    // The extension name the renderer knows the facet by, or null.
    virtual const char* getInterfaceName() { return nullptr; }
    // Hands the facet back to its plug-in.
    virtual void release();
};

namespace LumoUtils {

class LumoContext;

// Facet lookup: the further interfaces of a shading object, by numeric id; null when none.
class RenderPlugin {
  public:
    virtual ~RenderPlugin() = default;
    virtual PluginInterface* getInterface(int id) = 0;
};

class RenderShadeable : public virtual RenderPlugin {
  public:
    // Shades the hit the context holds, leaving the result in the context.
    virtual void shade(LumoContext& ctx) = 0;
    virtual int getShadeFlags() = 0;
};

// Texture coordinates and per-hit values; channel is a texture-mapping channel number.
class RenderShadeData : public virtual RenderPlugin {
  public:
    virtual Point3 getUVWcoords(LumoContext& ctx, int channel) = 0;
    virtual void getUVWderivs(LumoContext& ctx, int channel, Point3 derivs[2]) = 0;
    virtual void getUVWbases(LumoContext& ctx, int channel, Point3 bases[3]) = 0;
    virtual Point3 getUVWnormal(LumoContext& ctx, int channel) = 0;
    virtual int getMtlID(LumoContext& ctx) = 0;
    virtual int getInstanceValue(LumoContext& ctx) = 0;
    virtual int getAuxValue(LumoContext& ctx) = 0;
    virtual int getUVWSupport() = 0;
    // The three bases, then the shading normal (negated on the back side).
    virtual void getUVWbasesAndNormal(LumoContext& ctx, int channel, Point3 out[4]) = 0;
    virtual int hasTexCoords() = 0;
};

// Normals and points of the hit instance. Space 1 is render space, any other object space.
class RenderShadeInstance : public virtual RenderPlugin {
  public:
    virtual Point3 getBasePoint(LumoContext& ctx, int space) = 0;
    virtual Point3 getSmoothNormal(LumoContext& ctx, int space) = 0;
    virtual Point3 getShadingNormal(LumoContext& ctx, int space) = 0;
    virtual Point3 getGeomNormal(LumoContext& ctx, int space) = 0;
};

class RenderSurfaceProperties : public virtual RenderPlugin {};

}  // namespace LumoUtils
