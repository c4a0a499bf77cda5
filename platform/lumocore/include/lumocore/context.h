// The renderer's shading context. It is a host ShadeContext whose ClassID is the renderer's
// own, so a texture handed a ShadeContext can tell it may read the ray, the hit, the render
// thread and the core behind it.
#pragma once

#include <cstdint>

#include "host/shade_context.h"
#include "lumocore/node_info.h"
#include "lumocore/ray.h"
#include "lumocore/sample_stream.h"

namespace LumoUtils {

class LumoCore;
class ChannelWriter;
class ShadeChainEnd;
class LumoVolume;
class LumoRenderLight;

constexpr Class_ID LUMO_CONTEXT_CLASS_ID(0x777f469e, 0x4b0675f2);

// What a context's ray is for. Maps and materials that spawn secondaries name the kind by its
// number, and 3 is how they recognise an indirect-light ray.
enum class RayKind {
    Camera = 0,
    Reflection = 1,
    Occlusion = 2,  // a probe of what lies around the point (ambient or reflection occlusion)
    GI = 3,         // indirect light
    Shadow = 4,
    Refraction = 5,
    Other = 6
};

// Bits of the flag word.
constexpr unsigned kContextFullShade = 1u << 2;  // set before fullShade of an instance
constexpr unsigned kContextMatte = 1u << 3;      // the hit object is a matte object
// The shading point was moved off the traced hit (a bump's finite differences): what is cached
// for the hit must neither answer nor be stored.
constexpr unsigned kContextMovedPoint = 0x400000;

// Bits of the ray flags. Bits the core does not name are carried to child rays unchanged.
constexpr unsigned kRayCamera = 0x1;
constexpr unsigned kRayReflection = 0x2;
constexpr unsigned kRayRefraction = 0x4;
constexpr unsigned kRayTransparency = 0x8;  // a shadow ray asking how much light passes
constexpr unsigned kRayOcclusion = 0x10;    // an ambient-occlusion probe
constexpr unsigned kRayGI = 0x20;           // a diffuse (indirect-light) ray

constexpr float kCameraRaySharpness = 1e18f;

// The mode of a context that shades for the irradiance prepass.
constexpr int kContextModePrepass = 3;

// How a child context takes the hit that its trace found (setHit).
constexpr int kSetHitFacing = 1;   // normals turned towards the ray, as for camera rays
constexpr int kSetHitOutward = 2;  // normals kept as the surface has them (outward)

// How the ray's footprint grows: derivatives of its origin and direction per pixel.
struct RayDifferentials {
    Point3 dOdx, dOdy;
    Point3 dDdx, dDdy;
};

constexpr int kMaxVolumeNesting = 8;

class LumoContext : public ShadeContext {
  public:
    LumoContext() = default;
    LumoContext(const LumoContext&) = default;
    LumoContext& operator=(const LumoContext&) = default;

    Class_ID ClassID() override { return LUMO_CONTEXT_CLASS_ID; }
    Point3 P() override;
    Point3 N() override { return shadingNormal; }
    Point3 Normal() override { return shadingNormal; }
    void SetNormal(const Point3& n) override { shadingNormal = n; }
    Point3 GNormal() override { return hit.geomNormal; }
    Point3 OrigNormal() override { return hit.smoothNormal; }
    Point3 V() override { return {ray.dir[0], ray.dir[1], ray.dir[2]}; }
    Point3 OrigView() override { return V(); }
    Point3 BarycentricCoords() override { return hit.bary; }
    int FaceNumber() override { return hit.faceIndex; }
    // The scene node of the hit, when the geometry knows it.
    INode* Node() override {
        const RenderNodeInfo* n = getNodeInfo();
        return n ? n->node : nullptr;
    }
    TimeValue CurTime() override;
    Point3 UVW(int channel = 0) override;
    Point2 ScreenCoord() override { return {float(pixelX), float(pixelY)}; }

