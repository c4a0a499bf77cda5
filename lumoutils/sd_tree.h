// The face tree: an axis-aligned binary tree over faces whose interior nodes split space by a
// plane and whose leaves list the faces reaching into them. A node is split by cutting off the
// empty space beside its faces or by halving its faces' box, whichever a surface-area cost
// prefers; a face that straddles the plane is clipped, so each child records only its own part.
// A world-space leaf keeps a copy of each of its faces' corners (SDLeafFace), in the leaf.
//
// The owner appends faces with addFace(), calls build() on one thread, and then walks root()
// from any number of threads (see sd_tree_queries.h). T is SimpleStaticTriangle (world space)
// or TexFace (texture space; T::kTextureSpace selects that tree's variations of the build).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "aligned_memory.h"
#include "critical_section.h"
#include "debug_print.h"
#include "face_box.h"
#include "geom_tree_base.h"
#include "sd_tree_node.h"
#include "sequence.h"

namespace LumoUtils {

template <class T, int FaceBlockSize = 20000, int NodeBlockSize = 20000>
class SDTree : public GeomTreeBase {
  public:
    using Node = SDTreeNode<T>;
    static constexpr bool kTextureSpace = T::kTextureSpace;
    // No node lies deeper than this, whatever the tuning: walks keep a stack of this many
    // entries on their own stack and can never overflow it.
    static constexpr int kMaxNodeDepth = 250;

    float leafSizeFactor = 2.0f;
    float minNodeSize = 0.0f;  // nodes with a shorter diagonal become leaves (never below 1e-6)
    int maxLevel = 60;
    int depthLimit = kMaxNodeDepth;  // taken as at most kMaxNodeDepth
    int threadedBuild = 1;  // kept for owners that set it; every build runs on the calling thread
    float rangeLow = 0, rangeHigh = 0;  // texture-space tree: the margin the build applied

    SDTree() { statsLock_.init(); }
    ~SDTree() override {
        freeMem();
        releaseThreadRecords();
        statsLock_.free();
    }
    SDTree(const SDTree&) = delete;
    SDTree& operator=(const SDTree&) = delete;

    // A face slot in the store, written in place by the owner; its address stays valid.
    T* addFace() { return faces_.newElement(); }
    Sequence<T, FaceBlockSize>& faces() { return faces_; }

    // Empties the stores but keeps their blocks. The tree has no root until the next build.
    void clear() {
        faces_.clearKeepBlocks();
        nodes_.clearKeepBlocks();
        leafLists_.clearKeepBlocks();
        root_ = nullptr;
    }
    void freeMem() override {
        faces_.freeMem();
        nodes_.freeMem();
        leafLists_.freeMem();
        root_ = nullptr;
    }
    std::int64_t getMemoryUsage() override {
        std::int64_t m = nodes_.memory() + leafLists_.memory() + faces_.memory();
        for (const ThreadRecord& r : threadRecords_)
            m += 16 + (r.buffer ? scratchBytes(r.depth) : 0);
        return m;
    }
    void build(int numThreadRecords = 0) override;

    // Null before the first build and after clear or freeMem.
    const Node* root() const { return root_; }
    const FaceBox& bbox() const { return bbox_; }
    // Deepest node depth of the last build (levels, for the texture-space tree).
    int maxDepth() const { return maxDepth_; }
    // Deepest node depth in edges from the root, in either variant.
    int nodeDepth() const { return nodeDepth_; }
    int leafCount() const { return leafCount_; }
    int levelSum() const { return levelSum_; }
    int threadRecordCount() const { return int(threadRecords_.size()); }

  private:
    struct FaceRecord {
        const T* face = nullptr;
        FaceBox box;
    };
    using WorkList = Sequence<FaceRecord, 20000>;
    using Cursor = typename WorkList::Cursor;

    struct Split {
        int axis = 0;
        float position = 0;
        int level = 0;
        int nL = 0, nR = 0;
        bool testLower = true, testUpper = true;
    };
    struct ThreadRecord {
        void* buffer = nullptr;
        int depth = 0;
    };

    static std::int64_t scratchBytes(int depth) { return 64 * std::int64_t(depth) + 160; }
    static FaceBox faceBox(const T& f) {
        FaceBox b;
        for (int k = 0; k < 3; ++k)
            b.extend(f.corner(k));
        return b;
    }
    static float halfArea(const FaceBox& b, int a) {
        float l = b.extent(a), e1 = b.extent((a + 1) % 3), e2 = b.extent((a + 2) % 3);
        return l * (e1 + e2) + e1 * e2;
    }
    static void walkError() { debugPrintf("[SDTree] Error!\n"); }

