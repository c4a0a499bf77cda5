#include "bvh.h"

#include <algorithm>
#include <cmath>
#include <future>

namespace LumoUtils {

BoxRay::BoxRay(const RayRecord& ray) {
    for (int a = 0; a < 3; ++a) {
        org[a] = float(ray.origin[a]);
        // A zero component would give 0 * inf = NaN on a slab through the origin; a tiny one
        // gives the same answers without it.
        float d = ray.dir[a];
        if (d == 0.0f)
            d = std::signbit(d) ? -1e-30f : 1e-30f;
        inv[a] = 1.0f / d;
        neg[a] = inv[a] < 0 ? 1 : 0;
        nearPlane[a] = (neg[a] * 3 + a) * 4;
        farPlane[a] = ((1 - neg[a]) * 3 + a) * 4;
    }
    // The largest float not above tmin: a hit beyond the double tmin is beyond this one too.
    double t0 = std::max(0.0, ray.tmin);
    tmin = float(t0);
    if (double(tmin) > t0)
        tmin = std::nextafter(tmin, -std::numeric_limits<float>::infinity());
}

namespace {

constexpr int kBins = 16;
constexpr std::uint32_t kParallelItems = 32768;

// The binary tree the build makes before collapsing it into four-wide nodes.
struct BvhNode {
    float lo[3];
    std::uint32_t index;  // leaf: first item; inner: the second child (the first follows)
    float hi[3];
    std::uint32_t meta;  // leaf: item count; inner: kInner

    static constexpr std::uint32_t kInner = 0x80000000u;
    bool isLeaf() const { return (meta & kInner) == 0; }
    // In double: a box that spans most of the float range has an area past it.
    double area() const {
        double dx = double(hi[0]) - lo[0], dy = double(hi[1]) - lo[1], dz = double(hi[2]) - lo[2];
        return dx * dy + dy * dz + dz * dx;
    }
};

// Laid out so that one aligned load takes each corner (the fourth lane is never used).
struct alignas(16) BuildRef {
    float lo[3];
    std::uint32_t item;
    float hi[3];
    float unused;
    // Twice the centre, in double: the sum of two far floats overflows a float.
    double centre(int a) const { return double(lo[a]) + hi[a]; }
};
static_assert(sizeof(BuildRef) == 32);

struct Bounds {
    float lo[4] = {1e30f, 1e30f, 1e30f, 1e30f};
    float hi[4] = {-1e30f, -1e30f, -1e30f, -1e30f};
    // Lanes 0-2 of l and h; the build adds every item's box several times, so this is one
    // min and one max.
    void add(const float* l, const float* h) {
#if defined(__SSE2__)
        _mm_storeu_ps(lo, _mm_min_ps(_mm_loadu_ps(lo), _mm_loadu_ps(l)));
        _mm_storeu_ps(hi, _mm_max_ps(_mm_loadu_ps(hi), _mm_loadu_ps(h)));
#else
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], l[a]);
            hi[a] = std::max(hi[a], h[a]);
        }
#endif
    }
    void add(const Bounds& b) {
        add(b.lo, b.hi);
    }
    double area() const {
        double dx = double(hi[0]) - lo[0], dy = double(hi[1]) - lo[1], dz = double(hi[2]) - lo[2];
        if (dx < 0 || dy < 0 || dz < 0)
            return 0;
        return dx * dy + dy * dz + dz * dx;
    }
};

// The range of the centres along each axis, in double (see BuildRef::centre).
struct CentreBounds {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    void add(const BuildRef& r) {
        for (int a = 0; a < 3; ++a) {
            const double c = r.centre(a);
            lo[a] = std::min(lo[a], c);
            hi[a] = std::max(hi[a], c);
        }
    }
    void add(const CentreBounds& c) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c.lo[a]);
            hi[a] = std::max(hi[a], c.hi[a]);
        }
    }
};

// What a node's build starts from: the box of its items and the range of their centres.
// A binned split knows both for its halves from the bins, so only the root and the rare
// split that is not binned take a pass over the items for them.
struct RangeBounds {
    Bounds box;
    CentreBounds centres;
};

