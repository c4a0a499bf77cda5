/*
 * Serves the renderer with one node's plane: each frame the instance takes the node's matrix and
 * inverse, hands the matrix's origin and Z row to the primitive and registers it, and the
 * primitive's ray test then records crossings. A recorded hit becomes a hit record holding
 * pointers to shade facets that live inside the instance. Those facets keep no transform of their
 * own but read the instance's two matrices, so frameBegin must run before compileGeometry and
 * before a facet is asked for object-space data.
 */
#include "plane_instance.h"

#include <algorithm>
#include <cmath>

#include <lumocore/context.h>
#include <lumocore/core.h>
#include <lumorender/render_mtl.h>

#include "lumoplane.h"

namespace {

constexpr float kUVWPerUnit = 0.01f;  // one texture tile spans 100 units

Point3 pointOf(const double p[3]) {
    return Point3(float(p[0]), float(p[1]), float(p[2]));
}

// `m` applied to a double-precision point, the result single.
Point3 transformPoint(const Matrix3& m, const double p[3]) {
    // Row vectors: rows 0 to 2 are the axes, row 3 the translation. Summing in double lets a far
    // point and a large opposite translation cancel before the result is rounded to single.
    double r[3];
    for (int a = 0; a < 3; ++a)
        r[a] = double(m.GetRow(0)[a]) * p[0] + double(m.GetRow(1)[a]) * p[1] +
               double(m.GetRow(2)[a]) * p[2] + double(m.GetRow(3)[a]);
    return Point3(float(r[0]), float(r[1]), float(r[2]));
}

// The inverse by cofactors over the determinant; false when the transform is singular (or
// not finite), which leaves the node without a plane.
bool invert(const Matrix3& m, Matrix3& out) {
    const Point3 x = m.GetRow(0), y = m.GetRow(1), z = m.GetRow(2);
    const Point3 c0 = CrossProd(y, z), c1 = CrossProd(z, x), c2 = CrossProd(x, y);
    const float det = DotProd(x, c0);
    // A NaN determinant compares false with the limit, so it needs the finite test. A node with
    // one axis scaled to 0 has determinant 0 and stops here; a uniform scale of 0.001 gives 1e-9
    // and passes.
    if (!std::isfinite(det) || std::fabs(det) < 1e-30f)
        return false;
    const float inv = 1.0f / det;
    // Rows of the inverse are the columns of the cofactors.
    Matrix3 r(Point3(c0.x, c1.x, c2.x) * inv, Point3(c0.y, c1.y, c2.y) * inv,
              Point3(c0.z, c1.z, c2.z) * inv, Point3());
    // The translation must bring the node's origin back to zero: with unscaled axes and the origin
    // at (5, 0, 0) it becomes (-5, 0, 0).
    r.SetTrans(-r.VectorTransform(m.GetTrans()));
    // A small accepted determinant can still overflow the rows. `out` is written only after this
    // check, so a failure leaves the caller's matrix as it was.
    for (int i = 0; i < 4; ++i) {
        const Point3 row = r.GetRow(i);
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z))
            return false;
    }
    out = r;
    return true;
}

}  // namespace

