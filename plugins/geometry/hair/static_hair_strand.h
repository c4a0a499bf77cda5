// A hair as the renderer sees it: a strand that expands into one segment line per pair of
// consecutive knots when a ray first enters its box. Segment lines are the leaves rays test.
#pragma once

#include "chunk_pool.h"
#include "hair_generator_base.h"
#include "hair_math.h"
#include "leaf_forwarding.h"
#include "lumocore/expansion_hints.h"
#include "lumocore/leaf_bounds.h"
#include "lumocore/primitive.h"

namespace LumoUtils {

// Bytes a segment line counts for in the renderer's memory account.
inline constexpr int kHairSegmentBytes = 32;

class StaticHairSegmentLine;

// Its few segments are traced in its owner's tree (it expands with its owner): a tree per strand
// would add a level of long, thin, heavily overlapping boxes.
class StaticHairStrand : public ForwardsNormalsToLeaf<StaticDynamicPrimitive>,
                         public ExpandsWithParent,
                         public Pooled<StaticHairStrand> {
  public:
    static constexpr int kType = 2337;

    // Set by the owner when it takes the strand from the pool: owner, id, generator, the three
    // knot arrays (owned by the owner, one entry per knot) and the box.
    StaticHairSegmentLine* segmentHead = nullptr;
    StaticHairSegmentLine* segmentTail = nullptr;
    const HairGeneratorBase* generator = nullptr;
    const Point3* knots = nullptr;
    const Point3* sideA = nullptr;
    const Point3* sideB = nullptr;
    int firstSegmentId = -1;  // reserved at the first expansion, kept over collapses
    StaticBox box;
    StaticHairStrand* next = nullptr;  // the owner's strand list

    int numKnots() const { return generator ? generator->getStrandNumKnots(id) : 0; }

    int canExpand() const override { return 1; }
    int getType() const override { return kType; }
    void getBBox(StaticBox& out) const override { out = box; }
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int axis, float position, StaticBox& left, StaticBox& right) const override;
    int expandChildren(DynamicPrimitiveServer& server, int thread) override;
    int collapseChildren(DynamicPrimitiveServer& server, int thread) override;
};

// Offers the renderer the capsule its ribbon lies in, so that rays passing beside the hair are
// turned away by a packed single-precision test before they reach the ribbon test.
class StaticHairSegmentLine : public BunchPrimitive<StaticBox>,
                              public CapsuleBounded,
                              public Pooled<StaticHairSegmentLine> {
  public:
    static constexpr int kType = 2336;

    StaticHairSegmentLine* next = nullptr;  // the strand's segment list

    const StaticHairStrand& strand() const { return *static_cast<const StaticHairStrand*>(owner); }
    // Position in the strand: spans knots[i] and knots[i + 1].
    int index() const { return id - strand().firstSegmentId; }

    int getType() const override { return kType; }
    void getBBox(StaticBox& out) const override;
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int axis, float position, StaticBox& left, StaticBox& right) const override;
    int intersectRay(RayRecord& ray) const override;
    bool getCapsule(Point3& a, Point3& b, float& radius) const override;
    // Upper bounds are read by position in the active list, lower bounds by ray slot.
    void intersectBunch(RayBunch& bunch, BunchHits& hits, const float* lower, const float* upper,
                        const int* active, int count) const override;
    Point3 getGeomNormal(const RayRecord& ray) const override;
    Point3 getGeomNormalBunch(const RayBunch& b, const BunchHits& h, int slot) const override;
    Point3 getSmoothNormal(const RayRecord& ray) const override;
    Point3 getSmoothNormalBunch(const RayBunch& b, const BunchHits& h, int slot) const override;

    // Shading queries at along-coordinate v of a hit.
    Point3 getPointAt(float v) const;
    // 0 at the root of the hair, 1 at its tip.
    float getStrandCoordinate(float v) const;
    // The blend of the unit tangents at both knots, not renormalised.
    Point3 getTangentAt(float v) const;

  private:
    Point3 computeSmoothNormal(const Point3& d, float across, float along, const Point3& w0,
                               const Point3& w1) const;
};

// The tangent blend shared with the moving segment, for segment i of a hair with n knots;
// knotAt(j) gives knot j.
template <class KnotAt>
Point3 hairTangentAt(KnotAt knotAt, int n, int i, float v) {
    Point3 t0 = i > 0 ? knotAt(i + 1) - knotAt(i - 1) : knotAt(i + 1) - knotAt(i);
    Point3 t1 = i + 2 < n ? knotAt(i + 2) - knotAt(i) : knotAt(i + 1) - knotAt(i);
    return unitIfLong(t0) * (1 - v) + unitIfLong(t1) * v;
}
// Along-hair coordinate of segment i of a hair with n knots.
float hairStrandCoordinate(int n, int i, float v);

}  // namespace LumoUtils