// The bin of a centre. Binning runs in double, where every finite float box has a finite
// extent and a finite scale, so the index is always a number; the clamp keeps rounding at
// the top end inside the table.
int binOf(double centre, double lo, double scale) {
    return std::clamp(int((centre - lo) * scale), 0, kBins - 1);
}

struct Split {
    static Split halves(std::uint32_t mid) {
        Split s;
        s.axis = 0;
        s.mid = mid;
        return s;
    }
    int axis = -1;
    std::uint32_t mid = 0;
    bool binned = false;  // left and right hold the halves' bounds
    RangeBounds left, right;
};

class Builder {
  public:
    Builder(std::vector<BuildRef>& refs, std::uint32_t maxLeaf, Bvh::LeafCost cost)
        : refs_(refs),
          maxLeaf_(maxLeaf),
          wholeLeaves_(cost == Bvh::LeafCost::perLeaf),
          blockShift_(cost == Bvh::LeafCost::perBlockOfFour ? 2 : 0) {}

    // Builds refs[begin, end) into a node array of its own whose root is node 0.
    std::vector<BvhNode> buildTree(std::uint32_t begin, std::uint32_t end, int depth, int spare,
                                   const RangeBounds& bounds) {
        std::vector<BvhNode> nodes;
        nodes.reserve(2 * (end - begin) / 3 + 1);
        buildInto(nodes, begin, end, depth, spare, bounds);
        return nodes;
    }

    RangeBounds boundsOf(std::uint32_t begin, std::uint32_t end) const {
        RangeBounds b;
        for (std::uint32_t i = begin; i < end; ++i) {
            b.box.add(refs_[i].lo, refs_[i].hi);
            b.centres.add(refs_[i]);
        }
        return b;
    }

  private:
    void buildInto(std::vector<BvhNode>& nodes, std::uint32_t begin, std::uint32_t end, int depth,
                   int spare, const RangeBounds& bounds) {
        std::uint32_t self = std::uint32_t(nodes.size());
        nodes.emplace_back();
        setBox(nodes[self], bounds.box);

        Split split = depth >= Bvh::kMaxDepth ? Split() : chooseSplit(begin, end, bounds);
        if (split.axis < 0) {
            nodes[self].index = begin;
            nodes[self].meta = end - begin;
            return;
        }
        if (!split.binned) {
            split.left = boundsOf(begin, split.mid);
            split.right = boundsOf(split.mid, end);
        }
        nodes[self].meta = BvhNode::kInner;
        if (spare > 0 && end - begin >= kParallelItems) {
            // Both halves own disjoint ranges of refs, so they can be built at once.
            auto right = std::async(std::launch::async, [&, split] {
                return buildTree(split.mid, end, depth + 1, spare / 2, split.right);
            });
            std::vector<BvhNode> left =
                buildTree(begin, split.mid, depth + 1, spare / 2, split.left);
            std::vector<BvhNode> rightNodes = right.get();
            append(nodes, left);
            left = {};
            nodes[self].index = std::uint32_t(nodes.size());
            append(nodes, rightNodes);
            return;
        }
        buildInto(nodes, begin, split.mid, depth + 1, 0, split.left);
        nodes[self].index = std::uint32_t(nodes.size());
        buildInto(nodes, split.mid, end, depth + 1, 0, split.right);
    }

    static void append(std::vector<BvhNode>& nodes, const std::vector<BvhNode>& sub) {
        std::uint32_t offset = std::uint32_t(nodes.size());
        nodes.reserve(nodes.size() + sub.size());
        for (BvhNode n : sub) {
            if (!n.isLeaf())
                n.index += offset;
            nodes.push_back(n);
        }
    }

    static void setBox(BvhNode& n, const Bounds& b) {
        for (int a = 0; a < 3; ++a) {
            n.lo[a] = b.lo[a];
            n.hi[a] = b.hi[a];
        }
    }

