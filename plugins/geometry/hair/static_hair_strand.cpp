/*
 * Turns a strand into one ribbon segment per pair of neighbouring knots and answers the box, ray
 * and normal queries of those segments. A segment stores no geometry: it finds its strand through
 * owner and its place through its id, then reads the strand's arrays, which must stay alive while
 * it is in use. Single rays and bunches run the same ribbon test and record the segment as the hit
 * primitive. The smooth normals are computed afterwards from that record.
 */
#include "static_hair_strand.h"

#include "hair_boxes.h"
#include "strand_segments.h"

namespace LumoUtils {

namespace {

bool validAxis(int axis) {
    return axis >= 0 && axis < 3;
}

}  // namespace

// ---- strand ----

void StaticHairStrand::splitBBox(int axis, float position, StaticBox& left,
                                 StaticBox& right) const {
    splitContainerBox(box, axis, position, left, right);
}

int StaticHairStrand::expandChildren(DynamicPrimitiveServer& server, int thread) {
    int n = numKnots();
    // A null generator counts as 0 knots and stops here too. Five knots give four segments, fewer
    // than two give none.
    if (n < 2 || !knots || !sideA || !sideB)
        return 0;
    return expandSegments<StaticHairSegmentLine>(*this, server, thread, n);
}

int StaticHairStrand::collapseChildren(DynamicPrimitiveServer& server, int thread) {
    return collapseSegments(*this, server, thread);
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
    // The strand's box may have been cut short by its owner, and the segment must not reach past
    // it.
    clipBox(out, s.box);
}

void StaticHairSegmentLine::splitBBox(int axis, float position, StaticBox& left,
                                      StaticBox& right) const {
    // Without a valid axis there is no cut, so both sides get the whole box and no part of the
    // segment is lost.
    if (!validAxis(axis)) {
        getBBox(left);
        getBBox(right);
        return;
    }
    const StaticHairStrand& s = strand();
    int i = index();
    // The cut works on the hull of eight corners, four at each knot, and not on the segment's box,
    // which gives tighter sides when the cross-section is rotated.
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
    // The hit carries the strand's id, not the segment's, so a ray that copies it into skipId
    // passes over the whole hair.
    recordRibbonHit(ray, hit, const_cast<StaticHairSegmentLine*>(this), s.id);
    return 2;
}

bool StaticHairSegmentLine::getCapsule(Point3& a, Point3& b, float& radius) const {
    const StaticHairStrand& s = strand();
    const RibbonSegment ribbon = ribbonOf(s, index());
    // The ribbon's corners are the knots plus or minus width vectors of these lengths, and the
    // capsule is convex, so it holds both of the ribbon's triangles.
    a = ribbon.k0;
    b = ribbon.k1;
    radius = std::max(ribbon.r0, ribbon.r1);
    return radius >= 0;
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
        // With active = {4, 7}, the second ray reads upper[1] but lower[7]. Capping at the slot's
        // recorded hit lets a nearer hit stand.
        double tmax = std::min(double(upper[j]), hits.t[slot]);
        RibbonHit hit;
        if (!intersectRibbon(ribbon, o, bunchDir(bunch, slot), lower[slot], tmax, hit))
            continue;
        recordRibbonHit(hits, slot, hit, const_cast<StaticHairSegmentLine*>(this), s.id);
        any = true;
    }
    // Cleared on a hit and otherwise left alone, so a miss here doesn't undo a hit found on
    // another primitive.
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

// Shared by the single-ray and bunch queries, which differ in where they read the hit's
// coordinates and vectors. The cross product of the side vectors gives a direction for each knot.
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

// Knots count as evenly spaced from 0 to 1, whatever their real distances: n = 5, i = 2 and v =
// 0.5 give 0.5 * 0.5 + 0.75 * 0.5 = 0.625. Fewer than two knots leave no span to divide by, so the
// result is 0.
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
    // The knot count keeps the blend inside the array: in the last segment of five knots, i = 3,
    // there is no knot 5 and the end tangent is knot 4 minus knot 3.
    return hairTangentAt([&](int k) { return s.knots[k]; }, s.numKnots(), index(), v);
}

}  // namespace LumoUtils