    // The renderer's internal space is world space; the object frame is the hit object's.
    Point3 PointTo(const Point3& p, RefFrame to) override;
    Point3 PointFrom(const Point3& p, RefFrame from) override;
    Point3 VectorTo(const Point3& v, RefFrame to) override;
    Point3 VectorFrom(const Point3& v, RefFrame from) override;
    Point3 VectorToNoScale(const Point3& v, RefFrame to) override;
    Point3 VectorFromNoScale(const Point3& v, RefFrame from) override;
    // Places the object frame; takeHit takes it from the hit node's record.
    void setObjectFrame(const Matrix3& objToWorld, const Matrix3& worldToObj);

    // Makes a root context the start of a new path from pixel (x, y), sample `sample`: a ray
    // of this kind and these flags at depth 0, no bounces, volumes or hit behind it.
    void startPath(RayKind pathKind, unsigned pathRayFlags, float sharpness, int pathMode, int x,
                   int y, int sample);
    // Points the ray anew; clears what the last trace left.
    void setRay(const double origin[3], const float dir[3], double tmin, double tmax,
                std::int64_t skipId = kNoSkipId);
    // A context for a ray spawned from this one, from the thread's own store (no allocation);
    // null when the store is exhausted. Give it back with releaseSecondary, newest first.
    LumoContext* spawnSecondary(RayKind kind = RayKind::Other);
    // A secondary that stands at this context's hit, as a map asks for one to send its own
    // rays from there: ray kind `kind` (a RayKind number), weight times `filter`, the ray
    // flags `secondaryRayFlags` and `normal` as its shading normal.
    LumoContext* spawnSecondary(int kind, const Color& filter, unsigned secondaryRayFlags,
                                const Point3& normal);
    void releaseSecondary(LumoContext* secondary);
    void releaseSecondaryConst(LumoContext* secondary) const;
    // Makes the hit (when hitFlag is nonzero) the surface this context shades.
    void takeHit(int hitFlag, const HitRecord& record, int flags = 0);
    bool hasHit() const { return hitValid; }

    // Child contexts. Each comes from the thread's store and goes back with release(), newest
    // first; all answer null when the store is exhausted.
    // A ray of `type` (the ray-type bits) from the hit point along `dir`, its weight the
    // parent's times `weight`, with `rayFlags` as given.
    LumoContext* newChild(int type, const Color& weight, unsigned childRayFlags,
                          const Point3& dir) const;
    // The same ray carried on past the hit: it starts at the hit distance and skips the hit
    // surface. Mode 1 also keeps the parent's hit, for shading at the same point.
    LumoContext* continueRay(int mode) const;
    // Traces the ray: nonzero on a hit, which the context then holds (setHit(kSetHitFacing)).
    int trace();
    // Traces and shades: the colour along the ray (the environment when it leaves the scene),
    // seen through the volume the ray travels in. Leaves it in resultColor too.
    Color traceAndShade();
    // Takes the hit of the last trace; kSetHitOutward keeps the outward normals.
    void setHit(int mode);
    void release();

    // The normal flip: shading and geometric normals turned over. Calling it twice restores
    // them bit for bit.
    void flipNormal();
    // The light from all directions of the hemisphere over the diffuse normal: the background
    // colour unless the render asks for indirect light, then traced once per context.
    Color getDiffuseLight();

    // The volume stack: null gives the volume the ray travels in, a volume the one around it.
    LumoVolume* getVolume(const LumoVolume* inside) const;
    LumoVolume* currentVolume() const {
        return volumeCount > 0 ? volumes[volumeCount - 1] : nullptr;
    }
    void pushVolume(LumoVolume* v);
    void popVolume();

    bool isPrepass() const { return mode == kContextModePrepass; }
    int rayType() const { return int(rayFlags2 & 3u); }
    void setRayType(int type) { rayFlags2 = (rayFlags2 & ~3u) | (unsigned(type) & 3u); }

    LumoCore* core = nullptr;
    int threadIndex = 0;
    unsigned flags = 0;
    int rayDepth = 0;
    RayKind kind = RayKind::Camera;
    RayRecord ray;
    HitRecord hit;
    bool hitValid = false;
    Point3 shadingNormal;
    bool backSide = false;
    // The hit point as traced: P() follows hit.point, which a texture may move for a while.
    double Pref[3] = {0, 0, 0};
    // How the hit point moves one pixel right and one down: the neighbouring camera rays met
    // with the hit's tangent plane (from diffs). Zero without differentials.
    Point3 dPdx, dPdy;
    // Names the shading point: new at every hit taken, never 0, so per-thread caches can tell
    // one point from the next.
    std::uint32_t shadingKey = 0;
    RenderShadeable* shadeable = nullptr;
    RenderShadeData* shadeData = nullptr;
    RenderShadeInstance* shadeInstance = nullptr;
    RenderSurfaceProperties* surfaceProperties = nullptr;

