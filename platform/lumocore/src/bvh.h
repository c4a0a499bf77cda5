// A binary BVH over boxes: binned SAH build (subtrees built on several threads when large) and
// a stack traversal that visits the nearer child first. Nodes are 32 bytes; traversal touches
// nothing but the node array and the caller's leaves, and allocates nothing.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "lumocore/boxes.h"
#include "lumocore/ray.h"

namespace LumoUtils {

struct BvhNode {
    float lo[3];
    std::uint32_t index;  // leaf: first item; inner: the second child (the first follows)
    float hi[3];
    std::uint32_t meta;  // leaf: item count; inner: kInner | split axis

    static constexpr std::uint32_t kInner = 0x80000000u;
    bool isLeaf() const { return (meta & kInner) == 0; }
};
static_assert(sizeof(BvhNode) == 32);

// A ray prepared for box tests, in single precision.
struct BoxRay {
    float org[3];
    float inv[3];
    int neg[3];
    float tmin;

    explicit BoxRay(const RayRecord& r);
};

class Bvh {
  public:
    static constexpr int kMaxDepth = 100;

    // Items with empty boxes are left out; order() lists the kept items in leaf order.
    void build(const std::vector<StaticBox>& boxes, int threads = 1);
    const std::vector<BvhNode>& nodes() const { return nodes_; }
    const std::vector<std::uint32_t>& order() const { return order_; }
    bool empty() const { return nodes_.empty(); }
    void clear() {
        nodes_.clear();
        order_.clear();
    }

    // Calls leaf(first, count, tmax) for every leaf the ray reaches before tmax, nearer leaves
    // first; the leaf may lower tmax.
    template <class Leaf>
    void traverse(const BoxRay& r, float& tmax, Leaf&& leaf) const;

  private:
    std::vector<BvhNode> nodes_;
    std::vector<std::uint32_t> order_;
};

// Far distances are widened by this factor so rounding never culls a box the ray touches.
constexpr float kSlabWiden =
    1.0f + 2.0f * (3.0f * std::numeric_limits<float>::epsilon() * 0.5f) /
               (1.0f - 3.0f * std::numeric_limits<float>::epsilon() * 0.5f);

inline bool hitNode(const BvhNode& n, const BoxRay& r, float tmax) {
    const float* b = n.lo;  // lo at b[0..2], hi at b[4..6]
    float tx0 = (b[4 * r.neg[0] + 0] - r.org[0]) * r.inv[0];
    float tx1 = (b[4 * (1 - r.neg[0]) + 0] - r.org[0]) * r.inv[0];
    float ty0 = (b[4 * r.neg[1] + 1] - r.org[1]) * r.inv[1];
    float ty1 = (b[4 * (1 - r.neg[1]) + 1] - r.org[1]) * r.inv[1];
    float tz0 = (b[4 * r.neg[2] + 2] - r.org[2]) * r.inv[2];
    float tz1 = (b[4 * (1 - r.neg[2]) + 2] - r.org[2]) * r.inv[2];
    float t0 = tx0 > ty0 ? tx0 : ty0;
    t0 = t0 > tz0 ? t0 : tz0;
    t0 = t0 > r.tmin ? t0 : r.tmin;
    float t1 = tx1 < ty1 ? tx1 : ty1;
    t1 = t1 < tz1 ? t1 : tz1;
    t1 *= kSlabWiden;
    t1 = t1 < tmax ? t1 : tmax;
    return t0 <= t1;
}

template <class Leaf>
void Bvh::traverse(const BoxRay& r, float& tmax, Leaf&& leaf) const {
    if (nodes_.empty())
        return;
    std::uint32_t stack[kMaxDepth + 4];
    int sp = 0;
    std::uint32_t cur = 0;
    const BvhNode* nodes = nodes_.data();
    for (;;) {
        const BvhNode& n = nodes[cur];
        if (hitNode(n, r, tmax)) {
            if (!n.isLeaf()) {
                int axis = int(n.meta & 3u);
                std::uint32_t nearChild = r.neg[axis] ? n.index : cur + 1;
                std::uint32_t farChild = r.neg[axis] ? cur + 1 : n.index;
                stack[sp++] = farChild;
                cur = nearChild;
                continue;
            }
            leaf(n.index, n.meta, tmax);
        }
        if (sp == 0)
            return;
        cur = stack[--sp];
    }
}

}  // namespace LumoUtils
