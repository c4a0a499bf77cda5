// Primitives traced through a BVH of their boxes: the frame's top-level primitives, and the
// children of every expanded dynamic primitive (DynNode).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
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
};

class PrimitiveSet {
  public:
    void add(const PrimItem& item, const StaticBox& bounds);
    // Items are reordered into leaf order; items with empty bounds are dropped.
    void build(int threads);
    void clear();
    bool empty() const { return items_.empty(); }
    const std::vector<PrimItem>& items() const { return items_; }

    // Lowers ray.tmax to every hit found; expands dynamic primitives the ray reaches.
    void intersect(RayRecord& ray, int thread, DynamicPrimitiveServer& server) const;

  private:
    // The nested sets of expanded children share the ray's box-test form.
    void trace(RayRecord& ray, const BoxRay& br, int thread, DynamicPrimitiveServer& server) const;

    std::vector<PrimItem> items_;
    std::vector<StaticBox> boxes_;
    Bvh bvh_;
};

// Tests one leaf primitive; true on a hit, which is then the ray's closest so far.
bool intersectLeaf(const PrimItem& item, RayRecord& ray);

// The box a primitive covers over its whole time interval.
StaticBox primitiveBounds(GeometryGenerator* primitive, bool moving);

enum DynState : std::uint32_t { kCollapsed = 0, kExpanding = 1, kExpanded = 2 };

struct DynNode {
    std::atomic<std::uint32_t> state{kCollapsed};
    GeometryGenerator* primitive = nullptr;
    bool moving = false;
    PrimitiveSet children;
    std::vector<std::unique_ptr<DynNode>> childNodes;
    std::int64_t bytes = 0;   // what its expansion answered
    std::uint64_t stamp = 0;  // expansion order, for collapsing the oldest first
};

}  // namespace LumoUtils