    // Binned SAH over all three axes; no split when a leaf is cheaper.
    Split chooseSplit(std::uint32_t begin, std::uint32_t end, const RangeBounds& bounds) {
        std::uint32_t n = end - begin;
        if (n <= 1 || (n <= 2 && maxLeaf_ >= 2))
            return {};
        const CentreBounds& centres = bounds.centres;

        double bestCost = std::numeric_limits<double>::max();
        int bestAxis = -1, bestBin = 0;
        // Sets built while rays wait for them (whole leaves: the expanded children of a
        // primitive) try only the axis their centres spread most along.
        int onlyAxis = -1;
        if (wholeLeaves_) {
            double widest = 0;
            for (int a = 0; a < 3; ++a)
                if (centres.hi[a] - centres.lo[a] > widest) {
                    widest = centres.hi[a] - centres.lo[a];
                    onlyAxis = a;
                }
        }
        // The bins of the best axis so far, whose sums are the halves' bounds.
        RangeBounds bins[2][kBins];
        int bestSlot = 0;
        for (int a = 0; a < 3; ++a) {
            double extent = centres.hi[a] - centres.lo[a];
            if (!(extent > 0) || (onlyAxis >= 0 && a != onlyAxis))
                continue;
            const int slot = bestAxis < 0 ? bestSlot : 1 - bestSlot;
            RangeBounds* bin = bins[slot];
            for (int b = 0; b < kBins; ++b)
                bin[b] = RangeBounds();
            double k = kBins * (1 - 1e-6) / extent;
            std::uint32_t counts[kBins] = {};
            for (std::uint32_t i = begin; i < end; ++i) {
                const BuildRef& r = refs_[i];
                int b = binOf(r.centre(a), centres.lo[a], k);
                bin[b].box.add(r.lo, r.hi);
                bin[b].centres.add(r);
                ++counts[b];
            }
            double rightArea[kBins];
            std::uint32_t rightCount[kBins];
            Bounds acc;
            std::uint32_t cnt = 0;
            for (int b = kBins - 1; b > 0; --b) {
                acc.add(bin[b].box);
                cnt += counts[b];
                rightArea[b] = acc.area();
                rightCount[b] = cnt;
            }
            acc = Bounds();
            cnt = 0;
            for (int b = 0; b < kBins - 1; ++b) {
                acc.add(bin[b].box);
                cnt += counts[b];
                if (cnt == 0 || rightCount[b + 1] == 0)
                    continue;
                double cost = acc.area() * tests(cnt) + rightArea[b + 1] * tests(rightCount[b + 1]);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestAxis = a;
                    bestBin = b;
                    bestSlot = slot;
                }
            }
        }
        double area = bounds.box.area();
        if (bestAxis < 0) {
            // All centres coincide: halve big sets anyway so leaves stay small.
            if (n <= maxLeaf_)
                return {};
            return Split::halves(begin + n / 2);
        }
        double leafCost = wholeLeaves_ ? 1.0 : tests(n);
        // A node test costs half an item test, or, where items go four at a time, about one
        // block's test.
        const double nodeCost = blockShift_ > 0 ? 1.0 : 0.5;
        double splitCost = area > 0 ? nodeCost + bestCost / area : leafCost;
        if (n <= maxLeaf_ && splitCost >= leafCost)
            return {};
        double extent = centres.hi[bestAxis] - centres.lo[bestAxis];
        double k = kBins * (1 - 1e-6) / extent;
        double lo = centres.lo[bestAxis];
        auto mid = std::partition(
            refs_.begin() + begin, refs_.begin() + end,
            [&](const BuildRef& r) { return binOf(r.centre(bestAxis), lo, k) <= bestBin; });
        std::uint32_t m = std::uint32_t(mid - refs_.begin());
        if (m == begin || m == end)
            return Split::halves(begin + n / 2);
        Split split;
        split.axis = bestAxis;
        split.mid = m;
        split.binned = true;
        for (int b = 0; b < kBins; ++b) {
            RangeBounds& half = b <= bestBin ? split.left : split.right;
            half.box.add(bins[bestSlot][b].box);
            half.centres.add(bins[bestSlot][b].centres);
        }
        return split;
    }

    std::vector<BuildRef>& refs_;
    std::uint32_t maxLeaf_;
    bool wholeLeaves_;
    int blockShift_;  // items are tested in blocks of 1 << blockShift_

    // What n items cost in tests.
    double tests(std::uint32_t n) const {
        return double((n + (1u << blockShift_) - 1) >> blockShift_);
    }
};

