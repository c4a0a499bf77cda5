/*
 * Answers shading queries about a fur hit from three sources: the primitive that was hit, the mesh
 * snapshot and the render instance. The primitive's type selects static or moving strand code, and
 * the fraction along its segment becomes the position along the hair that can replace W in the
 * mesh's coordinates. Points, vectors and normals change space through the snapshot's two
 * matrices. The mesh, instance and W pointers may be null, and each query then has a fallback.
 */
#include "fur_shading.h"

#include <lumocore/context.h>
#include <lumorender/render_object.h>

#include "moving_hair_strand.h"
#include "static_hair_strand.h"

namespace LumoUtils {

namespace {

// The flag of the instance that the snapshot's coordinate lookup takes.
constexpr ULONG kInstanceLookupFlag = 0x20;

// The type tag is compared before the downcast, so another kind of primitive, or a hit without
// one, gives null instead of a wrongly typed pointer.
const StaticHairSegmentLine* staticSegment(const HitRecord& hit) {
    return hit.primitive && hit.primitive->getType() == StaticHairSegmentLine::kType
               ? static_cast<const StaticHairSegmentLine*>(hit.primitive)
               : nullptr;
}

const MovingHairSegmentLine* movingSegment(const HitRecord& hit) {
    return hit.primitive && hit.primitive->getType() == MovingHairSegmentLine::kType
               ? static_cast<const MovingHairSegmentLine*>(hit.primitive)
               : nullptr;
}

// A vector shorter than 1e-6 comes back unscaled, which keeps a zero normal from being divided by
// zero.
Point3 unitUnlessShort(const Point3& v) {
    const float len = v.Length();
    return len < 1e-6f ? v : v / len;
}

}  // namespace

float furStrandCoordinate(const HitRecord& hit) {
    if (const StaticHairSegmentLine* s = staticSegment(hit))
        return s->getStrandCoordinate(hit.segmentFraction);
    if (const MovingHairSegmentLine* s = movingSegment(hit))
        return s->getStrandCoordinate(hit.segmentFraction);
    return -1;
}

// ---------------------------------------------------------------- shade data

PluginInterface* FurShadeData::getInterface(int id) {
    if (id == kLumoMayaHairDataID)
        return static_cast<LumoMayaHairDataInterface*>(this);
    return ShadeData::getInterface(id);
}

int FurShadeData::getTexCoords(Point3 uvw[3], int channel, LumoContext& ctx) {
    // The lookup is given 1 or 0 rather than the raw bit 0x20, and a missing instance counts as 0.
    const int flag = instance && (instance->flags & kInstanceLookupFlag) ? 1 : 0;
    int found = mesh && mesh->meshInfo
                    ? mesh->meshInfo->getTexCoords(uvw, channel, ctx.hit.faceIndex, flag)
                    : 0;
    if (!w || !w->generateW || channel != w->channel)
        return found;
    // The position along the hair is an answer even where the mesh has no such channel, so U and V
    // become zero and the call still reports success.
    if (!found)
        uvw[0] = uvw[1] = uvw[2] = Point3();
    const float along = furStrandCoordinate(ctx.hit);
    // All three corners get the same W, so interpolating with weights that sum to 1 gives it back
    // unchanged. The -1 of a hit off any hair becomes 0.
    for (int c = 0; c < 3; ++c)
        uvw[c].z = along < 0 ? 0.0f : along;
    return 1;
}

int FurShadeData::getInstanceValue(LumoContext&) {
    return instance ? instance->instanceValues[0] : 0;
}

int FurShadeData::getPrimaryInstanceValue(LumoContext&) {
    return instance ? instance->instanceValues[1] : 0;
}

int FurShadeData::getSecondaryInstanceValue(LumoContext&) {
    return instance ? instance->instanceValues[2] : 0;
}

// A moving segment also needs the ray's time to place its tangent. On any other primitive the
// record keeps the tangent the caller left in it.
void FurShadeData::getHairTangent(LumoContext& ctx, HairDataRecord& record) {
    if (const StaticHairSegmentLine* s = staticSegment(ctx.hit))
        record.tangent = s->getTangentAt(ctx.hit.segmentFraction);
    else if (const MovingHairSegmentLine* s = movingSegment(ctx.hit))
        record.tangent = s->getTangentAt(ctx.hit.segmentFraction, ctx.ray.time);
}

// ---------------------------------------------------------------- shade instance

Point3 FurShadeInstance::renderToObjectPoint(LumoContext&, const Point3& p) {
    return mesh ? p * mesh->renderToObj : p;
}

Point3 FurShadeInstance::renderToObjectVector(LumoContext&, const Point3& v) {
    return mesh ? VectorTransform(mesh->renderToObj, v) : v;
}

Point3 FurShadeInstance::objectToRenderPoint(LumoContext&, const Point3& p) {
    return mesh ? p * mesh->objToRender : p;
}

Point3 FurShadeInstance::objectToRenderVector(LumoContext&, const Point3& v) {
    return mesh ? VectorTransform(mesh->objToRender, v) : v;
}

Point3 FurShadeInstance::getObjectHitPoint(LumoContext& ctx) {
    // The hit is held in double and narrowed to float before the conversion; getHitPoint returns
    // it unrounded.
    const double* p = ctx.hit.point;
    return renderToObjectPoint(ctx, Point3(float(p[0]), float(p[1]), float(p[2])));
}

Point3 FurShadeInstance::getVelocity(LumoContext& ctx) {
    return mesh ? mesh->getVelocity(ctx.hit.faceIndex, ctx.hit.bary) : Point3();
}

DoublePoint3 FurShadeInstance::getHitPoint(LumoContext& ctx) {
    return {ctx.hit.point[0], ctx.hit.point[1], ctx.hit.point[2]};
}

Point3 FurShadeInstance::getBasePoint(LumoContext& ctx, int space) {
    const StaticHairSegmentLine* s = staticSegment(ctx.hit);
    if (!s)
        return space == 1 ? Point3(float(ctx.hit.point[0]), float(ctx.hit.point[1]),
                                   float(ctx.hit.point[2]))
                          : getObjectHitPoint(ctx);
    // The point comes from the strand itself and is in render space, which is what space 1 asks
    // for; other values of space go on to object space.
    const Point3 p = s->getPointAt(ctx.hit.segmentFraction);
    if (space == 1)
        return p;
    const Point3 obj = renderToObjectPoint(ctx, p);
    return instance ? obj * instance->auxTM : obj;
}

// Normals go to object space by the transpose of the object-to-render 3x3 part, the inverse
// transpose of render-to-object.
Point3 FurShadeInstance::objectNormal(const Point3& n, int space) const {
    if (space == 1 || !mesh)
        return n;
    // With an object-to-render scale of 2 along x, (0.6, 0, 0.8) gives the dot products (1.2, 0,
    // 0.8), which normalise to about (0.83, 0, 0.55).
    const Matrix3& m = mesh->objToRender;
    return unitUnlessShort(
        Point3(DotProd(n, m.GetRow(0)), DotProd(n, m.GetRow(1)), DotProd(n, m.GetRow(2))));
}

Point3 FurShadeInstance::getSmoothNormal(LumoContext& ctx, int space) {
    return objectNormal(ctx.hit.smoothNormal, space);
}

Point3 FurShadeInstance::getShadingNormal(LumoContext& ctx, int space) {
    return objectNormal(ctx.shadingNormal, space);
}

Point3 FurShadeInstance::getGeomNormal(LumoContext& ctx, int space) {
    return objectNormal(ctx.hit.geomNormal, space);
}

}  // namespace LumoUtils