// Takes the signed distance to the plane at both ends of the segment and interpolates to where it
// is zero. The ray record changes only when the hit is nearer than the one it already holds.
int PlanePrimitive::intersectRay(LumoUtils::RayRecord& ray) const {
    // A ray that starts on this plane names it here; rounding could otherwise put its start on the
    // far side and report a hit at once.
    if (id == ray.skipId)
        return 0;
    // The segment ends at the far limit: an unbounded ray (tmax infinite) would otherwise
    // make d * tmax infinite and the crossing test NaN, so that it could never hit.
    const double tmax = std::min(ray.tmax, kPlaneFarLimit);
    const float tmin = float(ray.tmin), tmaxf = float(tmax);
    const float n[3] = {normal.x, normal.y, normal.z};
    const float p[3] = {point.x, point.y, point.z};
    double dmin = 0, dmax = 0;
    for (int a = 0; a < 3; ++a) {
        // Measured from the plane's point, so the dot product with the normal is the signed
        // distance times the normal's length.
        const float r = float(ray.origin[a]) - p[a];
        const float atMin = ray.dir[a] * tmin + r;
        const float atMax = ray.dir[a] * tmaxf + r;
        dmin += double(atMin) * double(n[a]);
        dmax += double(atMax) * double(n[a]);
    }
    // The segment must cross the plane strictly.
    if (!(dmin * dmax < double(-1e-12f)))
        return 0;
    // The ends have opposite signs here, so the divisor is not zero, and the normal's length
    // cancels. From height 10 straight down with t from 0 to 100: dmin 10, dmax -90, w = 10 / 100
    // = 0.1, t = 10.
    const double w = dmin / (dmin - dmax);
    const double t = ray.tmin * (1.0 - w) + tmax * w;
    // Written as a negation so that a NaN t is rejected too. A tie with the best hit so far loses.
    if (!(t < ray.hitT && t < kPlaneFarLimit))
        return 0;
    ray.hitT = t;
    ray.hitPrimitive = const_cast<PlanePrimitive*>(this);
    ray.hitId = id;
    return 1;
}

// ---- shade data

Point3 PlaneShadeData::getUVWcoords(LumoUtils::LumoContext& ctx, int) {
    // The channel is ignored, so every channel gets the same mapping: object point (100, 250, 0)
    // gives (1, 2.5, 0).
    return transformPoint(owner_.renderToObject(), ctx.hit.point) * kUVWPerUnit;
}

void PlaneShadeData::getUVWderivs(LumoUtils::LumoContext& ctx, int, Point3 derivs[2]) {
    // Derivatives are differences between points, so the translation must stay out; the factor has
    // to match the one in getUVWcoords.
    derivs[0] = owner_.renderToObject().VectorTransform(ctx.dPdx) * kUVWPerUnit;
    derivs[1] = owner_.renderToObject().VectorTransform(ctx.dPdy) * kUVWPerUnit;
}

void PlaneShadeData::getUVWbases(LumoUtils::LumoContext&, int, Point3 bases[3]) {
    // The node's axes in render space, with their scale removed; bases[2] equals what getUVWnormal
    // answers.
    for (int i = 0; i < 3; ++i)
        bases[i] = owner_.objectToRender().GetRow(i).Normalize();
}

Point3 PlaneShadeData::getUVWnormal(LumoUtils::LumoContext&, int) {
    return owner_.objectToRender().GetRow(2).Normalize();
}

int PlaneShadeData::getInstanceValue(LumoUtils::LumoContext&) {
    return owner_.instanceValues[0];
}

int PlaneShadeData::getPrimaryInstanceValue(LumoUtils::LumoContext&) {
    return owner_.instanceValues[1];
}

int PlaneShadeData::getSecondaryInstanceValue(LumoUtils::LumoContext&) {
    return owner_.instanceValues[2];
}

// ---- shade instance

Point3 PlaneShadeInstance::getBasePoint(LumoUtils::LumoContext& ctx, int) {
    return pointOf(ctx.hit.point);
}

Point3 PlaneShadeInstance::getSmoothNormal(LumoUtils::LumoContext& ctx, int) {
    return ctx.hit.smoothNormal;
}

Point3 PlaneShadeInstance::getShadingNormal(LumoUtils::LumoContext& ctx, int) {
    return ctx.shadingNormal;
}

Point3 PlaneShadeInstance::getGeomNormal(LumoUtils::LumoContext& ctx, int) {
    return ctx.hit.geomNormal;
}

Point3 PlaneShadeInstance::getObjectHitPoint(LumoUtils::LumoContext& ctx) {
    // Starts from the double-precision hit point, whereas renderToObjectPoint gets a point already
    // rounded to single.
    return transformPoint(owner_.renderToObject(), ctx.hit.point);
}

Point3 PlaneShadeInstance::renderToObjectVector(LumoUtils::LumoContext&, const Point3& v) {
    return owner_.renderToObject().VectorTransform(v);
}

Point3 PlaneShadeInstance::renderToObjectPoint(LumoUtils::LumoContext&, const Point3& p) {
    return p * owner_.renderToObject();
}

