// Facets that shading objects answer by id and that textures ask the hit's shading objects
// for: the object shade instance (render space to the hit object's space and back) and the
// point mapping (render-space points to the space the object's texture was made in).
#pragma once

#include <array>

#include "lumocore/shade_interfaces.h"

namespace LumoUtils {

inline constexpr int kObjectShadeInstanceID = 2006012001;
inline constexpr int kPointMappingID = 2011092901;
inline constexpr int kDefaultLumoShadeDataID = static_cast<int>(0xffff0002u);
inline constexpr int kBSDFExtensionID = 0x77770020;

using DoublePoint3 = std::array<double, 3>;

class ObjectShadeInstance : public PluginInterface {
  public:
    int getInterfaceID() override { return kObjectShadeInstanceID; }
    virtual Point3 getObjectHitPoint(LumoContext& ctx) = 0;
    virtual Point3 renderToObjectVector(LumoContext& ctx, const Point3& v) = 0;
    virtual Point3 renderToObjectPoint(LumoContext& ctx, const Point3& p) = 0;
    virtual Point3 objectToRenderVector(LumoContext& ctx, const Point3& v) = 0;
    virtual Point3 objectToRenderPoint(LumoContext& ctx, const Point3& p) = 0;
    // Render-space velocity of the surface at the hit.
    virtual Point3 getVelocity(LumoContext& ctx) = 0;
    // The hit point in render space, double precision.
    virtual DoublePoint3 getHitPoint(LumoContext& ctx) = 0;
};

// Maps a render-space point near the hit to where the hit object's texture space puts it,
// so a texture can measure its footprint there.
class PointMapping : public PluginInterface {
  public:
    int getInterfaceID() override { return kPointMappingID; }
    virtual Point3 mapPoint(LumoContext& ctx, const Point3& renderPoint) = 0;
};

// What a hit's shade data tells of the instance behind it; the primary instance value is the
// render id of the hit object, by which maps tell objects apart.
class DefaultLumoShadeData : public PluginInterface {
  public:
    int getInterfaceID() override { return kDefaultLumoShadeDataID; }
    virtual int getPrimaryInstanceValue(LumoContext& ctx) = 0;
    virtual int getAuxValue(LumoContext& ctx) = 0;
    virtual int getDefaultFlag(LumoContext&) { return 1; }
    virtual int getAuxValue2(LumoContext&) { return 0; }
    virtual int getSecondaryInstanceValue(LumoContext&) { return 0; }
    virtual int getAuxValue3(LumoContext&) { return 0; }
};

class BSDFSampler;

// The BSDF of a hit's surface, asked of its shadeable ("EXT_BSDF"): `flag`'s lowest bit asks
// for a BSDF that answers on both sides. Null when the surface's material has none.
class BSDFInterface : public PluginInterface {
  public:
    int getInterfaceID() override { return kBSDFExtensionID; }
    const char* getInterfaceName() override { return "EXT_BSDF"; }
    virtual BSDFSampler* getBSDF(LumoContext& ctx, int flag) = 0;
    virtual void releaseBSDF(LumoContext& ctx, BSDFSampler* bsdf) = 0;
};

}  // namespace LumoUtils
