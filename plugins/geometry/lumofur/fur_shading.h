// What a fur hit answers the shading side: texture coordinates (with the position along the
// hair as W on one channel, if asked for), the hair extension with the strand direction, and
// the points and normals of the hit in render or object space.
#pragma once

#include <lumocore/ray.h>
#include <lumorender/mesh_info.h>

#include "hair_data_interface.h"
#include "shade_data.h"
#include "shade_instance.h"

namespace LumoUtils {

class LumoRenderInstance;

// The instance's W settings, read at each compileGeometry.
struct FurWSettings {
    int generateW = 0;
    int channel = 0;
};

// Shade data of fur hits, static and moving alike (a moving hit reads the hair at the ray's
// time). The snapshot is the instance's, or for moving fur the first of the interval.
class FurShadeData : public DefaultShadeData, public LumoMayaHairDataInterface {
  public:
    const StaticTransformedMesh* mesh = nullptr;
    const LumoRenderInstance* instance = nullptr;
    const FurWSettings* w = nullptr;

    PluginBase* getPlugin() override { return nullptr; }
    PluginInterface* getInterface(int id) override;
    int getTexCoords(Point3 uvw[3], int channel, LumoContext& ctx) override;

    int getInstanceValue(LumoContext& ctx) override;
    int getPrimaryInstanceValue(LumoContext& ctx) override;
    int getSecondaryInstanceValue(LumoContext& ctx) override;
    int getMtlID(LumoContext&) override { return 0; }
    int getAuxValue(LumoContext&) override { return 0; }

    Point3 getHairValueA(LumoContext&) override { return {}; }
    Point3 getHairValueB(LumoContext&) override { return {}; }
    Point3 getHairValueC(LumoContext&) override { return {}; }
    void getHairTangent(LumoContext& ctx, HairDataRecord& record) override;
};
using MovingFurShadeData = FurShadeData;

// The static fur's shade instance: everything through the instance's one snapshot.
class FurShadeInstance : public ShadeInstance {
  public:
    const StaticTransformedMesh* mesh = nullptr;
    const LumoRenderInstance* instance = nullptr;

    Point3 getBasePoint(LumoContext& ctx, int space) override;
    Point3 getSmoothNormal(LumoContext& ctx, int space) override;
    Point3 getShadingNormal(LumoContext& ctx, int space) override;
    Point3 getGeomNormal(LumoContext& ctx, int space) override;
    Point3 getObjectHitPoint(LumoContext& ctx) override;
    Point3 renderToObjectVector(LumoContext& ctx, const Point3& v) override;
    Point3 renderToObjectPoint(LumoContext& ctx, const Point3& p) override;
    Point3 objectToRenderVector(LumoContext& ctx, const Point3& v) override;
    Point3 objectToRenderPoint(LumoContext& ctx, const Point3& p) override;
    Point3 getVelocity(LumoContext& ctx) override;
    DoublePoint3 getHitPoint(LumoContext& ctx) override;

  private:
    Point3 objectNormal(const Point3& n, int space) const;
};

// The hit's position along its hair, 0 at the root and 1 at the tip; -1 when the hit is not
// on a hair segment.
float furStrandCoordinate(const HitRecord& hit);

}  // namespace LumoUtils