    // What intersectScene leaves for a ray that continues past its hit.
    double lastHitPoint[3] = {0, 0, 0};
    std::int64_t lastHitSurface = kNoSkipId;
    double continuationDistance = 0;

    Matrix3 objectToWorld;  // the identity when the hit geometry knows no node
    Matrix3 worldToObject;

    Color resultColor;
    Color resultTransparency;
    Color resultAlpha{1, 1, 1};
    Color resultAlphaTransparency;

    ChannelWriter* channelWriter = nullptr;
    // The renderer's own shading, where the chain of intersection hooks ends.
    ShadeChainEnd* chainEnd = nullptr;
    int materialID = 0;  // the hit's material id
    // The hit node's render and object ids, or null when the geometry does not know them.
    const RenderNodeInfo* getNodeInfo() const { return hitValid ? hit.nodeInfo : nullptr; }
    LumoContext* parent = nullptr;
    int pixelX = 0, pixelY = 0, sampleIndex = 0;
    SampleStream samples;
    int storeIndex = 0;  // position in the thread's context store

    unsigned rayFlags = kRayCamera;
    unsigned rayFlags2 = 0;  // low two bits: the ray type
    // How narrow a beam the ray stands for, as an environment that holds a small bright source
    // (the sky's sun disc) reads it: kCameraRaySharpness for camera rays, which see the source
    // whole, and 0 for rays spawned at a hit, which reach it through the source's own light.
    float raySharpness = 0;
    int diffuseLevel = 0;  // diffuse bounces behind this ray
    Color rayWeight{1, 1, 1};
    int nestCount = 0;
    bool hitInside = false;  // the ray hit the surface from inside (its back face)
    Point3 geomNormal;       // oriented as the shading normal
    Point3 diffuseNormal;
    RayDifferentials diffs;
    float sampleDensity = 1;
    int samplerId = 0;
    // Inside a fixed-count adaptive run: the sample being taken and the run's count (0 outside
    // a run), for the secondary's stratified sample values.
    int runSample = 0;
    int runCount = 0;
    std::uint64_t runSeed = 0;
    // The hit's volume, when its BSDF has one: a child ray that enters the surface travels in it.
    LumoVolume* hitVolume = nullptr;
    LumoVolume* volumes[kMaxVolumeNesting] = {};
    int volumeCount = 0;
    bool diffuseLightValid = false;
    Color diffuseLightCache;
    // What the shading multiplies getDiffuseLight by, where its BSDF says (white where it
    // doesn't): the indirect light weighs its path by it to decide when to stop bouncing.
    Color diffuseAlbedo{1, 1, 1};
    HitRecord traced;  // what the last trace() found

    // Lights. The two low bits of `flags` are the surface mode: 2 shades a point that lights
    // must not move off the surface for their shadow rays.
    int surfaceMode() const { return int(flags & 3u); }
    // The light whose shadow rays and samples this context traces; children keep it, and its
    // exclusion list decides which surfaces cast its shadow.
    const LumoRenderLight* currentLight = nullptr;
    // A value every shadow ray of the context takes from it.
    float shadowRayValue = 0;
    // A context that samples the current light from this shading point: a shadow ray of its
    // own with the BRDF's light multiplier and the normal that samples are tested against.
    // Give it back with releaseSecondaryConst; null when the store is exhausted.
    LumoContext* newSamplingContext(const Color& lightMult, const Point3& normal) const;
    // An emission ray (LumoRenderLight::emitPhoton): from the light at `time` (a fraction of
    // the shutter interval, as every ray carries it), carrying `color`. The light leaves its
    // colour in emittedColor and, when asked, the two densities it was drawn with.
    void setEmissionRay(const double origin[3], const float dir[3], const Color& color, float time,
                        double tmax);
    Color emittedColor;
    float emissionPdfs[2] = {0, 0};
};

}  // namespace LumoUtils
