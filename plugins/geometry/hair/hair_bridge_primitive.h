// The one primitive a hair bridge registers per frame (or per shutter interval): a box over
// all strands of the bridged hair that expands into one strand per hair, each pointing
// straight into the hair buffer's arrays; strands expand into segment lines. A hair of many
// strands expands into groups of nearby strands first (hair_bridge_group.h). It is also the
// hair generator its strands ask for knot counts, and it fills the hit record when a ray hits
// one of its hairs.
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "hair_bridge_group.h"
#include "hair_buffer.h"
#include "moving_hair_strand.h"
#include "static_hair_strand.h"

namespace LumoUtils {

// What a bridge primitive hands out with its hits, and two values of the frame data it is
// given at set-up and keeps.
struct HairBridgeShading {
    RenderShadeable* shadeable = nullptr;
    RenderSurfaceProperties* surface = nullptr;
    RenderShadeData* shadeData = nullptr;
    RenderShadeInstance* shadeInstance = nullptr;
    const void* frameValues[2] = {nullptr, nullptr};
};

// The parameter of the point of segment (p0, p1)'s line closest to the ray's line; 0 when the
// ray runs along the segment. Not clamped to the segment.
float segmentFraction(const double origin[3], const float dir[3], const Point3& p0,
                      const Point3& p1);

template <class Buffer, class Strand, class Box>
class HairBridgePrimitive : public HairGeneratorBase, public DynamicPrimitive<Box> {
  public:
    static constexpr bool kMoving = std::is_same_v<Box, MovingBox>;
    // Bytes a strand counts for in the renderer's memory account.
    static constexpr int kStrandBytes = kMoving ? 184 : 112;
    // A hair of more strands than this expands into groups of at most this many: enough
    // groups for every render thread to build its own, each large enough that a ray meets
    // few group boxes.
    static constexpr int kGroupStrands = 256;
    using Group = HairBridgeGroup<Buffer, Strand, Box>;

    ~HairBridgePrimitive() override;

    // Keeps the shading objects and the buffer, forgets the strand ids and builds the box.
    void update(const HairBridgeShading& shading, const Buffer* hair);

    int getNumSides() const override { return 3; }
    int getStrandNumKnots(int strandId) const override;
    int getNumKnots() const override { return 0; }
    void getSideTables(const float** first, const float** second) const override {
        *first = *second = nullptr;
    }
    int getFlatNormals(const Point3*, const Point3*, const Point3*) const override { return 0; }

    int canExpand() const override { return 1; }
    int getMemoryUsage() const override { return 0; }
    // Bunches are traced ray by ray by the caller.
    void setIntersectionDataBunch(const RayBunch&, const BunchHits&, HitRecord*, const int*,
                                  int) const override;
    void setIntersectionData(const RayRecord& ray, HitRecord& hit, int thread) const override;
    // The strand's index among this primitive's strands.
    int strandIndex(const Strand& strand) const { return strand.id - firstStrandId_; }
    void getBBox(Box& out) const override { out = box_; }
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int split, float position, Box& left, Box& right) const override;
    int expandChildren(DynamicPrimitiveServer& server, int thread) override;
    int collapseChildren(DynamicPrimitiveServer& server, int thread) override;

    RenderShadeable* getShadeable(const RayRecord&, const HitRecord&, int) const override {
        return shading_.shadeable;
    }
    RenderShadeInstance* getShadeInstance(const RayRecord&, const HitRecord&, int) const override {
        return shading_.shadeInstance;
    }
    RenderShadeData* getShadeData(const RayRecord&, const HitRecord&, int) const override {
        return shading_.shadeData;
    }
    RenderSurfaceProperties* getSurfaceProperties(const RayRecord&, const HitRecord&,
                                                  int) const override {
        return shading_.surface;
    }

    const Buffer* hair() const { return hair_; }
    int firstStrandId() const { return firstStrandId_; }
    const HairBridgeShading& shading() const { return shading_; }
    // The groups of the current expansion; none when the hair expanded into its strands.
    int groupCount() const { return groupCount_; }
    const Group& group(int g) const { return groups_[std::size_t(g)]; }

    // For the groups: the strand at a position of the grouping order, and the set-up of a
    // strand of this primitive (its id set) under a parent box.
    int strandAt(int position) const { return order_[std::size_t(position)]; }
    void setUpStrand(Strand& strand, const Box& parent) const;

  private:
    int expandStrands(DynamicPrimitiveServer& server, int thread);
    int expandGroups(DynamicPrimitiveServer& server, int thread);
    std::vector<Box> groupBoxes(const std::vector<int>& ends) const;

    const Buffer* hair_ = nullptr;
    HairBridgeShading shading_;
    Box box_;
    Strand* head_ = nullptr;
    Strand* tail_ = nullptr;
    int firstStrandId_ = -1;
    // Of a grouped expansion, reserved with the strands' ids and kept as long: a strand's
    // segments take the ids from its first point's on (a strand of n points has n - 1).
    int firstSegmentId_ = -1;
    int firstGroupId_ = -1;
    std::vector<int> order_;
    std::unique_ptr<Group[]> groups_;
    int groupCount_ = 0;
    int groupBytes_ = 0;
};

using StaticHairBridgePrimitive = HairBridgePrimitive<HairBuffer, StaticHairStrand, StaticBox>;
using MovingHairBridgePrimitive =
    HairBridgePrimitive<MovingHairBuffer, MovingHairStrand, MovingBox>;

// Strand, segment and fraction of a hit on a bridge primitive's hair; false when the hit is
// not on a segment line of one.
template <class Primitive>
bool bridgeHitOf(const HitRecord& hit, const Primitive*& primitive, int& strand, int& segment,
                 float& fraction);

}  // namespace LumoUtils
