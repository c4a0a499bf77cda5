#include "primitive_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <type_traits>

#include "lumocore/leaf_bounds.h"
#include "lumocore/primitive_server.h"

namespace LumoUtils {

StaticBox primitiveBounds(GeometryGenerator* primitive, bool moving) {
    if (moving) {
        MovingBox box;
        static_cast<MovingDynamicPrimitive*>(primitive)->getBBox(box);
        return box.sweep();
    }
    StaticBox box;
    static_cast<StaticDynamicPrimitive*>(primitive)->getBBox(box);
    return box;
}

void PrimitiveSet::add(const PrimItem& item, const StaticBox& bounds) {
    if (!added_)
        added_ = std::make_unique<Additions>();
    added_->items.push_back(item);
    added_->boxes.push_back(bounds);
}

namespace {

// The capsules of all items, or none when some item is expandable or offers no capsule.
template <class Capsule>
bool collectCapsules(const std::vector<PrimItem>& items, std::vector<Capsule>& out) {
    out.clear();
    out.reserve(items.size());
    for (const PrimItem& item : items) {
        const auto* bounded =
            item.node ? nullptr : dynamic_cast<const CapsuleBounded*>(item.primitive);
        Capsule c;
        if (!bounded || !bounded->getCapsule(c.a, c.b, c.radius) || !(c.radius >= 0)) {
            out.clear();
            return false;
        }
        out.push_back(c);
    }
    return !out.empty();
}

}  // namespace

void PrimitiveSet::build(int threads, bool packLeaves) {
    std::unique_ptr<Additions> added = std::move(added_);
    if (!added)
        added = std::make_unique<Additions>();
    block_ = {};
    nodeCount_ = itemCount_ = primitiveCount_ = capsuleStart_ = 0;
    packed_ = false;
    magnitude_ = 0;
    std::vector<Capsule> capsules;
    const bool packed = packLeaves && collectCapsules(added->items, capsules);
    // One item per leaf unless packed: reaching a leaf expands its item, so the ray must have
    // entered that item's own box, and a virtual intersect is dearer than the box test that
    // can spare it. Packed leaves test four capsules at once, as cheap as one box test.
    Bvh bvh;
    bvh.build(added->boxes, threads, packed ? 4 : 1,
              packed ? Bvh::LeafCost::perLeaf : Bvh::LeafCost::perItem);
    static_assert(sizeof(Bvh4Node) % alignof(PrimItem) == 0);
    static_assert(std::is_trivially_copyable_v<PrimItem>);
    const std::vector<Bvh4Node>& nodes = bvh.nodes();
    if (nodes.empty())
        return;
    // The root moves out of the array, so every node index drops by one; unused slots (count
    // 0, child 0) are never entered and keep theirs.
    nodeCount_ = std::uint32_t(nodes.size() - 1);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Bvh4Node n = nodes[i];
        for (int k = 0; k < 4; ++k)
            if (n.count[k] == 0 && n.child[k] > 0)
                --n.child[k];
        if (i == 0)
            root_ = n;
        else
            block_.push_back(n);
    }
    primitiveCount_ = std::uint32_t(bvh.order().size());
    // A build that reached its depth limit may leave a larger leaf than a block holds; such a
    // set is traced item by item.
    bool fits = packed;
    for (std::size_t i = 0; fits && i < nodes.size(); ++i)
        for (int k = 0; k < 4; ++k)
            fits = fits && nodes[i].count[k] <= 4;
    if (fits) {
        layOutPacked(bvh, *added, capsules);
        return;
    }
    itemCount_ = primitiveCount_;
    const std::size_t itemNodes =
        (std::size_t(itemCount_) * sizeof(PrimItem) + sizeof(Bvh4Node) - 1) / sizeof(Bvh4Node);
    block_.resize(nodeCount_ + itemNodes);
    auto* out = reinterpret_cast<PrimItem*>(block_.data() + nodeCount_);
    for (std::uint32_t i = 0; i < itemCount_; ++i)
        new (out + i) PrimItem(added->items[bvh.order()[i]]);
}

