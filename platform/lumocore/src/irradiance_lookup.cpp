// Irradiance-map lookups outside the prepass: the k nearest stored samples within a radius,
// blended with weights falling linearly to 0 at the radius. The tree is built once, when the
// map is finished or read, and then only read by every render thread at once.
#include <algorithm>
#include <array>
#include <cmath>

#include "lumocore/irradiance_map.h"

namespace LumoUtils {

namespace {

// Ranges this short are scanned rather than split: a few samples in a row beat a branch each.
constexpr int kLeafSize = 8;
// Neighbours one lookup blends at most, whatever the settings ask: the candidate heap lives
// on the stack.
constexpr int kMaxNeighbours = 1024;

struct Candidate {
    float d2;
    int index;
    bool operator<(const Candidate& o) const { return d2 < o.d2; }
};

// The k nearest within the radius, as a max-heap on distance: once full, its top bounds the
// search.
struct Neighbours {
    std::array<Candidate, kMaxNeighbours> heap;
    int count = 0;
    int k;
    float bound;  // squared: the radius, then the k-th nearest once k are held

    void offer(float d2, int index) {
        if (!(d2 < bound))
            return;
        if (count < k) {
            heap[count++] = {d2, index};
            std::push_heap(heap.begin(), heap.begin() + count);
            if (count == k)
                bound = heap[0].d2;
            return;
        }
        std::pop_heap(heap.begin(), heap.begin() + count);
        heap[count - 1] = {d2, index};
        std::push_heap(heap.begin(), heap.begin() + count);
        bound = heap[0].d2;
    }
};

}  // namespace

void IrradianceMap::buildTree() {
    tree_.clear();
    tree_.reserve(samples_.size());
    for (const IrradianceSample& s : samples_) {
        if (!std::isfinite(s.position[0]) || !std::isfinite(s.position[1]) ||
            !std::isfinite(s.position[2]))
            continue;
        Color e = decodeIrradiance(s);
        tree_.push_back({{s.position[0], s.position[1], s.position[2]}, {e.r, e.g, e.b}});
    }
    axis_.assign(tree_.size(), 0);
    // Ranges still to split, as (first, last) pairs; the tree's depth bounds the list.
    std::vector<std::pair<int, int>> todo{{0, int(tree_.size())}};
    while (!todo.empty()) {
        auto [lo, hi] = todo.back();
        todo.pop_back();
        if (hi - lo <= kLeafSize)
            continue;
        float mn[3] = {tree_[lo].p[0], tree_[lo].p[1], tree_[lo].p[2]};
        float mx[3] = {mn[0], mn[1], mn[2]};
        for (int i = lo + 1; i < hi; ++i)
            for (int a = 0; a < 3; ++a) {
                mn[a] = std::min(mn[a], tree_[i].p[a]);
                mx[a] = std::max(mx[a], tree_[i].p[a]);
            }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (mx[a] - mn[a] > mx[axis] - mn[axis])
                axis = a;
        const int mid = lo + (hi - lo) / 2;
        std::nth_element(
            tree_.begin() + lo, tree_.begin() + mid, tree_.begin() + hi,
            [axis](const TreePoint& x, const TreePoint& y) { return x.p[axis] < y.p[axis]; });
        axis_[mid] = std::uint8_t(axis);
        todo.emplace_back(lo, mid);
        todo.emplace_back(mid + 1, hi);
    }
}

bool IrradianceMap::interpolate(const Point3& q, float radius, Color& out) const {
    if (tree_.empty() || !(radius > 0) || !std::isfinite(radius))
        return false;
    Neighbours found;
    found.k = std::clamp(interpolation_, 1, kMaxNeighbours);
    found.bound = radius * radius;
    const float qp[3] = {q.x, q.y, q.z};
    auto distance2 = [&](const TreePoint& t) {
        float dx = t.p[0] - qp[0], dy = t.p[1] - qp[1], dz = t.p[2] - qp[2];
        return dx * dx + dy * dy + dz * dz;
    };
    // Depth-first, nearer half first; a far half is entered only while its splitting plane
    // lies within the current bound. The stack holds at most one range per level.
    struct Range {
        int lo, hi;
        float planeD2;  // squared distance to the plane that separates it from the query
    };
    std::array<Range, 64> stack;
    int top = 0;
    stack[top++] = {0, int(tree_.size()), 0.0f};
    while (top > 0) {
        Range r = stack[--top];
        if (!(r.planeD2 < found.bound))
            continue;
        while (r.hi - r.lo > kLeafSize) {
            const int mid = r.lo + (r.hi - r.lo) / 2;
            const TreePoint& m = tree_[std::size_t(mid)];
            found.offer(distance2(m), mid);
            const int a = axis_[std::size_t(mid)];
            const float d = qp[a] - m.p[a];
            Range nearSide = d < 0 ? Range{r.lo, mid, r.planeD2} : Range{mid + 1, r.hi, r.planeD2};
            Range farSide = d < 0 ? Range{mid + 1, r.hi, d * d} : Range{r.lo, mid, d * d};
            if (farSide.planeD2 < found.bound && top < int(stack.size()))
                stack[top++] = farSide;
            r = nearSide;
        }
        for (int i = r.lo; i < r.hi; ++i)
            found.offer(distance2(tree_[std::size_t(i)]), i);
    }
    if (found.count == 0)
        return false;
    double sum[3] = {0, 0, 0}, weights = 0;
    const double inv = 1.0 / double(radius);
    for (int i = 0; i < found.count; ++i) {
        const TreePoint& t = tree_[std::size_t(found.heap[i].index)];
        const double w = 1.0 - std::sqrt(double(found.heap[i].d2)) * inv;
        for (int a = 0; a < 3; ++a)
            sum[a] += w * t.e[a];
        weights += w;
    }
    if (!(weights > 0))
        return false;
    out = Color(float(sum[0] / weights), float(sum[1] / weights), float(sum[2] / weights));
    return true;
}

}  // namespace LumoUtils
