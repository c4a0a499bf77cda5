// What a hair bridge's hit answers the shading side, all from the hit primitive's hair
// buffer: texture coordinates (with W along the strand when the bridge asks for it),
// tangents, material ids, the hair extension and the hit's points.
#pragma once

#include <lumocore/context.h>
#include <lumorender/render_object.h>

#include "hair_bridge_primitive.h"
#include "hair_data_interface.h"
#include "shade_data.h"
#include "shade_instance.h"

namespace LumoUtils {

template <class Primitive>
class HairBridgeShadeData : public ShadeData, public LumoMayaHairDataInterface {
  public:
    // The instance whose instance values the data reports.
    const LumoRenderInstance* owner = nullptr;
    // Hair Farm keeps one array of coordinates per map channel and answers the channel asked
    // for; Ornatrix keeps one and answers it for every channel.
    bool perChannel = false;

    PluginBase* getPlugin() override { return this; }
    PluginInterface* getInterface(int id) override;
    Point3 getUVWcoords(LumoContext& ctx, int channel) override;
    void getUVWderivs(LumoContext&, int, Point3 derivs[2]) override { derivs[0] = derivs[1] = {}; }
    void getUVWbases(LumoContext&, int, Point3 bases[3]) override {
        bases[0] = bases[1] = bases[2] = {};
    }
    Point3 getUVWnormal(LumoContext&, int) override { return {0, 0, 1}; }
    int getMtlID(LumoContext& ctx) override;
    int getInstanceValue(LumoContext&) override { return value(0); }
    int getPrimaryInstanceValue(LumoContext&) override { return value(1); }
    int getSecondaryInstanceValue(LumoContext&) override { return value(2); }
    void getUVWbasesAndNormal(LumoContext& ctx, int channel, Point3 out[4]) override;

    Point3 getHairValueA(LumoContext&) override { return {0.5f, 0.5f, 0.5f}; }
    Point3 getHairValueB(LumoContext&) override { return {}; }
    Point3 getHairValueC(LumoContext&) override { return {}; }
    void getHairTangent(LumoContext& ctx, HairDataRecord& record) override;

  private:
    int value(int i) const { return owner ? owner->instanceValues[i] : 0; }
};

template <class Primitive>
class HairBridgeShadeInstance : public ShadeInstance {
  public:
    // The buffer base points are read from; null: the hit primitive's own (moving bridges
    // name their first interval's, the hair at the shutter's opening).
    decltype(std::declval<Primitive>().hair()) baseHair = nullptr;

    Point3 getBasePoint(LumoContext& ctx, int space) override;
    Point3 getSmoothNormal(LumoContext& ctx, int) override { return ctx.hit.smoothNormal; }
    Point3 getShadingNormal(LumoContext& ctx, int) override { return ctx.shadingNormal; }
    Point3 getGeomNormal(LumoContext& ctx, int) override { return ctx.hit.geomNormal; }
    Point3 getObjectHitPoint(LumoContext& ctx) override { return getBasePoint(ctx, 1); }
    // Object space is render space for bridged hair.
    Point3 renderToObjectVector(LumoContext&, const Point3& v) override { return v; }
    Point3 renderToObjectPoint(LumoContext&, const Point3& p) override { return p; }
    Point3 objectToRenderVector(LumoContext&, const Point3& v) override { return v; }
    Point3 objectToRenderPoint(LumoContext&, const Point3& p) override { return p; }
    Point3 getVelocity(LumoContext&) override { return {}; }
    DoublePoint3 getHitPoint(LumoContext& ctx) override {
        return {ctx.hit.point[0], ctx.hit.point[1], ctx.hit.point[2]};
    }
};

using StaticHairBridgeShadeData = HairBridgeShadeData<StaticHairBridgePrimitive>;
using MovingHairBridgeShadeData = HairBridgeShadeData<MovingHairBridgePrimitive>;
using StaticHairBridgeShadeInstance = HairBridgeShadeInstance<StaticHairBridgePrimitive>;
using MovingHairBridgeShadeInstance = HairBridgeShadeInstance<MovingHairBridgePrimitive>;

}  // namespace LumoUtils