// Folds a binary tree into four-wide nodes: each node takes its two children and keeps opening
// the inner child with the largest area until it has four.
class Collapser {
  public:
    Collapser(const std::vector<BvhNode>& bin, std::vector<Bvh4Node>& out) : bin_(bin), out_(out) {
        out_.reserve(bin.size() / 3 + 1);
    }

    void collapseRoot() {
        if (bin_[0].isLeaf()) {
            std::uint32_t self = newNode();
            setSlot(self, 0, 0);
            return;
        }
        collapse(0);
    }

  private:
    std::uint32_t newNode() {
        Bvh4Node n;
        for (int k = 0; k < 4; ++k) {
            for (int a = 0; a < 3; ++a) {
                n.box[0][a][k] = std::numeric_limits<float>::infinity();
                n.box[1][a][k] = -std::numeric_limits<float>::infinity();
            }
            n.child[k] = 0;
            n.count[k] = 0;
        }
        out_.push_back(n);
        return std::uint32_t(out_.size() - 1);
    }

    void setSlot(std::uint32_t self, int k, std::uint32_t b) {
        const BvhNode& c = bin_[b];
        for (int a = 0; a < 3; ++a) {
            out_[self].box[0][a][k] = c.lo[a];
            out_[self].box[1][a][k] = c.hi[a];
        }
        if (c.isLeaf()) {
            out_[self].child[k] = c.index;
            out_[self].count[k] = c.meta;
        } else {
            std::uint32_t sub = collapse(b);
            out_[self].child[k] = sub;
            out_[self].count[k] = 0;
        }
    }

    std::uint32_t collapse(std::uint32_t b) {
        std::uint32_t kids[4] = {b + 1, bin_[b].index, 0, 0};
        int m = 2;
        while (m < 4) {
            int open = -1;
            double best = -1;
            for (int i = 0; i < m; ++i) {
                const BvhNode& c = bin_[kids[i]];
                if (!c.isLeaf() && c.area() > best) {
                    best = c.area();
                    open = i;
                }
            }
            if (open < 0)
                break;
            std::uint32_t c = kids[open];
            kids[open] = c + 1;
            kids[m++] = bin_[c].index;
        }
        std::uint32_t self = newNode();
        for (int k = 0; k < m; ++k)
            setSlot(self, k, kids[k]);
        return self;
    }

    const std::vector<BvhNode>& bin_;
    std::vector<Bvh4Node>& out_;
};

}  // namespace

void Bvh::build(const std::vector<StaticBox>& boxes, int threads, int maxLeaf, LeafCost cost) {
    clear();
    std::vector<BuildRef> refs;
    refs.reserve(boxes.size());
    for (std::uint32_t i = 0; i < boxes.size(); ++i) {
        const StaticBox& b = boxes[i];
        if (b.isEmpty() ||
            !std::isfinite(b.min[0] + b.min[1] + b.min[2] + b.max[0] + b.max[1] + b.max[2]))
            continue;
        refs.push_back({{b.min[0], b.min[1], b.min[2]}, i, {b.max[0], b.max[1], b.max[2]}, 0});
    }
    if (refs.empty())
        return;
    Builder builder(refs, std::uint32_t(std::max(1, maxLeaf)), cost);
    const std::uint32_t count = std::uint32_t(refs.size());
    std::vector<BvhNode> binary =
        builder.buildTree(0, count, 0, std::max(0, threads - 1), builder.boundsOf(0, count));
    Collapser(binary, nodes_).collapseRoot();
    order_.resize(refs.size());
    for (std::size_t i = 0; i < refs.size(); ++i)
        order_[i] = refs[i].item;
}

}  // namespace LumoUtils
