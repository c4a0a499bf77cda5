// The motion-blurred hair: every knot and side vector moves linearly over the strand's time
// interval, stored as its value at time 0 plus its change per unit of ray time. Rays are tested
// against the hair where it is at their own time.
#pragma once

#include "hair_ribbon.h"
#include "static_hair_strand.h"

namespace LumoUtils {

class MovingHairSegmentLine;

// Traced in its owner's tree like the static strand (it expands with its owner).
class MovingHairStrand : public MovingDynamicPrimitive,
                         public ExpandsWithParent,
                         public Pooled<MovingHairStrand> {
  public:
    static constexpr int kType = 4129;

    // Stores the arrays (owned by the caller), forgets earlier segment ids and builds the box
    // from every knot's corners, clipped to the owner's box. Owner and id are set by the owner.
    void init(const HairGeneratorBase* generator, float t0, const Point3* knots0,
              const Point3* sideA0, const Point3* sideB0, float t1, const Point3* knotVel,
              const Point3* sideAVel, const Point3* sideBVel, const MovingBox& ownerBox);

    MovingHairSegmentLine* segmentHead = nullptr;
    MovingHairSegmentLine* segmentTail = nullptr;
    const HairGeneratorBase* generator = nullptr;
    float t0 = 0;
    const Point3* knots0 = nullptr;
    const Point3* sideA0 = nullptr;
    const Point3* sideB0 = nullptr;
    float t1 = 0;
    const Point3* knotVel = nullptr;
    const Point3* sideAVel = nullptr;
    const Point3* sideBVel = nullptr;
    int firstSegmentId = -1;
    MovingBox box;
    MovingHairStrand* next = nullptr;

    int numKnots() const { return generator ? generator->getStrandNumKnots(id) : 0; }
    Point3 knotAt(int k, float tau) const { return knots0[k] + knotVel[k] * tau; }
    Point3 sideAAt(int k, float tau) const { return sideA0[k] + sideAVel[k] * tau; }
    Point3 sideBAt(int k, float tau) const { return sideB0[k] + sideBVel[k] * tau; }
    // The ends of the interval count as inside.
    bool covers(float tau) const { return !((tau - t0) * (tau - t1) > 0); }

    int canExpand() const override { return 1; }
    int getType() const override { return kType; }
    void getBBox(MovingBox& out) const override { out = box; }
    int getBBoxFlag() const override { return 1; }
    // Split values 0 to 2 clamp the position box, 4 to 6 the velocity box.
    void splitBBox(int split, float position, MovingBox& left, MovingBox& right) const override;
    int expandChildren(DynamicPrimitiveServer& server, int thread) override;
    int collapseChildren(DynamicPrimitiveServer& server, int thread) override;
};

class MovingHairSegmentLine : public BunchPrimitive<MovingBox>,
                              public Pooled<MovingHairSegmentLine> {
  public:
    static constexpr int kType = 4128;

    MovingHairSegmentLine* next = nullptr;

    const MovingHairStrand& strand() const { return *static_cast<const MovingHairStrand*>(owner); }
    int index() const { return id - strand().firstSegmentId; }

    int getType() const override { return kType; }
    void getBBox(MovingBox& out) const override;
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int split, float position, MovingBox& left, MovingBox& right) const override;
    int intersectRay(RayRecord& ray) const override;
    // Upper bounds are read by position in the active list, lower bounds by ray slot.
    void intersectBunch(RayBunch& bunch, BunchHits& hits, const float* lower, const float* upper,
                        const int* active, int count) const override;
    // Single rays: the axis is not normalised; bunches: it is.
    Point3 getGeomNormal(const RayRecord& ray) const override;
    Point3 getGeomNormalBunch(const RayBunch& b, const BunchHits& h, int slot) const override;
    Point3 getSmoothNormal(const RayRecord& ray) const override;
    Point3 getSmoothNormalBunch(const RayBunch& b, const BunchHits& h, int slot) const override;

    Point3 getPointAt(float v, float tau) const;
    float getStrandCoordinate(float v) const;
    Point3 getTangentAt(float v, float tau) const;

  private:
    void corners(Point3 positions[8], Point3 velocities[8]) const;
    bool test(const double o[3], const Point3& d, float tau, std::int64_t skipId, double tmin,
              double tmax, RibbonHit& hit) const;
    Point3 computeSmoothNormal(const Point3& d, float tau, float across, float along,
                               const Point3& w0, const Point3& w1) const;
};

}  // namespace LumoUtils
