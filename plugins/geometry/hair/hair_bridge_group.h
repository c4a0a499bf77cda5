// A part of a large bridged hair: a box over strands of the bridge primitive that lie close
// together, expanding into them when a ray first enters it. A bridge over many strands
// expands into such parts rather than into every strand at once, so that the strands are
// built only where rays come, on the render threads whose rays arrive there, side by side, and
// no single expansion holds the records of the whole hair in flight.
#pragma once

#include "lumocore/primitive.h"

namespace LumoUtils {

template <class Buffer, class Strand, class Box>
class HairBridgePrimitive;

template <class Buffer, class Strand, class Box>
class HairBridgeGroup : public DynamicPrimitive<Box> {
  public:
    using Bridge = HairBridgePrimitive<Buffer, Strand, Box>;

    HairBridgeGroup() = default;
    ~HairBridgeGroup() override;
    HairBridgeGroup(const HairBridgeGroup&) = delete;
    HairBridgeGroup& operator=(const HairBridgeGroup&) = delete;

    // Strands at positions first to first + count - 1 of the bridge's grouping order; the
    // bridge answers the shading queries of the group's strands.
    void init(Bridge* bridge, int id, int first, int count, const Box& box);
    int strandCount() const { return count_; }

    int canExpand() const override { return 1; }
    void getBBox(Box& out) const override { out = box_; }
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int split, float position, Box& left, Box& right) const override;
    int expandChildren(DynamicPrimitiveServer& server, int thread) override;
    int collapseChildren(DynamicPrimitiveServer& server, int thread) override;

  private:
    const Bridge* bridge_ = nullptr;
    Strand* head_ = nullptr;
    Strand* tail_ = nullptr;
    int first_ = 0;
    int count_ = 0;
    Box box_;
};

}  // namespace LumoUtils
