// The records a ray carries through the scene: the ray a primitive tests (and writes its hit
// into), a bunch of rays traced together, and the hit record the shading side reads.
#pragma once

#include <cstdint>
#include <limits>

#include "host/point3.h"
#include "lumocore/node_info.h"

namespace LumoUtils {

class GeometryGenerator;
class RenderShadeable;
class RenderShadeInstance;
class RenderShadeData;
class RenderSurfaceProperties;
class LumoVolume;

constexpr std::int64_t kNoSkipId = std::numeric_limits<std::int64_t>::min();

// One ray. Primitives accept a hit only strictly inside (tmin, tmax); the tracer shrinks tmax
// to each hit it accepts, so the last hit written is the closest.
struct RayRecord {
    double origin[3] = {0, 0, 0};
    float dir[3] = {0, 0, 1};
    double tmin = 0;
    double tmax = std::numeric_limits<double>::infinity();
    std::int64_t skipId = kNoSkipId;  // render id of the surface the ray leaves
    float time = 0;                   // fraction of the shutter interval, 0 to 1

    // Written by the primitive that accepts a hit.
    double hitT = std::numeric_limits<double>::infinity();
    GeometryGenerator* hitPrimitive = nullptr;
    float hitCoords[3] = {0, 0, 0};
    std::int64_t hitId = -1;
    float hitVector0[3] = {0, 0, 0};  // primitive-defined, e.g. a hair's width at both knots
    float hitVector1[3] = {0, 0, 0};
    int hitTriangle = -1;  // the tracer's own triangles: global triangle index, else -1
    int hitNode = -1;      // the node of the top-level primitive hit, in the core's table

    bool hasHit() const { return hitPrimitive != nullptr || hitTriangle >= 0; }
};

// Rays traced together, structure of arrays; a primitive's intersectBunch tests active slots.
constexpr int kBunchSize = 64;

struct RayBunch {
    float origin[3][kBunchSize];
    float dir[3][kBunchSize];
    float time[kBunchSize];
    std::int64_t skipId[kBunchSize];
    int count = 0;
    int allMissed = 1;
};

struct BunchHits {
    double t[kBunchSize];
    GeometryGenerator* primitive[kBunchSize];
    float coords[kBunchSize][3];
    std::int64_t id[kBunchSize];
    float vector0[kBunchSize][3];
    float vector1[kBunchSize][3];
    int hit[kBunchSize];
};

// What the shading side knows of a hit, filled by the tracer and the hit primitive's
// setIntersectionData.
struct HitRecord {
    GeometryGenerator* primitive = nullptr;
    RenderShadeable* shadeable = nullptr;
    RenderShadeInstance* shadeInstance = nullptr;
    RenderShadeData* shadeData = nullptr;
    LumoVolume* volume = nullptr;
    RenderSurfaceProperties* surfaceProperties = nullptr;
    std::int64_t id = -1;  // render id of the hit surface (a hair's strand id)
    double distance = 0;
    double point[3] = {0, 0, 0};
    Point3 smoothNormal;
    Point3 geomNormal;
    int faceIndex = -1;
    Point3 bary;  // barycentric coordinates of the hit in its face
    Point3 faceBase;
    Point3 faceEdge1;
    Point3 faceEdge2;
    float segmentFraction = 0;
    const RenderNodeInfo* nodeInfo = nullptr;  // the hit node's ids, when the geometry knows them
    int materialID = 0;
    // Geometry that cuts a face further says which part was hit: the sub-face index and a
    // selector whose low two bits tell how (2: the index does not name a cached part).
    int subFaceIndex = 0;
    int subFaceSelector = 0;
};

}  // namespace LumoUtils
