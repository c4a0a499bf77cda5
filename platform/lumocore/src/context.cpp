/*
 * Carries the state of one ray through tracing and shading: the ray, its hit, the object frame,
 * the volumes it is inside and the colour it returns. A path starts with startPath and setRay;
 * traceAndShade then finds the hit through the core, installs it with takeHit and lets the core
 * shade it. Shading starts further rays by taking child contexts from the core's per-thread store,
 * each linked to its parent and handed back newest first. takeHit is the one place where a hit
 * becomes shading state, and it reads the ray's direction and differentials, so the ray must be
 * set before it.
 */
#include "lumocore/context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "lumocore/channels.h"
#include "lumocore/core.h"
#include "lumocore/shade_interfaces.h"
#include "lumocore/volume.h"

namespace LumoUtils {

Point3 LumoContext::P() {
    return {float(hit.point[0]), float(hit.point[1]), float(hit.point[2])};
}

TimeValue LumoContext::CurTime() {
    if (!core)
        return 0;
    const CameraData& cam = core->cameraData();
    // With motion blur the ray's time runs from 0 to 1 across the shutter: open at 100, closed at
    // 300 and a ray time of 0.25 give 150. Without it every ray sees the frame time.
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
        // A row of zero length stays zero instead of being divided into NaNs.
        r.SetRow(i, l > 0 ? row / l : row);
    }
    return r;
}

// A direction through the transpose of a rotation: its inverse.
Point3 transposed(const Matrix3& rotation, const Point3& v) {
    // Points and directions are row vectors multiplied from the left, so a dot product with each
    // row is a multiplication by the transpose, which for a pure rotation is the inverse.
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
            // The inverse is worked out on each call; a loop over many points does better to keep
            // its own.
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
            // This starts from objectToWorld and not worldToObject because only scale-then-rotate
            // has the scale in its rows. In the inverse an uneven scale sits in the columns, and
            // making the rows unit length would not leave a rotation.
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
    // Built in place: assigning a fresh record went through a copy on the stack, a cost each
    // secondary ray paid.
    std::construct_at(&ray);
    for (int a = 0; a < 3; ++a) {
        ray.origin[a] = origin[a];
        ray.dir[a] = dir[a];
    }
    ray.tmin = tmin;
    ray.tmax = tmax;
    ray.skipId = skipId;
    // The fresh record has lost its time, so a secondary takes its parent's again and sees moving
    // geometry at the same moment. A context without a parent needs its time set after this call.
    if (parent)
        ray.time = parent->ray.time;
}

void LumoContext::startPath(RayKind pathKind, unsigned pathRayFlags, float sharpness, int pathMode,
                            int x, int y, int sample) {
    kind = pathKind;
    rayDepth = 0;
    flags = 0;
    mode = pathMode;
    rayFlags = pathRayFlags;
    raySharpness = sharpness;
    rayFlags2 = 0;
    diffuseLevel = 0;
    rayWeight = Color(1, 1, 1);
    nestCount = 0;
    volumeCount = 0;
    currentLight = nullptr;
    pixelX = x;
    pixelY = y;
    sampleIndex = sample;
    // Only the hit is cleared here, not the ray, so setRay may come before or after startPath.
    takeHit(0, HitRecord());
}

LumoContext* LumoContext::spawnSecondary(RayKind secondaryKind) {
    if (!core)
        return nullptr;
    LumoContext* s = core->acquireContext(threadIndex);
    if (!s)
        return nullptr;
    // The index is the context's place in the core's store and must survive the wipe below:
    // releaseContext compares it to find out whether this is the newest context in use.
    int index = s->storeIndex;
    *s = LumoContext();
    s->storeIndex = index;
    s->core = core;
    s->threadIndex = threadIndex;
    // Full shading is asked for per context and does not pass on to the rays it starts.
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
    s->rayFlags = rayFlags;
    s->rayFlags2 = rayFlags2;
    s->diffuseLevel = diffuseLevel;
    s->rayWeight = rayWeight;
    s->mode = mode;
    s->nestCount = nestCount;
    s->diffs = diffs;
    s->currentLight = currentLight;
    s->shadowRayValue = shadowRayValue;
    s->volumeCount = volumeCount;
    // Entries above volumeCount have no meaning, so only the live part of the stack is copied.
    for (int i = 0; i < volumeCount; ++i)
        s->volumes[i] = volumes[i];
    return s;
}

