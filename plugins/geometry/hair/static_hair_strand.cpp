#include "static_hair_strand.h"

#include "hair_boxes.h"
#include "hair_ribbon.h"
#include "lumocore/primitive_server.h"

namespace LumoUtils {

namespace {

bool validAxis(int axis) {
    return axis >= 0 && axis < 3;
}

}  // namespace

// ---- strand ----

void StaticHairStrand::splitBBox(int axis, float position, StaticBox& left,
                                 StaticBox& right) const {
    left = right = box;
    if (!validAxis(axis))
        return;
    left.max[axis] = position;
    right.min[axis] = position;
}

int StaticHairStrand::expandChildren(DynamicPrimitiveServer& server, int thread) {
    int n = numKnots();
    if (n < 2 || !knots || !sideA || !sideB)
        return 0;
    // Reserved once: a re-expansion after a collapse gives the segments the same ids.
    if (firstSegmentId < 0) {
        int first = server.reserveIds(n - 1);
        if (first < 0)
            return 0;
        firstSegmentId = first;
    }
    for (int i = 0; i < n - 1; ++i) {
        auto* segment = new StaticHairSegmentLine;
        segment->owner = this;
        segment->id = firstSegmentId + i;
        segment->next = segmentHead;
        segmentHead = segment;
        if (!segmentTail)
            segmentTail = segment;
    }
    int added = 0;
    for (StaticHairSegmentLine* s = segmentHead; s; s = s->next) {
        server.addPrimitive(thread, s, this, s->id);
        ++added;
    }
    return kHairSegmentBytes * added;
}

int StaticHairStrand::collapseChildren(DynamicPrimitiveServer& server, int thread) {
    int removed = 0;
    for (StaticHairSegmentLine* s = segmentHead; s; s = s->next) {
        server.removePrimitive(thread, s);
        ++removed;
    }
    while (segmentHead) {
        StaticHairSegmentLine* next = segmentHead->next;
        delete segmentHead;
        segmentHead = next;
    }
    segmentTail = nullptr;
    return kHairSegmentBytes * removed;
}

// ---- segment line ----

void StaticHairSegmentLine::getBBox(StaticBox& out) const {
    const StaticHairStrand& s = strand();
    int i = index();
    out = StaticBox();
    Point3 c[4];
    for (int k = i; k <= i + 1; ++k) {
        crossSectionCorners(s.knots[k], s.sideA[k], s.sideB[k], c);
        for (const Point3& p : c)
            extendBox(out, p);
    }
    clipBox(out, s.box);
}

void StaticHairSegmentLine::splitBBox(int axis, float position, StaticBox& left,
                                      StaticBox& right) const {
    if (!validAxis(axis)) {
        getBBox(left);
        getBBox(right);
        return;
    }
    const StaticHairStrand& s = strand();
    int i = index();
    Point3 c[8];
    crossSectionCorners(s.knots[i], s.sideA[i], s.sideB[i], c);
    crossSectionCorners(s.knots[i + 1], s.sideA[i + 1], s.sideB[i + 1], c + 4);
    splitCorners(c, 8, axis, position, left, right);
}

namespace {

RibbonSegment ribbonOf(const StaticHairStrand& s, int i) {
    return RibbonSegment(s.knots[i], s.knots[i + 1], s.sideA[i], s.sideB[i], s.sideA[i + 1],
                         s.sideB[i + 1]);
}

Point3 bunchDir(const RayBunch& b, int slot) {
    return {b.dir[0][slot], b.dir[1][slot], b.dir[2][slot]};
}

}  // namespace

int StaticHairSegmentLine::intersectRay(RayRecord& ray) const {
    const StaticHairStrand& s = strand();
    // A ray leaving a hair never meets that hair again.
    if (ray.skipId == std::int64_t(s.id))
        return 0;
    Point3 d(ray.dir[0], ray.dir[1], ray.dir[2]);
    RibbonHit hit;
    if (!intersectRibbon(ribbonOf(s, index()), ray.origin, d, ray.tmin, ray.tmax, hit))
        return 0;
    ray.hitT = hit.t;
    ray.hitPrimitive = const_cast<StaticHairSegmentLine*>(this);
    ray.hitCoords[0] = hit.across;
    ray.hitCoords[1] = hit.along;
    ray.hitCoords[2] = 0;
    ray.hitId = s.id;
    for (int a = 0; a < 3; ++a) {
        ray.hitVector0[a] = hit.w0[a];
        ray.hitVector1[a] = hit.w1[a];
    }
    return 2;
}

void StaticHairSegmentLine::intersectBunch(RayBunch& bunch, BunchHits& hits, const float* lower,
                                           const float* upper, const int* active, int count) const {
    const StaticHairStrand& s = strand();
    const RibbonSegment ribbon = ribbonOf(s, index());
    bool any = false;
    for (int j = 0; j < count; ++j) {
        int slot = active[j];
        if (bunch.skipId[slot] == std::int64_t(s.id))
            continue;
        double o[3] = {bunch.origin[0][slot], bunch.origin[1][slot], bunch.origin[2][slot]};
        double tmax = std::min(double(upper[j]), hits.t[slot]);
        RibbonHit hit;
        if (!intersectRibbon(ribbon, o, bunchDir(bunch, slot), lower[slot], tmax, hit))
            continue;
        hits.t[slot] = hit.t;
        hits.primitive[slot] = const_cast<StaticHairSegmentLine*>(this);
        hits.coords[slot][0] = hit.across;
        hits.coords[slot][1] = hit.along;
        hits.coords[slot][2] = 0;
        hits.id[slot] = s.id;
        for (int a = 0; a < 3; ++a) {
            hits.vector0[slot][a] = hit.w0[a];
            hits.vector1[slot][a] = hit.w1[a];
        }
        hits.hit[slot] = 1;
        any = true;
    }
    if (any)
        bunch.allMissed = 0;
}

Point3 StaticHairSegmentLine::getGeomNormal(const RayRecord& ray) const {
    const StaticHairStrand& s = strand();
    int i = index();
    return hairGeomNormal(s.knots[i], s.knots[i + 1], Point3(ray.dir[0], ray.dir[1], ray.dir[2]),
                          true);
}

Point3 StaticHairSegmentLine::getGeomNormalBunch(const RayBunch& b, const BunchHits&,
                                                 int slot) const {
    const StaticHairStrand& s = strand();
    int i = index();
    return hairGeomNormal(s.knots[i], s.knots[i + 1], bunchDir(b, slot), true);
}

Point3 StaticHairSegmentLine::computeSmoothNormal(const Point3& d, float across, float along,
                                                  const Point3& w0, const Point3& w1) const {
    const StaticHairStrand& s = strand();
    int i = index();
    return hairSmoothNormal(crossD(s.sideA[i], s.sideB[i]), crossD(s.sideA[i + 1], s.sideB[i + 1]),
                            d, across, along, w0, w1, s.generator, s.sideA);
}

Point3 StaticHairSegmentLine::getSmoothNormal(const RayRecord& ray) const {
    return computeSmoothNormal(Point3(ray.dir[0], ray.dir[1], ray.dir[2]), ray.hitCoords[0],
                               ray.hitCoords[1],
                               Point3(ray.hitVector0[0], ray.hitVector0[1], ray.hitVector0[2]),
                               Point3(ray.hitVector1[0], ray.hitVector1[1], ray.hitVector1[2]));
}

Point3 StaticHairSegmentLine::getSmoothNormalBunch(const RayBunch& b, const BunchHits& h,
                                                   int slot) const {
    const float* w0 = h.vector0[slot];
    const float* w1 = h.vector1[slot];
    return computeSmoothNormal(bunchDir(b, slot), h.coords[slot][0], h.coords[slot][1],
                               Point3(w0[0], w0[1], w0[2]), Point3(w1[0], w1[1], w1[2]));
}

Point3 StaticHairSegmentLine::getPointAt(float v) const {
    const StaticHairStrand& s = strand();
    int i = index();
    return s.knots[i] * (1 - v) + s.knots[i + 1] * v;
}

float hairStrandCoordinate(int n, int i, float v) {
    if (n < 2)
        return 0;
    float span = float(n - 1);
    return (float(i) / span) * (1 - v) + (float(i + 1) / span) * v;
}

float StaticHairSegmentLine::getStrandCoordinate(float v) const {
    return hairStrandCoordinate(strand().numKnots(), index(), v);
}

Point3 StaticHairSegmentLine::getTangentAt(float v) const {
    const StaticHairStrand& s = strand();
    return hairTangentAt([&](int k) { return s.knots[k]; }, s.numKnots(), index(), v);
}

}  // namespace LumoUtils
