/*
 * Answers shading queries by turning the hit into strand, segment and fraction with bridgeHitOf
 * and interpolating the hit primitive's hair buffer there. Nothing is cached, so each query that
 * needs the place finds it anew. A hit off the segment lines gets a neutral answer, not an error:
 * zero coordinates, material id 0, a +z tangent in the basis, or the hit point itself.
 */
#include "hair_bridge_shading.h"

#include "hair_math.h"

namespace LumoUtils {

template <class Primitive>
PluginInterface* HairBridgeShadeData<Primitive>::getInterface(int id) {
    if (id == kLumoMayaHairDataID)
        return static_cast<LumoMayaHairDataInterface*>(this);
    return ShadeData::getInterface(id);
}

template <class Primitive>
Point3 HairBridgeShadeData<Primitive>::getUVWcoords(LumoContext& ctx, int channel) {
    const Primitive* p = nullptr;
    int s = 0, g = 0;
    float f = 0;
    if (!bridgeHitOf(ctx.hit, p, s, g, f) || !p->hair())
        return {};
    // Without perChannel a request for channel 3 still reads array 0.
    return p->hair()->uvwAt(s, g, f, perChannel ? channel : 0);
}

template <class Primitive>
int HairBridgeShadeData<Primitive>::getMtlID(LumoContext& ctx) {
    const Primitive* p = nullptr;
    int s = 0, g = 0;
    float f = 0;
    if (!bridgeHitOf(ctx.hit, p, s, g, f) || !p->hair())
        return 0;
    return int(p->hair()->materialIdAt(s));
}

template <class Primitive>
void HairBridgeShadeData<Primitive>::getUVWbasesAndNormal(LumoContext& ctx, int, Point3 out[4]) {
    const Primitive* p = nullptr;
    int s = 0, g = 0;
    float f = 0;
    Point3 t(0, 0, 1);
    if (bridgeHitOf(ctx.hit, p, s, g, f) && p->hair())
        t = p->hair()->tangentAt(s, g, f);
    Point3 n = ctx.hit.smoothNormal;
    out[1] = t;
    out[2] = n;
    Point3 b = crossD(t, n);
    double l = lengthD(b);
    // A tangent along the normal gives a zero cross product, which is passed on as it is to avoid
    // dividing by zero.
    out[0] = l > 0 ? b / float(l) : b;
}

template <class Primitive>
void HairBridgeShadeData<Primitive>::getHairTangent(LumoContext& ctx, HairDataRecord& record) {
    const Primitive* p = nullptr;
    int s = 0, g = 0;
    float f = 0;
    if (bridgeHitOf(ctx.hit, p, s, g, f) && p->hair())
        record.tangent = p->hair()->tangentAt(s, g, f);
}

template <class Primitive>
Point3 HairBridgeShadeInstance<Primitive>::getBasePoint(LumoContext& ctx, int) {
    const Point3 hitPoint(float(ctx.hit.point[0]), float(ctx.hit.point[1]),
                          float(ctx.hit.point[2]));
    const Primitive* p = nullptr;
    int s = 0, g = 0;
    float f = 0;
    if (!bridgeHitOf(ctx.hit, p, s, g, f))
        return hitPoint;
    // The place was found on the hit primitive but may be read in baseHair, so both buffers must
    // number strands and points alike.
    auto hair = baseHair ? baseHair : p->hair();
    return hair ? hair->pointAt(s, g, f, hitPoint) : hitPoint;
}

template class HairBridgeShadeData<StaticHairBridgePrimitive>;
template class HairBridgeShadeData<MovingHairBridgePrimitive>;
template class HairBridgeShadeInstance<StaticHairBridgePrimitive>;
template class HairBridgeShadeInstance<MovingHairBridgePrimitive>;

}  // namespace LumoUtils
