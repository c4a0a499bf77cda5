// Primitives traced through a BVH of their boxes: the frame's top-level primitives, and the
// children of every expanded dynamic primitive (DynNode).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bvh.h"
#include "capsule_block.h"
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
    // Items are reordered into leaf order; items with empty bounds are dropped. Leaves that all
    // offer capsules are packed unless `packLeaves` is false.
    void build(int threads, bool packLeaves = true);
    void clear();
    bool empty() const { return primitiveCount_ == 0; }
    std::size_t size() const { return primitiveCount_; }

    // Lowers ray.tmax to every hit found; expands dynamic primitives the ray reaches.
    void intersect(RayRecord& ray, int thread, DynamicPrimitiveServer& server) const;

  private:
    // Only while items are added, and kept out of line: every expanded primitive has a set.
    struct Additions {
        std::vector<PrimItem> items;
        std::vector<StaticBox> boxes;
    };
    struct Capsule {
        Point3 a, b;
        float radius;
    };

    // The nested sets of expanded children share the ray's box-test form.
    void trace(RayRecord& ray, const BoxRay& br, const CapsuleRay& cr, int thread,
               DynamicPrimitiveServer& server) const;
    const PrimItem* itemData() const {
        return reinterpret_cast<const PrimItem*>(block_.data() + nodeCount_);
    }
    const CapsuleBlock* capsuleData() const {
        return reinterpret_cast<const CapsuleBlock*>(block_.data() + capsuleStart_);
    }
    // Leaves of at most four items tested together: a leaf's child index names its capsule
    // block, which holds the items' capsules and primitives; there is no item array.
    void layOutPacked(const Bvh& bvh, const Additions& added, const std::vector<Capsule>& capsules);

    // After build, the root here, and the other BVH nodes followed by the items in leaf order
    // (and, packed, the capsule blocks) in one allocation: a ray entering an expanded primitive
    // loads the root together with the line that says the primitive is expanded, and finds the
    // rest without chasing pointers.
    Bvh4Node root_;
    std::vector<Bvh4Node> block_;
    std::uint32_t nodeCount_ = 0;
    std::uint32_t itemCount_ = 0;       // in the item array
    std::uint32_t primitiveCount_ = 0;  // in the set, packed or not
    std::uint32_t capsuleStart_ = 0;    // in nodes, where the capsule blocks begin
    bool packed_ = false;
    float magnitude_ = 0;  // the largest absolute coordinate of a capsule end
    std::unique_ptr<Additions> added_;
};

// Tests one leaf primitive; true on a hit, which is then the ray's closest so far.
bool intersectLeaf(GeometryGenerator* primitive, RayRecord& ray);
inline bool intersectLeaf(const PrimItem& item, RayRecord& ray) {
    return intersectLeaf(item.primitive, ray);
}

// The box a primitive covers over its whole time interval.
StaticBox primitiveBounds(GeometryGenerator* primitive, bool moving);

enum DynState : std::uint32_t { kCollapsed = 0, kExpanding = 1, kExpanded = 2 };

// A child expanded together with its parent (it expands with its parent, see
// lumocore/expansion_hints.h): what its expansion answered and how many leaves it gave.
struct FlattenedChild {
    GeometryGenerator* primitive;
    std::int32_t bytes;
    std::int32_t leaves;
};

// Four cache lines, all of which a ray reads at once: the state, then the children's root
// and the block with the rest of them.
struct alignas(64) DynNode {
    std::atomic<std::uint32_t> state{kCollapsed};
    bool moving = false;
    GeometryGenerator* primitive = nullptr;
    std::unique_ptr<DynNode[]> childStore;  // the expandable children, side by side
    // Children that expanded with this node; their leaves are traced among its children.
    std::unique_ptr<FlattenedChild[]> flattened;
    std::uint32_t childCount = 0;  // of childStore
    std::uint32_t flattenedCount = 0;
    std::int64_t bytes = 0;   // what its own expansion answered
    std::uint64_t stamp = 0;  // expansion order, for collapsing the oldest first
    PrimitiveSet children;
};
static_assert(sizeof(DynNode) == 256);

}  // namespace LumoUtils
