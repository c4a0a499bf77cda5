#include "primitive_set.h"

#include <algorithm>
#include <new>
#include <type_traits>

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

void PrimitiveSet::build(int threads) {
    // One item per leaf: reaching a leaf expands its item, so the ray must have entered that
    // item's own box, and a virtual intersect is dearer than the box test that can spare it.
    std::unique_ptr<Additions> added = std::move(added_);
    if (!added)
        added = std::make_unique<Additions>();
    Bvh bvh;
    bvh.build(added->boxes, threads, 1);
    static_assert(sizeof(Bvh4Node) % alignof(PrimItem) == 0);
    static_assert(std::is_trivially_copyable_v<PrimItem>);
    const std::vector<Bvh4Node>& nodes = bvh.nodes();
    std::size_t itemNodes =
        (bvh.order().size() * sizeof(PrimItem) + sizeof(Bvh4Node) - 1) / sizeof(Bvh4Node);
    block_ = {};
    nodeCount_ = 0;
    itemCount_ = 0;
    if (nodes.empty())
        return;
    // The root moves out of the array, so every node index drops by one; unused slots (count
    // 0, child 0) are never entered and keep theirs.
    nodeCount_ = std::uint32_t(nodes.size() - 1);
    block_ = std::vector<Bvh4Node>(nodeCount_ + itemNodes);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Bvh4Node n = nodes[i];
        for (int k = 0; k < 4; ++k)
            if (n.count[k] == 0 && n.child[k] > 0)
                --n.child[k];
        (i == 0 ? root_ : block_[i - 1]) = n;
    }
    itemCount_ = std::uint32_t(bvh.order().size());
    auto* out = reinterpret_cast<PrimItem*>(block_.data() + nodeCount_);
    for (std::uint32_t i = 0; i < itemCount_; ++i)
        new (out + i) PrimItem(added->items[bvh.order()[i]]);
}

void PrimitiveSet::clear() {
    block_ = {};
    nodeCount_ = 0;
    itemCount_ = 0;
    added_.reset();
}

bool intersectLeaf(const PrimItem& item, RayRecord& ray) {
    GeometryGenerator* before = ray.hitPrimitive;
    ray.hitPrimitive = nullptr;
    if (item.primitive->intersectRay(ray)) {
        if (!ray.hitPrimitive)
            ray.hitPrimitive = item.primitive;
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
    trace(ray, BoxRay(ray), thread, server);
}

void PrimitiveSet::trace(RayRecord& ray, const BoxRay& br, int thread,
                         DynamicPrimitiveServer& server) const {
    if (itemCount_ == 0)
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
                              item.node->children.trace(ray, br, thread, server);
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