Point3 PlaneShadeInstance::objectToRenderVector(LumoUtils::LumoContext&, const Point3& v) {
    return owner_.objectToRender().VectorTransform(v);
}

Point3 PlaneShadeInstance::objectToRenderPoint(LumoUtils::LumoContext&, const Point3& p) {
    return p * owner_.objectToRender();
}

LumoUtils::DoublePoint3 PlaneShadeInstance::getHitPoint(LumoUtils::LumoContext& ctx) {
    return {ctx.hit.point[0], ctx.hit.point[1], ctx.hit.point[2]};
}

// ---- BSDF extension

LumoUtils::RenderPlugin* PlaneBSDF::getPlugin() {
    return &owner_;
}

LumoUtils::BSDFSampler* PlaneBSDF::getBSDF(LumoUtils::LumoContext& ctx, int flag) {
    // Null when the node has no material or one the renderer does not know. Only bit 0 of the flag
    // is passed on.
    LumoUtils::LumoRenderMtl* m = LumoUtils::getLumoRenderMtl(owner_.GetMtl(0));
    return m ? m->newBSDF(ctx, (flag & 1) != 0) : nullptr;
}

void PlaneBSDF::releaseBSDF(LumoUtils::LumoContext& ctx, LumoUtils::BSDFSampler* bsdf) {
    // The sampler goes back to the material the node has now, so that must still be the one
    // getBSDF asked.
    if (LumoUtils::LumoRenderMtl* m = LumoUtils::getLumoRenderMtl(owner_.GetMtl(0)))
        m->deleteBSDF(ctx, bsdf);
}

// ---- instance

InfinitePlaneInstance::InfinitePlaneInstance(InfinitePlane* object, INode* node,
                                             LumoUtils::LumoCore* core, int renderID) {
    LumoRenderInstance::init(object, node, core, renderID);
    // This pointer, like the facets' owner references, points into this very object, so an
    // instance must not be copied or moved.
    surfaceProperties = &surface_;
}

void InfinitePlaneInstance::frameBegin(TimeValue t, LumoUtils::LumoCore* c) {
    LumoRenderInstance::frameBegin(t, c);
    mesh = &mesh_;
    // Cleared before the early return, so a plane from the previous frame cannot be registered for
    // an instance without a node. The matrices keep their old values then, and hasPlane_ tells
    // whether they count.
    hasPlane_ = false;
    if (!node)
        return;
    // The base has taken objToWorld and the camera transforms from the node already; render
    // space is world space.
    tm_ = node->GetObjectTM(t);
    hasPlane_ = invert(tm_, itm_);
}

int InfinitePlaneInstance::compileGeometry(LumoUtils::LumoCore* c) {
    if (!c || !hasPlane_)
        return 0;
    plane_.point = tm_.GetTrans();
    // The Z row is left unnormalized, since intersectRay works with a normal of any nonzero
    // length.
    plane_.normal = tm_.GetRow(2);
    plane_.owner = this;
    // Each compile takes a new id. It must be set before registering, because hits carry it and
    // rays compare it with their skipId.
    plane_.id = c->newPrimitiveID();
    c->registerStaticPrimitive(static_cast<LumoUtils::GeometryGenerator*>(&plane_), this,
                               plane_.id);
    return 1;
}

PluginInterface* InfinitePlaneInstance::getInterface(int id) {
    // The casts choose which base of a facet the pointer refers to. A caller casts the result back
    // to the type its id names, so the shade instance needs a different cast for each of its two
    // ids.
    switch (id) {
        case LumoUtils::kBSDFExtensionID:
            return &bsdf_;
        case LumoUtils::kDefaultLumoShadeDataID:
            return static_cast<LumoUtils::DefaultLumoShadeData*>(&shadeData_);
        case LumoUtils::kDefaultLumoShadeInstanceID:
            return static_cast<LumoUtils::DefaultLumoShadeInstance*>(&shadeInstance_);
        case LumoUtils::kObjectShadeInstanceID:
            return static_cast<LumoUtils::ObjectShadeInstance*>(&shadeInstance_);
        default:
            break;
    }
    // Other ids go to the shade data first, then to the shade instance, whose answer stands even
    // when null.
    if (PluginInterface* facet = shadeData_.getInterface(id))
        return facet;
    return shadeInstance_.getInterface(id);
}

