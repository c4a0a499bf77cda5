#include "primitive_set.h"

#include <algorithm>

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
    items_.push_back(item);
    boxes_.push_back(bounds);
}

void PrimitiveSet::build(int threads) {
    // One item per leaf: reaching a leaf expands its item, so the ray must have entered that
    // item's own box, and a virtual intersect is dearer than the box test that can spare it.
    bvh_.build(boxes_, threads, 1);
    std::vector<PrimItem> ordered;
    ordered.reserve(bvh_.order().size());
    for (std::uint32_t i : bvh_.order())
        ordered.push_back(items_[i]);
    items_ = std::move(ordered);
    boxes_.clear();
    boxes_.shrink_to_fit();
}

void PrimitiveSet::clear() {
    items_.clear();
    boxes_.clear();
    bvh_.clear();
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
    if (bvh_.empty())
        return;
    trace(ray, BoxRay(ray), thread, server);
}

void PrimitiveSet::trace(RayRecord& ray, const BoxRay& br, int thread,
                         DynamicPrimitiveServer& server) const {
    if (bvh_.empty())
        return;
    float tmax = floatAtLeast(ray.tmax);
    if (!(tmax > br.tmin))
        return;
    const PrimItem* items = items_.data();
    bvh_.traverse(br, tmax, [&](std::uint32_t first, std::uint32_t count, float& tm) {
        for (std::uint32_t i = first; i < first + count; ++i) {
            const PrimItem& item = items[i];
            if (item.node) {
                // The expanded state is checked here so the common case costs no call.
                if (item.node->state.load(std::memory_order_acquire) != kExpanded)
                    server.ensureExpanded(*item.node, thread);
                item.node->children.trace(ray, br, thread, server);
            } else {
                intersectLeaf(item, ray);
            }
        }
        tm = std::min(tm, floatAtLeast(ray.tmax));
    });
}

}  // namespace LumoUtils