LumoContext* LumoContext::spawnSecondary(int secondaryKind, const Color& filter,
                                         unsigned secondaryRayFlags, const Point3& normal) {
    // A number outside the enum becomes Other, so plugin code passing an unknown kind still gets a
    // usable context.
    const bool known = secondaryKind >= 0 && secondaryKind <= int(RayKind::Other);
    LumoContext* s = spawnSecondary(known ? RayKind(secondaryKind) : RayKind::Other);
    if (!s)
        return nullptr;
    s->rayFlags = secondaryRayFlags;
    s->rayWeight = rayWeight * filter;
    // It stands where this context shades: the same hit, so the same point and surface.
    s->ray = ray;
    // The ray was copied first because takeHit derives the facing and the pixel footprint from it.
    // takeHit also draws a new shading key and resets Pref and the normals, so this context's own
    // values are put back afterwards: both contexts stand at one shading point and share its key.
    if (hitValid) {
        s->takeHit(1, hit, kSetHitOutward);
        s->shadingKey = shadingKey;
        std::copy(Pref, Pref + 3, s->Pref);
        s->geomNormal = geomNormal;
        s->backSide = backSide;
    }
    s->shadingNormal = normal;
    s->normal_ = normal;
    s->diffuseNormal = normal;
    return s;
}

LumoContext* LumoContext::newChild(int type, const Color& weight, unsigned childRayFlags,
                                   const Point3& dir) const {
    // Starting a child changes nothing in this context's shading state, but the child keeps a
    // non-const pointer to its parent.
    auto* self = const_cast<LumoContext*>(this);
    // The GI flag outranks the type, so a type 3 ray with kRayGI set counts as GI and not as a
    // reflection.
    LumoContext* c = self->spawnSecondary((childRayFlags & kRayGI) ? RayKind::GI
                                          : type == 3              ? RayKind::Reflection
                                          : type == 1              ? RayKind::Refraction
                                                                   : RayKind::Other);
    if (!c)
        return nullptr;
    // Without the camera bit, traceAndShade keeps this ray's shading from writing channels.
    c->rayFlags = childRayFlags & ~kRayCamera;
    c->setRayType(type);
    c->rayWeight = rayWeight * weight;
    if (childRayFlags & kRayGI)
        c->diffuseLevel = diffuseLevel + 1;
    float d[3] = {dir.x, dir.y, dir.z};
    // The ray starts exactly on the surface with tmin 0. Passing the hit's id as the skip id is
    // what stops it from finding that same surface again.
    c->setRay(hit.point, d, 0.0, 1e18, hit.id);
    // A ray into the surface travels in the hit's volume; one out of it leaves that volume.
    if (hitValid) {
        // This uses the recorded normal, not the member geomNormal, which may have been turned
        // towards the ray; the sign then means the same from both sides. With normal (0,0,1), a
        // direction of (0,0,-1) goes in and pushes the hit's volume. A direction of (0,0,1) goes
        // out, and pops only if the hit was on the inside and that volume is on top.
        bool into = DotProd(dir, hit.geomNormal) < 0;
        if (into && hitVolume)
            c->pushVolume(hitVolume);
        else if (!into && hitInside && c->currentVolume() && c->currentVolume() == hitVolume)
            c->popVolume();
    }
    return c;
}