    void buildNode(Node* node, const FaceBox& box, WorkList& list, int count, int level, int depth);
    bool mustBeLeaf(const FaceBox& box, const FaceBox& faces, int count, int level,
                    int depth) const;
    bool chooseSplit(const FaceBox& box, const FaceBox& f, WorkList& list, int count, int level,
                     Split& out) const;
    void partition(WorkList& list, int count, const Split& s, int& nL, int& nR) const;
    void makeLeaf(Node* node, WorkList& list, int count, int level);
    void noteDepth(int level, int depth);
    void releaseThreadRecords() {
        for (ThreadRecord& r : threadRecords_)
            alignedFree(r.buffer);
        threadRecords_.clear();
    }

    Sequence<typename Node::Entry, 20000> leafLists_;
    int maxDepth_ = 0;
    int nodeDepth_ = 0;
    int leafCount_ = 0;
    int levelSum_ = 0;
    CriticalSection statsLock_;
    Sequence<T, FaceBlockSize> faces_;
    Sequence<Node, NodeBlockSize> nodes_;
    Node* root_ = nullptr;
    FaceBox bbox_;
    std::vector<ThreadRecord> threadRecords_;
};

template <class T, int F, int N>
void SDTree<T, F, N>::build(int numThreadRecords) {
    nodes_.freeMem();
    leafLists_.freeMem();
    maxDepth_ = nodeDepth_ = leafCount_ = levelSum_ = 0;
    root_ = nullptr;
    Node* root = nodes_.newElement();
    *root = Node();
    bbox_ = FaceBox();
    if (!kTextureSpace && numThreadRecords != threadRecordCount()) {
        releaseThreadRecords();
        threadRecords_.resize(std::size_t(std::max(0, numThreadRecords)));
    }
    if (faces_.count() < 1) {
        root_ = root;
        return;
    }

    WorkList list;
    typename Sequence<T, F>::Cursor walk(faces_);
    int n = 0;
    for (const T* f = walk.next(); f; f = walk.next(), ++n) {
        FaceRecord* r = list.newElementUnlocked();
        r->face = f;
        r->box = faceBox(*f);
        bbox_.extend(r->box);
    }
    int rootLevel = 0;
    if constexpr (kTextureSpace) {
        // A relative margin keeps faces on the box's faces inside it for the walks' clipping.
        for (int a = 0; a < 3; ++a) {
            int e;
            std::frexp(bbox_.min[a], &e);
            bbox_.min[a] -= std::ldexp(1.0f, e - 13);
            std::frexp(bbox_.max[a], &e);
            bbox_.max[a] += std::ldexp(1.0f, e - 13);
        }
        rootLevel = 1;
    }
    try {
        buildNode(root, bbox_, list, n, rootLevel, rootLevel);
    } catch (...) {
        // A store that ran out of memory leaves no half-built tree to be walked.
        nodes_.freeMem();
        leafLists_.freeMem();
        throw;
    }
    root_ = root;
    if constexpr (kTextureSpace) {
        rangeLow = 1 - std::ldexp(1.0f, -12);
        rangeHigh = 1 + std::ldexp(1.0f, -12);
    } else {
        for (ThreadRecord& r : threadRecords_) {
            alignedFree(r.buffer);
            r.buffer = alignedMalloc(std::size_t(scratchBytes(maxDepth_)));
            r.depth = r.buffer ? maxDepth_ : 0;
        }
    }
}

template <class T, int F, int N>
void SDTree<T, F, N>::noteDepth(int level, int depth) {
    if constexpr (kTextureSpace) {
        maxDepth_ = std::max(maxDepth_, level);
    } else {
        CriticalSectionLock hold(statsLock_);
        maxDepth_ = std::max(maxDepth_, depth);
    }
    nodeDepth_ = std::max(nodeDepth_, depth);
}

template <class T, int F, int N>
void SDTree<T, F, N>::buildNode(Node* node, const FaceBox& box, WorkList& list, int count,
                                int level, int depth) {
    noteDepth(level, depth);
    if (count < 1 || box.isEmpty())
        return;
    FaceBox f;
    Cursor read(list);
    for (int i = 0; i < count; ++i) {
        const FaceRecord* r = read.next();
        if (!r) {
            walkError();
            count = i;
            break;
        }
        f.extend(r->box);
    }
    Split s;
    if (mustBeLeaf(box, f, count, level, depth) || !chooseSplit(box, f, list, count, level, s)) {
        makeLeaf(node, list, count, level);
        return;
    }
    if constexpr (!kTextureSpace) {
        // A split that would copy too many faces into both children is not worth its nodes.
        float limit =
            float(count) * (7.0f - 4.0f * float(level) / float(std::max(1, maxLevel))) / 3.0f;
        if (float(s.nL + s.nR) >= limit) {
            makeLeaf(node, list, count, level);
            return;
        }
    }
    Node* pair = nodes_.newElements(2);
    pair[0] = Node();
    pair[1] = Node();
    node->makeInterior(pair, s.axis, s.position);
    FaceBox lowerBox = box, upperBox = box;
    lowerBox.max[s.axis] = s.position;
    upperBox.min[s.axis] = s.position;

    int nL = 0, nR = 0;
    partition(list, count, s, nL, nR);
    buildNode(&pair[0], lowerBox, list, nL, s.level, depth + 1);
    // The upper records waited at the end of the list while the lower subtree was built (which
    // left the list as it found it); bring them back to its start.
    Cursor write(list);
    for (int i = 0; i < nR; ++i)
        *write.next() = *list.popLastUnlocked();
    buildNode(&pair[1], upperBox, list, nR, s.level, depth + 1);
}

template <class T, int F, int N>
bool SDTree<T, F, N>::mustBeLeaf(const FaceBox& box, const FaceBox& f, int count, int level,
                                 int depth) const {
    float v = 2 * level < maxLevel
                  ? float(level) * leafSizeFactor + 1
                  : float(level) * float(level - maxLevel / 2 + 1) * leafSizeFactor + 1;
    float s = std::max(minNodeSize, 1e-6f);
    if (f.isEmpty() || count <= int(v) || s * s > box.diagonalSq() ||
        depth >= std::min(depthLimit, kMaxNodeDepth))
        return true;
    if constexpr (kTextureSpace)
        return depth > maxLevel;
    return level > maxLevel || depth > 4 * maxLevel;
}

template <class T, int F, int N>
bool SDTree<T, F, N>::chooseSplit(const FaceBox& box, const FaceBox& f, WorkList& list, int count,
                                  int level, Split& out) const {
    float mid[3];
    for (int a = 0; a < 3; ++a)
        mid[a] = (f.min[a] + f.max[a]) * 0.5f;
    int below[3] = {0, 0, 0}, above[3] = {0, 0, 0};
    Cursor read(list);
    for (int i = 0; i < count; ++i) {
        const FaceRecord* r = read.next();
        for (int a = 0; a < 3; ++a) {
            below[a] += r->box.min[a] <= mid[a];
            above[a] += r->box.max[a] >= mid[a];
        }
    }
    double best = 1e36f;
    bool found = false;
    auto consider = [&](double cost, bool orEqual, const Split& s) {
        if (cost < best || (orEqual && cost == best)) {
            best = cost;
            out = s;
            found = true;
        }
    };
    for (int a = 0; a < 3; ++a) {
        if (f.extent(a) < 1e-6f)
            continue;
        if (f.min[a] > box.min[a]) {
            FaceBox b = box;
            b.min[a] = f.min[a];
            consider(float(count) * halfArea(b, a), false,
                     {a, f.min[a], level, 0, count, kTextureSpace, true});
        }
        if (f.max[a] < box.max[a]) {
            FaceBox b = box;
            b.max[a] = f.max[a];
            consider(float(count) * halfArea(b, a), false,
                     {a, f.max[a], level, count, 0, true, kTextureSpace});
        }
        FaceBox lo = box, hi = box;
        lo.max[a] = mid[a];
        hi.min[a] = mid[a];
        float cost = float(below[a]) * halfArea(lo, a) + float(above[a]) * halfArea(hi, a);
        consider(cost, true, {a, mid[a], level + 1, below[a], above[a], true, true});
    }
    return found;
}

template <class T, int F, int N>
void SDTree<T, F, N>::partition(WorkList& list, int count, const Split& s, int& nL, int& nR) const {
    const int a = s.axis;
    const float p = s.position;
    Cursor read(list), write(list);
    for (int i = 0; i < count; ++i) {
        const FaceRecord* src = read.next();
        if (!src) {
            walkError();
            break;
        }
        FaceRecord r = *src;
        if (s.testLower && p >= r.box.max[a]) {
            *write.next() = r;
            ++nL;
        } else if (s.testUpper && p <= r.box.min[a]) {
            *list.newElementUnlocked() = r;
            ++nR;
        } else {
            FaceBox lo, up;
            r.face->getSplitBounds(a, p, lo, up);
            lo = lo.intersect(r.box);
            up = up.intersect(r.box);
            if (up.min[a] <= up.max[a]) {
                *list.newElementUnlocked() = {r.face, up};
                ++nR;
            }
            if (lo.min[a] <= lo.max[a]) {
                *write.next() = {r.face, lo};
                ++nL;
            }
        }
    }
}

template <class T, int F, int N>
void SDTree<T, F, N>::makeLeaf(Node* node, WorkList& list, int count, int level) {
    using Entry = typename Node::Entry;
    Entry* faces = leafLists_.newElements(count);
    Cursor read(list);
    int n = 0;
    for (; n < count; ++n) {
        const FaceRecord* r = read.next();
        if (!r) {
            walkError();
            break;
        }
        if constexpr (kTextureSpace)
            faces[n] = r->face;
        else
            faces[n] = Entry::of(*r->face);
    }
    node->makeLeaf(faces, n);
    if constexpr (kTextureSpace) {
        ++leafCount_;
        levelSum_ += level;
    } else {
        CriticalSectionLock hold(statsLock_);
        ++leafCount_;
        levelSum_ += level;
    }
}

}  // namespace LumoUtils
