// A face of the fur's source mesh as the renderer sees it: a box over the face's hairs that
// expands into one strand per surviving hair when a ray first enters it. The hairs are never
// stored: every expansion regenerates them from (face, hair index).
#pragma once

#include "hair_generator.h"
#include "leaf_forwarding.h"
#include "moving_hair_strand.h"
#include "static_hair_strand.h"

namespace LumoUtils {

// The most knots a fur hair has; per-hair buffers of that size live on the stack.
inline constexpr int kMaxFurKnots = 100;

// What a fur face calls back on the primitive that made it: the hair generator, and the knot
// blocks its strands keep their arrays in.
template <class Box>
class FurGeneratorPrimitive : public ForwardsNormalsToLeaf<DynamicPrimitive<Box>>,
                              public HairGenerator {
  public:
    // Room for the knot arrays of one hair (3 arrays of getNumKnots() points, 6 when the hair
    // moves); null when none can be had.
    virtual Point3* allocKnotBlock(int thread) = 0;
    virtual void freeKnotBlock(Point3* block, int thread) = 0;
};
using StaticHairGenerator = FurGeneratorPrimitive<StaticBox>;
using MovingHairGenerator = FurGeneratorPrimitive<MovingBox>;

// The along-segment parameter of the point of the hit segment's axis closest to the ray,
// within the segment (0 at knot k0, 1 at knot k1).
float closestApproach(const double origin[3], const float dir[3], const Point3& k0,
                      const Point3& k1);

class StaticFurFace : public ForwardsNormalsToLeaf<StaticDynamicPrimitive> {
  public:
    // Bytes a strand with n knots counts for in the renderer's memory account.
    static constexpr int strandBytes(int n) { return 36 * n + 112; }

    StaticFurFace() = default;
    ~StaticFurFace() override;
    StaticFurFace(const StaticFurFace&) = delete;
    StaticFurFace& operator=(const StaticFurFace&) = delete;

    // Computes the box by generating every hair without side vectors, unless `knownBox`
    // gives the box that pass found before for the same face. `idSlot`, when given, keeps the
    // face's strand ids for the owner, so that a face made anew reuses them.
    void init(StaticHairGenerator* owner, int faceId, int strandCount, const Point3 corners[3],
              const Point3 normals[3], const StaticBox* knownBox = nullptr, int* idSlot = nullptr);
    StaticHairStrand* newStrand(int hairId);
    // The root (u, v, w) of the hair the ray hit; `along` gets the hit's segment fraction.
    Point3 getHitRoot(const RayRecord& ray, float& along) const;

    int canExpand() const override { return 1; }
    void getBBox(StaticBox& out) const override { out = box; }
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int axis, float position, StaticBox& left, StaticBox& right) const override;
    int expandChildren(DynamicPrimitiveServer& server, int thread) override;
    int collapseChildren(DynamicPrimitiveServer& server, int thread) override;

    StaticHairGenerator& generator() const { return *static_cast<StaticHairGenerator*>(owner); }
    int numStrands() const;

    StaticHairStrand* strandHead = nullptr;
    StaticHairStrand* strandTail = nullptr;
    int firstStrandId = -1;  // reserved at the first expansion, kept over collapses
    int strandCount = 0;     // candidate hairs, indices 0 to strandCount - 1
    Point3 corners[3];
    Point3 normals[3];
    StaticBox box;

  private:
    void freeStrands(DynamicPrimitiveServer* server, int thread);
    int* idSlot_ = nullptr;
};

class MovingFurFace : public MovingDynamicPrimitive {
  public:
    static constexpr int strandBytes(int n) { return 72 * n + 184; }

    MovingFurFace() = default;
    ~MovingFurFace() override;
    MovingFurFace(const MovingFurFace&) = delete;
    MovingFurFace& operator=(const MovingFurFace&) = delete;

    void init(MovingHairGenerator* owner, int faceId, int strandCount, float t0,
              const Point3 corners0[3], const Point3 normals0[3], float t1,
              const Point3 corners1[3], const Point3 normals1[3],
              const MovingBox* knownBox = nullptr, int* idSlot = nullptr);
    MovingHairStrand* newStrand(int hairId);
    // Hair h generated at both ends of the interval: the first arrays get the values at time
    // 0, the second the velocities. Side arrays may be null (all four of them). 0 when culled.
    int generateBothEnds(int hair, Point3* knots0, Point3* sideA0, Point3* sideB0, Point3* knotVel,
                         Point3* sideAVel, Point3* sideBVel) const;
    Point3 getHitRoot(const RayRecord& ray, float& along) const;
    // The corners at ray time `time`, linear between the two ends.
    void getCornersAt(float time, Point3 out[3]) const;

    int canExpand() const override { return 1; }
    void getBBox(MovingBox& out) const override { out = box; }
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int split, float position, MovingBox& left, MovingBox& right) const override;
    int expandChildren(DynamicPrimitiveServer& server, int thread) override;
    int collapseChildren(DynamicPrimitiveServer& server, int thread) override;

    MovingHairGenerator& generator() const { return *static_cast<MovingHairGenerator*>(owner); }
    int numStrands() const;

    MovingHairStrand* strandHead = nullptr;
    MovingHairStrand* strandTail = nullptr;
    int strandCount = 0;
    float t0 = 0;
    Point3 corners0[3];
    Point3 normals0[3];
    float t1 = 1;
    Point3 corners1[3];
    Point3 normals1[3];
    int firstStrandId = -1;
    MovingBox box;

  private:
    void freeStrands(DynamicPrimitiveServer* server, int thread);
    int* idSlot_ = nullptr;
};

// The first strand id a face keeps: reserved once, then remembered in the owner's slot.
int reserveStrandIds(DynamicPrimitiveServer& server, int count, int current, int* slot);

}  // namespace LumoUtils
