// Primitives traced through a BVH of their boxes: the frame's top-level primitives, and the
// children of every expanded dynamic primitive (DynNode).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bvh.h"
#include "lumocore/primitive.h"

namespace LumoUtils {

struct DynNode;

struct PrimItem {
    GeometryGenerator* primitive;
    DynNode* node;  // set for a primitive that expands; traced through its children
    GeometryGenerator* owner;
    int id;
    int nodeIndex = -1;  // a top-level item's node in the core's table, else -1
};

class PrimitiveSet {
  public:
    void add(const PrimItem& item, const StaticBox& bounds);
    // Items are reordered into leaf order; items with empty bounds are dropped.
    void build(int threads);
    void clear();
    bool empty() const { return itemCount_ == 0; }
    std::span<const PrimItem> items() const { return {itemData(), itemCount_}; }

    // Lowers ray.tmax to every hit found; expands dynamic primitives the ray reaches.
    void intersect(RayRecord& ray, int thread, DynamicPrimitiveServer& server) const;

  private:
    // The nested sets of expanded children share the ray's box-test form.
    void trace(RayRecord& ray, const BoxRay& br, int thread, DynamicPrimitiveServer& server) const;
    const PrimItem* itemData() const {
        return reinterpret_cast<const PrimItem*>(block_.data() + nodeCount_);
    }

    // After build, the root here, and the other BVH nodes followed by the items in leaf order
    // in one allocation: a ray entering an expanded primitive loads the root together with the
    // line that says the primitive is expanded, and finds the rest without chasing pointers.
    Bvh4Node root_;
    std::vector<Bvh4Node> block_;
    std::uint32_t nodeCount_ = 0;
    std::uint32_t itemCount_ = 0;
    // Only while items are added, and kept out of line: every expanded primitive has a set.
    struct Additions {
        std::vector<PrimItem> items;
        std::vector<StaticBox> boxes;
    };
    std::unique_ptr<Additions> added_;
};

// Tests one leaf primitive; true on a hit, which is then the ray's closest so far.
bool intersectLeaf(const PrimItem& item, RayRecord& ray);

// The box a primitive covers over its whole time interval.
StaticBox primitiveBounds(GeometryGenerator* primitive, bool moving);

enum DynState : std::uint32_t { kCollapsed = 0, kExpanding = 1, kExpanded = 2 };

// Four cache lines, all of which a ray reads at once: the state, then the children's root
// and the block with the rest of them.
struct alignas(64) DynNode {
    std::atomic<std::uint32_t> state{kCollapsed};
    bool moving = false;
    GeometryGenerator* primitive = nullptr;
    std::unique_ptr<DynNode[]> childStore;  // the expandable children, side by side
    std::vector<DynNode*> childNodes;
    std::int64_t bytes = 0;   // what its expansion answered
    std::uint64_t stamp = 0;  // expansion order, for collapsing the oldest first
    PrimitiveSet children;
};
static_assert(sizeof(DynNode) == 256);

}  // namespace LumoUtils
