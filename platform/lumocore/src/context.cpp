#include "lumocore/context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lumocore/core.h"
#include "lumocore/shade_interfaces.h"

namespace LumoUtils {

Point3 LumoContext::P() {
    return {float(hit.point[0]), float(hit.point[1]), float(hit.point[2])};
}

TimeValue LumoContext::CurTime() {
    if (!core)
        return 0;
    const CameraData& cam = core->cameraData();
    double t = core->isMotionBlur()
                   ? cam.shutterOpen + (cam.shutterClose - cam.shutterOpen) * double(ray.time)
                   : core->frameData().frameTime;
    return TimeValue(std::lround(t));
}

namespace {

// The rotation of a transform without its scale: each axis row made unit length. Transforms
// here are scales followed by rotations, so this leaves the rotation.
Matrix3 withoutScale(const Matrix3& m) {
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        Point3 row = m.GetRow(i);
        float l = row.Length();
        r.SetRow(i, l > 0 ? row / l : row);
    }
    return r;
}

// A direction through the transpose of a rotation: its inverse.
Point3 transposed(const Matrix3& rotation, const Point3& v) {
    return {DotProd(v, rotation.GetRow(0)), DotProd(v, rotation.GetRow(1)),
            DotProd(v, rotation.GetRow(2))};
}

}  // namespace

void LumoContext::setObjectFrame(const Matrix3& objToWorld, const Matrix3& worldToObj) {
    objectToWorld = objToWorld;
    worldToObject = worldToObj;
}

Point3 LumoContext::PointTo(const Point3& p, RefFrame to) {
    switch (to) {
        case REF_OBJECT:
            return p * worldToObject;
        case REF_CAMERA:
            return core ? p * core->cameraData().worldToCamera : p;
        default:
            return p;
    }
}

Point3 LumoContext::PointFrom(const Point3& p, RefFrame from) {
    switch (from) {
        case REF_OBJECT:
            return p * objectToWorld;
        case REF_CAMERA:
            return core ? p * Inverse(core->cameraData().worldToCamera) : p;
        default:
            return p;
    }
}

Point3 LumoContext::VectorTo(const Point3& v, RefFrame to) {
    switch (to) {
        case REF_OBJECT:
            return worldToObject.VectorTransform(v);
        case REF_CAMERA:
            return core ? core->cameraData().worldToCamera.VectorTransform(v) : v;
        default:
            return v;
    }
}

Point3 LumoContext::VectorFrom(const Point3& v, RefFrame from) {
    switch (from) {
        case REF_OBJECT:
            return objectToWorld.VectorTransform(v);
        case REF_CAMERA:
            return core ? Inverse(core->cameraData().worldToCamera).VectorTransform(v) : v;
        default:
            return v;
    }
}

Point3 LumoContext::VectorToNoScale(const Point3& v, RefFrame to) {
    switch (to) {
        case REF_OBJECT:
            return transposed(withoutScale(objectToWorld), v);
        case REF_CAMERA:
            return core ? withoutScale(core->cameraData().worldToCamera).VectorTransform(v) : v;
        default:
            return v;
    }
}

Point3 LumoContext::VectorFromNoScale(const Point3& v, RefFrame from) {
    switch (from) {
        case REF_OBJECT:
            return withoutScale(objectToWorld).VectorTransform(v);
        case REF_CAMERA:
            return core ? transposed(withoutScale(core->cameraData().worldToCamera), v) : v;
        default:
            return v;
    }
}

Point3 LumoContext::UVW(int channel) {
    // The hit's own shade data knows its texture coordinates best.
    if (shadeData)
        return shadeData->getUVWcoords(*this, channel);
    return core ? core->surfaceShader().uvw(*this, channel) : hit.bary;
}

void LumoContext::setRay(const double origin[3], const float dir[3], double tmin, double tmax,
                         std::int64_t skipId) {
    ray = RayRecord();
    for (int a = 0; a < 3; ++a) {
        ray.origin[a] = origin[a];
        ray.dir[a] = dir[a];
    }
    ray.tmin = tmin;
    ray.tmax = tmax;
    ray.skipId = skipId;
    ray.time = parent ? parent->ray.time : ray.time;
    differentials = RayDifferentials();
}