void InfinitePlaneInstance::shade(LumoUtils::LumoContext& ctx) {
    ctx.flags |= LumoUtils::kContextFullShade;
    fullShade(ctx, 0);
}

// Shared by the single-ray and bunch paths, so both describe a hit identically.
void InfinitePlaneInstance::fillHit(const double origin[3], const float dir[3], double t,
                                    std::int64_t id, LumoUtils::HitRecord& hit) const {
    // The hit record holds non-const pointers while the generator's methods are const.
    auto* self = const_cast<InfinitePlaneInstance*>(this);
    hit.primitive = const_cast<PlanePrimitive*>(&plane_);
    hit.shadeable = self;
    hit.shadeInstance = &self->shadeInstance_;
    hit.shadeData = &self->shadeData_;
    hit.volume = nullptr;
    hit.surfaceProperties = &self->surface_;
    hit.id = id;
    hit.faceIndex = 0;
    hit.distance = t;
    for (int a = 0; a < 3; ++a)
        hit.point[a] = origin[a] + double(dir[a]) * t;
    const Point3 local = transformPoint(itm_, hit.point);
    // The plane is treated as one triangle with corners at the node's origin and at the ends of
    // its X and Y axes. The weights sum to 1 but are unbounded: object point (100, 250) gives
    // (-349, 100, 250). The base and edges set below describe the same triangle.
    hit.bary = Point3(1.0f - local.x - local.y, local.x, local.y);
    hit.geomNormal = plane_.normal;
    hit.smoothNormal = plane_.normal;
    hit.faceBase = tm_.GetTrans();
    hit.faceEdge1 = tm_.GetRow(0);
    hit.faceEdge2 = tm_.GetRow(1);
}

void InfinitePlaneInstance::setIntersectionData(const LumoUtils::RayRecord& ray,
                                                LumoUtils::HitRecord& hit, int) const {
    fillHit(ray.origin, ray.dir, ray.hitT, ray.hitId, hit);
}

void InfinitePlaneInstance::setIntersectionDataBunch(const LumoUtils::RayBunch& bunch,
                                                     const LumoUtils::BunchHits& hits,
                                                     LumoUtils::HitRecord* out, const int* slots,
                                                     int count) const {
    for (int i = 0; i < count; ++i) {
        // `slots` lists the rays to fill, and `out` is indexed by ray, not by position in the
        // list: slots {0, 3} write out[0] and out[3]. The bunch stores its values by axis first,
        // then by ray.
        const int s = slots[i];
        const double origin[3] = {bunch.origin[0][s], bunch.origin[1][s], bunch.origin[2][s]};
        const float dir[3] = {bunch.dir[0][s], bunch.dir[1][s], bunch.dir[2][s]};
        fillHit(origin, dir, hits.t[s], hits.id[s], out[s]);
    }
}

// This and the next three queries ignore the ray and the hit, and answer the same objects that
// fillHit stores.
LumoUtils::RenderShadeable* InfinitePlaneInstance::getShadeable(const LumoUtils::RayRecord&,
                                                                const LumoUtils::HitRecord&,
                                                                int) const {
    return const_cast<InfinitePlaneInstance*>(this);
}

LumoUtils::RenderShadeInstance* InfinitePlaneInstance::getShadeInstance(const LumoUtils::RayRecord&,
                                                                        const LumoUtils::HitRecord&,
                                                                        int) const {
    return const_cast<PlaneShadeInstance*>(&shadeInstance_);
}

LumoUtils::RenderShadeData* InfinitePlaneInstance::getShadeData(const LumoUtils::RayRecord&,
                                                                const LumoUtils::HitRecord&,
                                                                int) const {
    return const_cast<PlaneShadeData*>(&shadeData_);
}

LumoUtils::RenderSurfaceProperties* InfinitePlaneInstance::getSurfaceProperties(
    const LumoUtils::RayRecord&, const LumoUtils::HitRecord&, int) const {
    return const_cast<LumoUtils::SurfaceProperties*>(&surface_);
}
