/*
 * Bounds and traces hair whose knots and side vectors move linearly with ray time. A strand keeps
 * pointers to its caller's arrays and one moving box; its segment lines hold no geometry and read
 * those arrays through their owner, at the index given by their id minus the strand's first
 * segment id. Single rays and bunches share one hit test, which places the segment at the ray's
 * own time. Normals are worked out later from the ray's time and, for smooth ones, the recorded
 * hit coordinates and vectors.
 */
#include "moving_hair_strand.h"

#include "hair_boxes.h"
#include "strand_segments.h"

namespace LumoUtils {

namespace {

bool validSplit(int split) {
    return (split >= 0 && split < 3) || (split >= 4 && split < 7);
}

}  // namespace

// ---- strand ----

void MovingHairStrand::init(const HairGeneratorBase* generator_, float t0_, const Point3* knots0_,
                            const Point3* sideA0_, const Point3* sideB0_, float t1_,
                            const Point3* knotVel_, const Point3* sideAVel_,
                            const Point3* sideBVel_, const MovingBox& ownerBox) {
    generator = generator_;
    t0 = t0_;
    knots0 = knots0_;
    sideA0 = sideA0_;
    sideB0 = sideB0_;
    t1 = t1_;
    knotVel = knotVel_;
    sideAVel = sideAVel_;
    sideBVel = sideBVel_;
    firstSegmentId = -1;
    // The knot count is looked up by generator and id, so the owner must set id before calling
    // init. If an array is missing the count is 0 and no knot is read for the box.
    int n = knots0 && sideA0 && sideB0 && knotVel && sideAVel && sideBVel ? numKnots() : 0;
    box = strandBox(t0, t1, knots0, sideA0, sideB0, knotVel, sideAVel, sideBVel, n, ownerBox);
}

void MovingHairStrand::splitBBox(int split, float position, MovingBox& left,
                                 MovingBox& right) const {
    splitContainerBox(box, split, position, left, right);
}

int MovingHairStrand::expandChildren(DynamicPrimitiveServer& server, int thread) {
    // A segment spans two neighbouring knots, so a strand with fewer than two has nothing to
    // expand.
    int n = numKnots();
    if (n < 2 || !knots0 || !knotVel)
        return 0;
    return expandSegments<MovingHairSegmentLine>(*this, server, thread, n);
}

int MovingHairStrand::collapseChildren(DynamicPrimitiveServer& server, int thread) {
    return collapseSegments(*this, server, thread);
}

// ---- segment line ----

void MovingHairSegmentLine::corners(Point3 positions[8], Point3 velocities[8]) const {
    // Entries 0 to 3 belong to the segment's lower knot and 4 to 7 to its upper one. Each velocity
    // is the rate at which the position of the same entry moves.
    const MovingHairStrand& s = strand();
    int i = index();
    for (int k = 0; k < 2; ++k) {
        crossSectionCorners(s.knots0[i + k], s.sideA0[i + k], s.sideB0[i + k], positions + 4 * k);
        crossSectionCorners(s.knotVel[i + k], s.sideAVel[i + k], s.sideBVel[i + k],
                            velocities + 4 * k);
    }
}

void MovingHairSegmentLine::getBBox(MovingBox& out) const {
    const MovingHairStrand& s = strand();
    Point3 p[8], v[8];
    corners(p, v);
    // Starting from an empty box drops whatever the caller left in out. Positions are those at
    // time 0, not at t0: a hair of radius 0.1 at x = 0 with velocity 2 gets position -0.1 to 0.1
    // and velocity 2 to 2, which puts it at 0.9 to 1.1 at time 0.5.
    out = MovingBox();
    out.t0 = s.t0;
    out.t1 = s.t1;
    for (int k = 0; k < 8; ++k) {
        extendBox(out.position, p[k]);
        extendBox(out.velocity, v[k]);
    }
    clipBox(out, s.box);
}

void MovingHairSegmentLine::splitBBox(int split, float position, MovingBox& left,
                                      MovingBox& right) const {
    // Value 3 and values outside 0 to 6 name no axis; both halves then get the whole box, so no
    // part of the segment is lost.
    if (!validSplit(split)) {
        getBBox(left);
        getBBox(right);
        return;
    }
    const MovingHairStrand& s = strand();
    Point3 p[8], v[8];
    corners(p, v);
    splitMovingCorners(p, v, 8, split, position, s.t0, s.t1, left, right);
}

bool MovingHairSegmentLine::test(const double o[3], const Point3& d, float tau, std::int64_t skipId,
                                 double tmin, double tmax, RibbonHit& hit) const {
    const MovingHairStrand& s = strand();
    // Hits are recorded under the strand's id, so a ray that skips the id it last hit skips the
    // whole hair, not just one segment.
    if (skipId == std::int64_t(s.id) || skipId == std::int64_t(id))
        return false;
    // Nothing of the hair is evaluated for a ray outside the interval.
    if (!s.covers(tau))
        return false;
    int i = index();
    // With both ends taken at the same tau, the rest is the test of a still segment.
    RibbonSegment ribbon(s.knotAt(i, tau), s.knotAt(i + 1, tau), s.sideAAt(i, tau),
                         s.sideBAt(i, tau), s.sideAAt(i + 1, tau), s.sideBAt(i + 1, tau));
    return intersectRibbon(ribbon, o, d, tmin, tmax, hit);
}

int MovingHairSegmentLine::intersectRay(RayRecord& ray) const {
    RibbonHit hit;
    Point3 d(ray.dir[0], ray.dir[1], ray.dir[2]);
    if (!test(ray.origin, d, ray.time, ray.skipId, ray.tmin, ray.tmax, hit))
        return 0;
    recordRibbonHit(ray, hit, const_cast<MovingHairSegmentLine*>(this), strand().id);
    return 2;
}

void MovingHairSegmentLine::intersectBunch(RayBunch& bunch, BunchHits& hits, const float* lower,
                                           const float* upper, const int* active, int count) const {
    bool any = false;
    for (int j = 0; j < count; ++j) {
        int slot = active[j];
        double o[3] = {bunch.origin[0][slot], bunch.origin[1][slot], bunch.origin[2][slot]};
        // The nearest hit so far also limits the search: with an upper bound of 8 and a stored hit
        // at 5, a hit at 6 is refused.
        double tmax = std::min(double(upper[j]), hits.t[slot]);
        RibbonHit hit;
        if (!test(o, bunchDir(bunch, slot), bunch.time[slot], bunch.skipId[slot], lower[slot], tmax,
                  hit))
            continue;
        recordRibbonHit(hits, slot, hit, const_cast<MovingHairSegmentLine*>(this), strand().id);
        any = true;
    }
    // The flag is only ever cleared here; a miss leaves it alone, since another primitive may have
    // been hit already.
    if (any)
        bunch.allMissed = 0;
}

// Depends on the axis and the ray direction, not on where the ribbon was hit. The result is not of
// unit length: it grows with the square of the segment's length.
Point3 MovingHairSegmentLine::getGeomNormal(const RayRecord& ray) const {
    const MovingHairStrand& s = strand();
    int i = index();
    return hairGeomNormal(s.knotAt(i, ray.time), s.knotAt(i + 1, ray.time),
                          Point3(ray.dir[0], ray.dir[1], ray.dir[2]), false);
}

Point3 MovingHairSegmentLine::getGeomNormalBunch(const RayBunch& b, const BunchHits&,
                                                 int slot) const {
    const MovingHairStrand& s = strand();
    int i = index();
    float tau = b.time[slot];
    return hairGeomNormal(s.knotAt(i, tau), s.knotAt(i + 1, tau), bunchDir(b, slot), true);
}

Point3 MovingHairSegmentLine::computeSmoothNormal(const Point3& d, float tau, float across,
                                                  float along, const Point3& w0,
                                                  const Point3& w1) const {
    const MovingHairStrand& s = strand();
    int i = index();
    // These are tangents at the two knots, not the strand's times of the same names. Sides (0.1,
    // 0, 0) and (0, 0.1, 0) give (0, 0, 0.01), so their length depends on the hair's width.
    Point3 t0 = crossD(s.sideAAt(i, tau), s.sideBAt(i, tau));
    Point3 t1 = crossD(s.sideAAt(i + 1, tau), s.sideBAt(i + 1, tau));
    return hairSmoothNormal(t0, t1, d, across, along, w0, w1, s.generator, s.sideA0);
}

Point3 MovingHairSegmentLine::getSmoothNormal(const RayRecord& ray) const {
    return computeSmoothNormal(Point3(ray.dir[0], ray.dir[1], ray.dir[2]), ray.time,
                               ray.hitCoords[0], ray.hitCoords[1],
                               Point3(ray.hitVector0[0], ray.hitVector0[1], ray.hitVector0[2]),
                               Point3(ray.hitVector1[0], ray.hitVector1[1], ray.hitVector1[2]));
}

Point3 MovingHairSegmentLine::getSmoothNormalBunch(const RayBunch& b, const BunchHits& h,
                                                   int slot) const {
    const float* w0 = h.vector0[slot];
    const float* w1 = h.vector1[slot];
    return computeSmoothNormal(bunchDir(b, slot), b.time[slot], h.coords[slot][0],
                               h.coords[slot][1], Point3(w0[0], w0[1], w0[2]),
                               Point3(w1[0], w1[1], w1[2]));
}

// Gives a point on the hair's axis: v is 0 at the lower knot and 1 at the upper, and is not
// clamped.
Point3 MovingHairSegmentLine::getPointAt(float v, float tau) const {
    const MovingHairStrand& s = strand();
    int i = index();
    return s.knotAt(i, tau) * (1 - v) + s.knotAt(i + 1, tau) * v;
}

// Takes no time, because motion changes neither the knot count nor the index.
float MovingHairSegmentLine::getStrandCoordinate(float v) const {
    return hairStrandCoordinate(strand().numKnots(), index(), v);
}

Point3 MovingHairSegmentLine::getTangentAt(float v, float tau) const {
    const MovingHairStrand& s = strand();
    // The callback moves whichever knot the helper asks for to the same tau.
    return hairTangentAt([&](int k) { return s.knotAt(k, tau); }, s.numKnots(), index(), v);
}

}  // namespace LumoUtils
