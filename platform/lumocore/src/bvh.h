// A 4-wide BVH over boxes. The build is a binned SAH binary tree (subtrees built on several
// threads when large) collapsed into nodes of four children, whose boxes are laid out per axis
// so one SSE test answers all four. Traversal keeps a fixed-size stack, visits the children a
// ray enters nearest first, skips what lies beyond the closest hit so far, and allocates
// nothing.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "lumocore/boxes.h"
#include "lumocore/ray.h"

namespace LumoUtils {

// Four children's boxes as box[lo/hi][axis][child]. A child with count 0 is a node, else a leaf
// of `count` items from `child` on. An unused slot has an inverted box no ray enters.
struct alignas(64) Bvh4Node {
    float box[2][3][4];
    std::uint32_t child[4];
    std::uint32_t count[4];
};
static_assert(sizeof(Bvh4Node) == 128);

// A ray prepared for box tests, in single precision. Zero direction components get a tiny
// stand-in, so the inverse stays finite and no slab test ever computes 0 * inf.
struct BoxRay {
    float org[3];
    float inv[3];
    int neg[3];
    // Where in a node's box array the planes a ray meets first (and last) along each axis
    // begin, in floats: set once per ray, so the node test indexes nothing.
    int nearPlane[3], farPlane[3];
    float tmin;

    explicit BoxRay(const RayRecord& r);
};

// The next float up (for finite x), without a library call on the hot path.
inline float nextUp(float x) {
    if (!(x < std::numeric_limits<float>::infinity()))
        return x;
    if (x == 0.0f)
        return std::numeric_limits<float>::denorm_min();
    std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    bits += x > 0.0f ? 1 : std::uint32_t(-1);
    return std::bit_cast<float>(bits);
}

// The smallest float not below d, so a bound taken from a double distance never culls a box
// the double would reach.
inline float floatAtLeast(double d) {
    float f = float(d);
    return double(f) < d ? nextUp(f) : f;
}

class Bvh {
  public:
    static constexpr int kMaxDepth = 100;

    // What a leaf of n items costs a ray, in item tests: n (items tested one by one), one (all
    // tested together, however many), or one per block of four (tested four at a time).
    enum class LeafCost : std::uint8_t { perItem, perLeaf, perBlockOfFour };

    // Items with empty or non-finite boxes are left out; order() lists the kept items in leaf
    // order. Leaves hold at most maxLeaf items where the SAH allows; maxLeaf 1 gives every item
    // its own box test. Leaves fill up as far as `cost` makes a fuller leaf cheaper.
    void build(const std::vector<StaticBox>& boxes, int threads = 1, int maxLeaf = 8,
               LeafCost cost = LeafCost::perItem);
    const std::vector<std::uint32_t>& order() const { return order_; }
    bool empty() const { return nodes_.empty(); }
    void clear() {
        nodes_.clear();
        order_.clear();
    }

    const std::vector<Bvh4Node>& nodes() const { return nodes_; }

    // Calls leaf(first, count, tmax) for every leaf the ray reaches before tmax, nearer leaves
    // first; the leaf may lower tmax.
    template <class Leaf>
    void traverse(const BoxRay& r, float& tmax, Leaf&& leaf) const {
        if (!nodes_.empty())
            traverse(nodes_[0], nodes_.data(), r, tmax, leaf);
    }
    // The same over a copy of nodes() kept elsewhere: the root, and the array its and every
    // other node's child indices refer to.
    template <class Leaf>
    static void traverse(const Bvh4Node& root, const Bvh4Node* nodes, const BoxRay& r, float& tmax,
                         Leaf&& leaf);