LumoContext* LumoContext::continueRay(int continueMode) const {
    auto* self = const_cast<LumoContext*>(this);
    LumoContext* c = self->spawnSecondary(kind);
    if (!c)
        return nullptr;
    c->rayFlags = rayFlags;
    c->raySharpness = raySharpness;  // the same ray, carried on
    c->ray = ray;
    // The search resumes at the old hit, with that surface skipped. The ray was copied together
    // with its hit, so the hit fields have to be emptied before it is traced again.
    c->ray.tmin = hitValid ? hit.distance : ray.tmin;
    c->ray.skipId = hitValid ? hit.id : ray.skipId;
    c->ray.hitT = std::numeric_limits<double>::infinity();
    c->ray.hitPrimitive = nullptr;
    c->ray.hitTriangle = -1;
    // Mode 1 lets the new context start out at the old hit. takeHit clears hitVolume and sets
    // outward normals, so both are restored after it.
    if (continueMode == 1 && hitValid) {
        c->takeHit(1, hit, kSetHitOutward);
        c->shadingNormal = shadingNormal;
        c->geomNormal = geomNormal;
        c->hitVolume = hitVolume;
    }
    return c;
}

// A miss leaves the installed hit as it was and only empties the traced record; callers must go by
// the return value.
int LumoContext::trace() {
    if (!core)
        return 0;
    traced = HitRecord();
    if (!core->intersectScene(*this, traced))
        return 0;
    setHit(kSetHitFacing);
    return 1;
}

// Installs the last traced record again, so the caller can choose another normal mode without
// tracing a second time.
void LumoContext::setHit(int hitMode) {
    takeHit(1, traced, hitMode);
}

Color LumoContext::traceAndShade() {
    if (!core)
        return {};
    // Read before anything is shaded, because the ray crosses the volume that was current at its
    // start, whatever happens to the stack later.
    LumoVolume* medium = currentVolume();
    // The limit itself is still traced: with maxRayDepth 3, depths 0 to 3 are followed and depth 4
    // returns black without the medium's effect.
    if (rayDepth > core->settings().maxRayDepth) {
        resultColor = Color();
        return resultColor;
    }
    if (trace()) {
        resultColor = Color();
        resultTransparency = Color();
        // Channels hold what the camera sees: what a reflected, refracted or GI ray finds is
        // in the colour it returns, and its shading writes no channel value.
        int mode = channelWriter ? channelWriter->writeMode() : CHANNEL_WRITE;
        if (channelWriter && !(rayFlags & kRayCamera))
            channelWriter->setWriteMode(CHANNEL_IGNORE);
        core->shadeHit(*this);
        // The writer is shared with the parent context, which may be in the middle of its own
        // shading, so its mode has to come back as it was.
        if (channelWriter)
            channelWriter->setWriteMode(mode);
    } else {
        core->computeEnvironment(*this);
    }
    if (medium)
        core->throughVolume(*this, *medium);
    return resultColor;
}

void LumoContext::release() {
    if (parent)
        parent->releaseSecondary(this);
    else if (core)
        core->releaseContext(this);
}

void LumoContext::flipNormal() {
    shadingNormal = -shadingNormal;
    geomNormal = -geomNormal;
    normal_ = shadingNormal;
}

LumoVolume* LumoContext::getVolume(const LumoVolume* inside) const {
    if (!inside)
        return currentVolume();
    // Searching from the top finds the innermost match and returns what encloses it. With fog
    // below glass on the stack, asking for glass gives fog; asking for fog gives null, as nothing
    // lies under it.
    for (int i = volumeCount - 1; i > 0; --i)
        if (volumes[i] == inside)
            return volumes[i - 1];
    return nullptr;
}

void LumoContext::pushVolume(LumoVolume* v) {
    if (volumeCount < kMaxVolumeNesting)
        volumes[volumeCount++] = v;
}

void LumoContext::popVolume() {
    if (volumeCount > 0)
        --volumeCount;
}

Color LumoContext::getDiffuseLight() {
    if (!core)
        return {};
    // Indirect light is costly, so it is gathered once per hit, on first use. takeHit drops the
    // cached value, which ties it to the current point.
    if (!diffuseLightValid) {
        diffuseLightCache = core->indirectLight(*this);
        diffuseLightValid = true;
    }
    return diffuseLightCache;
}