void PrimitiveSet::layOutPacked(const Bvh& bvh, const Additions& added,
                                const std::vector<Capsule>& capsules) {
    auto eachNode = [&](auto visit) {
        visit(root_);
        for (std::uint32_t i = 0; i < nodeCount_; ++i)
            visit(block_[i]);
    };
    std::uint32_t leaves = 0;
    eachNode([&](Bvh4Node& n) {
        for (int k = 0; k < 4; ++k)
            leaves += n.count[k] > 0 ? 1 : 0;
    });
    static_assert(sizeof(Bvh4Node) % alignof(CapsuleBlock) == 0);
    packed_ = true;
    capsuleStart_ = nodeCount_;
    block_.resize(nodeCount_ + (std::size_t(leaves) * sizeof(CapsuleBlock) + sizeof(Bvh4Node) - 1) /
                                   sizeof(Bvh4Node));
    auto* blocks = reinterpret_cast<CapsuleBlock*>(block_.data() + capsuleStart_);
    const std::vector<std::uint32_t>& order = bvh.order();
    std::uint32_t leaf = 0;
    eachNode([&](Bvh4Node& n) {
        for (int k = 0; k < 4; ++k) {
            if (n.count[k] == 0)
                continue;
            CapsuleBlock& b = *new (blocks + leaf) CapsuleBlock;
            CapsuleBlock::clear(b);
            for (std::uint32_t j = 0; j < n.count[k]; ++j) {
                const std::uint32_t item = order[n.child[k] + j];
                const Capsule& c = capsules[item];
                b.set(int(j), added.items[item].primitive, c.a, c.b, c.radius);
                for (int a = 0; a < 3; ++a)
                    magnitude_ = std::max({magnitude_, std::fabs(c.a[a]), std::fabs(c.b[a])});
            }
            n.child[k] = leaf++;
        }
    });
}

void PrimitiveSet::clear() {
    block_ = {};
    nodeCount_ = itemCount_ = primitiveCount_ = capsuleStart_ = 0;
    packed_ = false;
    magnitude_ = 0;
    added_.reset();
}

bool intersectLeaf(GeometryGenerator* primitive, RayRecord& ray) {
    GeometryGenerator* before = ray.hitPrimitive;
    ray.hitPrimitive = nullptr;
    if (primitive->intersectRay(ray)) {
        if (!ray.hitPrimitive)
            ray.hitPrimitive = primitive;
        ray.tmax = std::min(ray.tmax, ray.hitT);
        ray.hitTriangle = -1;
        return true;
    }
    ray.hitPrimitive = before;
    return false;
}

void PrimitiveSet::intersect(RayRecord& ray, int thread, DynamicPrimitiveServer& server) const {
    if (empty())
        return;
    trace(ray, BoxRay(ray), CapsuleRay(ray), thread, server);
}

void PrimitiveSet::trace(RayRecord& ray, const BoxRay& br, const CapsuleRay& cr, int thread,
                         DynamicPrimitiveServer& server) const {
    if (primitiveCount_ == 0)
        return;
    float tmax = floatAtLeast(ray.tmax);
    if (!(tmax > br.tmin))
        return;
    const PrimItem* items = itemData();
#if defined(__SSE2__)
    // A small set's items are read right after its root: start loading them with it.
    const char* first = reinterpret_cast<const char*>(items);
    for (std::uint32_t line = 0; line < (std::min<std::uint32_t>(itemCount_, 8) + 1) / 2; ++line)
        _mm_prefetch(first + 64 * line, _MM_HINT_T0);
#endif
    if (packed_) {
        const float margin = cr.margin(magnitude_);
        const CapsuleBlock* blocks = capsuleData();
        Bvh::traverse(root_, block_.data(), br, tmax,
                      [&](std::uint32_t first, std::uint32_t count, float& tm) {
                          const CapsuleBlock& b = blocks[first];
                          int mask = hitCapsules(b, cr, margin, br.tmin, tm, int(count));
                          for (; mask != 0; mask &= mask - 1)
                              intersectLeaf(b.primitive[std::countr_zero(unsigned(mask))], ray);
                          tm = std::min(tm, floatAtLeast(ray.tmax));
                      });
        return;
    }
    Bvh::traverse(root_, block_.data(), br, tmax,
                  [&](std::uint32_t first, std::uint32_t count, float& tm) {
                      for (std::uint32_t i = first; i < first + count; ++i) {
                          const PrimItem& item = items[i];
                          const double before = ray.hitT;
                          if (item.node) {
                              // The expanded state is checked here so the common case costs no
                              // call.
                              if (item.node->state.load(std::memory_order_acquire) != kExpanded)
                                  server.ensureExpanded(*item.node, thread);
                              item.node->children.trace(ray, br, cr, thread, server);
                          } else {
                              intersectLeaf(item, ray);
                          }
                          // A hit inside a top-level item renders that item's node; the
                          // children's -1 is overwritten by the item that holds them.
                          if (ray.hitT != before)
                              ray.hitNode = item.nodeIndex;
                      }
                      tm = std::min(tm, floatAtLeast(ray.tmax));
                  });
}

}  // namespace LumoUtils