  private:
    std::vector<Bvh4Node> nodes_;
    std::vector<std::uint32_t> order_;
};

// Far distances are widened by this factor so rounding never culls a box the ray touches.
constexpr float kSlabWiden =
    1.0f + 2.0f * (3.0f * std::numeric_limits<float>::epsilon() * 0.5f) /
               (1.0f - 3.0f * std::numeric_limits<float>::epsilon() * 0.5f);

// Which of the node's four children the ray enters before tmax, as a bit mask, with their entry
// distances.
inline int hitChildren(const Bvh4Node& n, const BoxRay& r, float tmax, float tnear[4]) {
#if defined(__SSE2__)
    const float* box = &n.box[0][0][0];
    auto slab = [&](int a, __m128& nearT, __m128& farT) {
        const __m128 o = _mm_set1_ps(r.org[a]), inv = _mm_set1_ps(r.inv[a]);
        nearT = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box + r.nearPlane[a]), o), inv);
        farT = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box + r.farPlane[a]), o), inv);
    };
    __m128 nx, fx, ny, fy, nz, fz;
    slab(0, nx, fx);
    slab(1, ny, fy);
    slab(2, nz, fz);
    __m128 t0 = _mm_max_ps(_mm_max_ps(_mm_max_ps(_mm_set1_ps(r.tmin), nx), ny), nz);
    __m128 t1 = _mm_min_ps(
        _mm_min_ps(_mm_min_ps(_mm_set1_ps(std::numeric_limits<float>::infinity()), fx), fy), fz);
    t1 = _mm_min_ps(_mm_mul_ps(t1, _mm_set1_ps(kSlabWiden)), _mm_set1_ps(tmax));
    _mm_storeu_ps(tnear, t0);
    return _mm_movemask_ps(_mm_cmple_ps(t0, t1));
#else
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
        float t0 = r.tmin, t1 = std::numeric_limits<float>::infinity();
        for (int a = 0; a < 3; ++a) {
            float nearT = (n.box[r.neg[a]][a][k] - r.org[a]) * r.inv[a];
            float farT = (n.box[1 - r.neg[a]][a][k] - r.org[a]) * r.inv[a];
            t0 = nearT > t0 ? nearT : t0;
            t1 = farT < t1 ? farT : t1;
        }
        t1 *= kSlabWiden;
        t1 = t1 < tmax ? t1 : tmax;
        tnear[k] = t0;
        mask |= t0 <= t1 ? 1 << k : 0;
    }
    return mask;
#endif
}

template <class Leaf>
void Bvh::traverse(const Bvh4Node& root, const Bvh4Node* nodes, const BoxRay& r, float& tmax,
                   Leaf&& leaf) {
    struct Entry {
        std::uint32_t child;
        std::uint32_t count;
        float tnear;
    };
    // Each level leaves at most three siblings behind.
    Entry stack[3 * kMaxDepth + 4];
    int sp = 0;
    auto push = [&](const Bvh4Node& n, int k, float t) {
#if defined(__SSE2__)
        // The siblings are likely next; their loads overlap the nearest child's work.
        if (n.count[k] == 0) {
            const char* p = reinterpret_cast<const char*>(nodes + n.child[k]);
            _mm_prefetch(p, _MM_HINT_T0);
            _mm_prefetch(p + 64, _MM_HINT_T0);
        }
#endif
        stack[sp++] = {n.child[k], n.count[k], t};
    };
    const Bvh4Node* cur = &root;
    for (;;) {
        const Bvh4Node& n = *cur;
        float tn[4];
        int mask = hitChildren(n, r, tmax, tn);
        // The child to go on with: the nearest one hit (equal distances keep slot order), the
        // others stacked farthest first.
        Entry next;
        bool descend = mask != 0;
        if (descend) {
            const int k0 = std::countr_zero(unsigned(mask));
            mask &= mask - 1;
            int near = k0;
            if (mask != 0) {
                const int k1 = std::countr_zero(unsigned(mask));
                mask &= mask - 1;
                if (mask == 0) {
                    // Two children, the common case past one: no sort.
                    const bool swap = tn[k1] < tn[k0];
                    near = swap ? k1 : k0;
                    const int far = swap ? k0 : k1;
                    push(n, far, tn[far]);
                } else {
                    int order[4] = {k0, k1, 0, 0}, m = 2;
                    if (tn[k1] < tn[k0])
                        std::swap(order[0], order[1]);
                    for (; mask != 0; mask &= mask - 1) {
                        const int k = std::countr_zero(unsigned(mask));
                        int j = m++;
                        for (; j > 0 && tn[order[j - 1]] > tn[k]; --j)
                            order[j] = order[j - 1];
                        order[j] = k;
                    }
                    for (int i = m - 1; i > 0; --i)
                        push(n, order[i], tn[order[i]]);
                    near = order[0];
                }
            }
            next = {n.child[near], n.count[near], tn[near]};
        }
        // Leaves are taken here, and only here, so the leaf's code is inlined once.
        for (;;) {
            if (!descend) {
                if (sp == 0)
                    return;
                next = stack[--sp];
                if (next.tnear > tmax)
                    continue;
            }
            descend = false;
            if (next.count == 0)
                break;
            leaf(next.child, next.count, tmax);
        }
        cur = nodes + next.child;
    }
}

}  // namespace LumoUtils