LumoContext* LumoContext::newSamplingContext(const Color& lightMult, const Point3& normal) const {
    LumoContext* s = const_cast<LumoContext*>(this)->spawnSecondary(RayKind::Shadow);
    if (!s)
        return nullptr;
    s->rayFlags = (rayFlags & ~(kRayCamera | kRayTransparency)) | kRayTransparency;
    // The weight is the light's multiplier alone; the weight of the ray being shaded is not
    // included.
    s->rayWeight = lightMult;
    s->shadingNormal = normal;
    return s;
}

void LumoContext::setEmissionRay(const double origin[3], const float dir[3], const Color& color,
                                 float time, double tmax) {
    setRay(origin, dir, 0.0, tmax);
    // This has to follow setRay, which builds the ray record anew and would overwrite the time.
    ray.time = time;
    rayWeight = color;
}

void LumoContext::releaseSecondaryConst(LumoContext* secondary) const {
    if (core && secondary)
        core->releaseContext(secondary);
}

void LumoContext::releaseSecondary(LumoContext* secondary) {
    if (core && secondary)
        core->releaseContext(secondary);
}

namespace {

// Keys are per thread: the caches they serve are too.
std::uint32_t nextShadingKey() {
    static thread_local std::uint32_t key = 0;
    // Zero is passed over when the counter wraps, so no installed hit ever carries key 0.
    if (++key == 0)
        key = 1;
    return key;
}

// Where the ray (origin o + dO, direction d + dD) meets the plane through p with normal n,
// as an offset from p; zero when it runs along the plane.
Point3 onTangentPlane(const RayRecord& ray, const Point3& dO, const Point3& dD, const double p[3],
                      const Point3& n) {
    // The sums are in double because the offset is a small difference of large positions. With the
    // origin at height 10, direction (0,0,-1), dD (0.01,0,0) and p at the origin, num is -10, den
    // is -1 and t is 10, which gives an offset of (0.1,0,0).
    double o[3] = {0, 0, 0}, d[3] = {0, 0, 0}, num = 0, den = 0;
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

void LumoContext::takeHit(int hitFlag, const HitRecord& record, int hitMode) {
    // Whatever was derived from the previous hit goes first, on a miss as well as on a hit.
    diffuseLightValid = false;
    diffuseAlbedo = Color(1, 1, 1);
    hitVolume = nullptr;
    if (!hitFlag) {
        hitInside = false;
        hitValid = false;
        dPdx = dPdy = Point3();
        // With identity frames a context without a hit converts object space points to themselves
        // instead of using the last node's transform.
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
    // Shading may move hit.point for a while; Pref keeps the position that was really traced.
    std::copy(record.point, record.point + 3, Pref);
    shadingKey = nextShadingKey();
    dPdx = onTangentPlane(ray, diffs.dOdx, diffs.dDdx, record.point, record.geomNormal);
    dPdy = onTangentPlane(ray, diffs.dOdy, diffs.dDdy, record.point, record.geomNormal);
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
    // A geometric normal pointing along the ray means the surface was met from behind. This test
    // decides for both normals below, so the smooth and geometric ones are turned together.
    backSide = DotProd(record.geomNormal, d) > 0;
    backFace = backSide ? 1 : 0;
    hitInside = backSide;
    // Shading sees the side the ray arrived on, unless the outward normals are asked for.
    Point3 n = record.smoothNormal.Normalize();
    bool turn = backSide && hitMode != kSetHitOutward;
    shadingNormal = turn ? -n : n;
    geomNormal = turn ? -record.geomNormal : record.geomNormal;
    diffuseNormal = shadingNormal;
    normal_ = shadingNormal;
    // The view vector runs from the ray's origin towards the surface, not back to the eye.
    view_ = d;
}

}  // namespace LumoUtils

void PluginInterface::release() {
    if (LumoUtils::RenderPlugin* plugin = getPlugin())
        plugin->releaseInterface(this);
}