LumoContext* LumoContext::spawnSecondary(RayKind secondaryKind) {
    if (!core)
        return nullptr;
    LumoContext* s = core->acquireContext(threadIndex);
    if (!s)
        return nullptr;
    int index = s->storeIndex;
    *s = LumoContext();
    s->storeIndex = index;
    s->core = core;
    s->threadIndex = threadIndex;
    s->flags = flags & ~kContextFullShade;
    s->rayDepth = rayDepth + 1;
    s->kind = secondaryKind;
    s->ray.time = ray.time;
    s->channelWriter = channelWriter;
    s->parent = this;
    s->pixelX = pixelX;
    s->pixelY = pixelY;
    s->sampleIndex = sampleIndex;
    s->samples = samples.child();
    return s;
}

void LumoContext::releaseSecondary(LumoContext* secondary) {
    if (core && secondary)
        core->releaseContext(secondary);
}

namespace {

// Keys are per thread: the caches they serve are too.
std::uint32_t nextShadingKey() {
    static thread_local std::uint32_t key = 0;
    if (++key == 0)
        key = 1;
    return key;
}

// Where the ray (origin o + dO, direction d + dD) meets the plane through p with normal n,
// as an offset from p; zero when it runs along the plane.
Point3 onTangentPlane(const RayRecord& ray, const double dO[3], const float dD[3],
                      const double p[3], const Point3& n) {
    double o[3], d[3], num = 0, den = 0;
    for (int a = 0; a < 3; ++a) {
        o[a] = ray.origin[a] + dO[a];
        d[a] = double(ray.dir[a]) + dD[a];
        num += double(n[a]) * (p[a] - o[a]);
        den += double(n[a]) * d[a];
    }
    if (std::abs(den) < 1e-12)
        return {};
    double t = num / den;
    return {float(o[0] + t * d[0] - p[0]), float(o[1] + t * d[1] - p[1]),
            float(o[2] + t * d[2] - p[2])};
}

}  // namespace

void LumoContext::takeHit(int hitFlag, const HitRecord& record, int /*flags*/) {
    if (!hitFlag) {
        hitValid = false;
        dPdx = dPdy = Point3();
        setObjectFrame(Matrix3(), Matrix3());
        hit = HitRecord();
        shadeable = nullptr;
        shadeData = nullptr;
        shadeInstance = nullptr;
        surfaceProperties = nullptr;
        return;
    }
    hit = record;
    hitValid = true;
    std::copy(record.point, record.point + 3, Pref);
    shadingKey = nextShadingKey();
    dPdx = dPdy = Point3();
    if (differentials.valid) {
        dPdx = onTangentPlane(ray, differentials.dOdx, differentials.dDdx, record.point,
                              record.geomNormal);
        dPdy = onTangentPlane(ray, differentials.dOdy, differentials.dDdy, record.point,
                              record.geomNormal);
    }
    if (record.nodeInfo)
        setObjectFrame(record.nodeInfo->objectToWorld, record.nodeInfo->worldToObject);
    else
        setObjectFrame(Matrix3(), Matrix3());
    materialID = record.materialID;
    shadeable = record.shadeable;
    shadeData = record.shadeData;
    shadeInstance = record.shadeInstance;
    surfaceProperties = record.surfaceProperties;
    Point3 d(ray.dir[0], ray.dir[1], ray.dir[2]);
    backSide = DotProd(record.geomNormal, d) > 0;
    backFace = backSide ? 1 : 0;
    // Shading sees the side the ray arrived on.
    Point3 n = record.smoothNormal.Normalize();
    shadingNormal = backSide ? -n : n;
    normal_ = shadingNormal;
    view_ = d;
}

}  // namespace LumoUtils

void PluginInterface::release() {
    if (LumoUtils::RenderPlugin* plugin = getPlugin())
        plugin->releaseInterface(this);
}
