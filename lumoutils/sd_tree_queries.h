// Walks over a built face tree. Both keep their pending work on the caller's stack, bounded by
// the tree's depth cap, and allocate nothing, so they can run on every render thread at once.
#pragma once

#include <algorithm>
#include <cmath>

#include "sd_tree.h"
#include "simple_static_triangle.h"

namespace LumoUtils {

// The point of triangle (a, b, c) nearest to p, by the Voronoi regions of its corners and edges.
Point3 closestPointOnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c);

// Squared distance from p to a box (0 inside).
inline float pointBoxDistanceSq(const FaceBox& box, const Point3& p) {
    float d = 0;
    for (int a = 0; a < 3; ++a) {
        float e = std::max({box.min[a] - p[a], 0.0f, p[a] - box.max[a]});
        d += e * e;
    }
    return d;
}

template <class T>
struct ClosestFace {
    const T* face = nullptr;  // null when no face lies within the search radius
    Point3 point;
    float distanceSq = 0;
};

namespace detail {

// The descent both nearest searches share: the child on p's side of the split first (the
// lower one for p on the plane), the other only while its box lies nearer than bound() (the
// search radius as it shrinks). leaf(node) takes the faces of a leaf.
template <class Node, class Bound, class Leaf>
void descend(const Node* node, FaceBox box, const Point3& p, Bound bound, Leaf leaf) {
    for (;;) {
        if (node->isLeaf()) {
            leaf(node);
            return;
        }
        int a = node->axis();
        float s = node->split();
        FaceBox lower = box, upper = box;
        lower.max[a] = s;
        upper.min[a] = s;
        const Node* near = node->children();
        const Node* far = near + 1;
        if (s < p[a]) {
            std::swap(near, far);
            std::swap(lower, upper);
        }
        // Depth is capped by the build, so this recursion is too.
        descend(near, lower, p, bound, leaf);
        if (!(pointBoxDistanceSq(upper, p) < bound()))
            return;
        node = far;
        box = upper;
    }
}

// A leaf entry's corners: the face behind an address, or the entry itself.
template <class T>
const T& corners(const T* const& face) {
    return *face;
}
template <class T>
const SDLeafFace<T>& corners(const SDLeafFace<T>& face) {
    return face;
}

template <class T, class Node>
void closestFaceIn(const Node* node, FaceBox box, const Point3& p, ClosestFace<T>& best) {
    descend(
        node, box, p, [&] { return best.distanceSq; },
        [&](const Node* leaf) {
            const auto* faces = leaf->entries();
            for (int i = leaf->faceCount() - 1; i >= 0; --i) {
                const auto& f = corners(faces[i]);
                Point3 q = closestPointOnTriangle(p, f.corner(0), f.corner(1), f.corner(2));
                float d = (q - p).LengthSquared();
                if (d < best.distanceSq) {
                    best.face = leaf->face(i);
                    best.point = q;
                    best.distanceSq = d;
                }
            }
        });
}

}  // namespace detail

// The face nearest to p within sqrt(radiusSq); among equally near faces, the first found.
template <class Tree>
auto closestFace(const Tree& tree, const Point3& p, float radiusSq) {
    using T = std::remove_cvref_t<decltype(*tree.root()->face(0))>;
    ClosestFace<T> best;
    best.distanceSq = radiusSq;
    if (tree.root())
        detail::closestFaceIn<T>(tree.root(), tree.bbox(), p, best);
    return best;
}

// Visits the leaves that the ray origin + t dir, t in [t0, t1], passes through, nearest first.
// visit(const Node::Entry* faces, int count, float t0, float t1) answers the far end still wanted
// (the nearest hit so far), which prunes the rest of the walk.
template <class Tree, class Visit>
void walkRay(const Tree& tree, const Point3& origin, const Point3& dir, float t0, float t1,
             Visit visit) {
    using Node = typename Tree::Node;
    const Node* node = tree.root();
    if (!node)
        return;
    float inv[3];
    for (int a = 0; a < 3; ++a)
        inv[a] = dir[a] == 0 ? 1e18f : std::clamp(1.0f / dir[a], -1e18f, 1e18f);
    const FaceBox& b = tree.bbox();
    for (int a = 0; a < 3; ++a) {
        float ta = (b.min[a] - origin[a]) * inv[a], tb = (b.max[a] - origin[a]) * inv[a];
        t0 = std::max(t0, std::min(ta, tb));
        t1 = std::min(t1, std::max(ta, tb));
    }
    if (!(t0 <= t1))
        return;
    struct Entry {
        const Node* node;
        float t0, t1;
    };
    // One entry per interior node on the path whose plane the ray crosses: at most the depth.
    Entry stack[Tree::kMaxNodeDepth + 1];
    int top = 0;
    float best = t1;
    for (;;) {
        while (!node->isLeaf()) {
            int a = node->axis();
            float ts = (node->split() - origin[a]) * inv[a];
            const Node* lower = node->children();
            const Node* first = inv[a] >= 0 ? lower : lower + 1;
            const Node* second = inv[a] >= 0 ? lower + 1 : lower;
            if (ts > t1) {
                node = first;
            } else if (ts < t0) {
                node = second;
            } else {
                if (top <= Tree::kMaxNodeDepth)
                    stack[top++] = {second, ts, t1};
                node = first;
                t1 = ts;
            }
        }
        if (node->faceCount() > 0)
            best = std::min(best, visit(node->entries(), node->faceCount(), t0, t1));
        do {
            if (top == 0)
                return;
            const Entry& e = stack[--top];
            node = e.node;
            t0 = e.t0;
            t1 = std::min(e.t1, best);
        } while (t0 > best);
    }
}

// The nearest-face search of the distance texture: the nearest point on the tree's triangles
// within a radius, with a relative tolerance under which two faces count as equally near, and
// a tie rule that keeps the inside/outside test by face normal consistent at shared edges.
struct NearestFaceQuery {
    Point3 point;        // P
    float radiusSq = 0;  // pruning bound, R² at the start
    Point3 nearest;      // the nearest point found
    float bestSq = 0;    // its squared distance, R² at the start
    const SimpleStaticTriangle* face = nullptr;
    int result = -1;              // 1 once a candidate has been accepted
    FaceBox box;                  // box of the node being visited
    int toleranceExponent = -19;  // frexp's exponent of 1e-6
    float tolerance = 0;          // tie tolerance of bestSq
    // 1 + the largest tolerance relative to the distance it is of, 2^(toleranceExponent + 1),
    // with the box test's rounding margin: bounds a face's reach without frexp.
    float reachFactor = (1 + 0x1p-18f) * 1.001f;

    // A query for P within sqrt(radiusSq) over a tree of that box.
    static NearestFaceQuery start(const Point3& p, float radiusSq, const FaceBox& box);
};

using LeafTriangle = SDLeafFace<SimpleStaticTriangle>;

// Tests one triangle: 1 when it gave a candidate within the query's tolerance of its best.
int testFace(const SimpleStaticTriangle& tri, NearestFaceQuery& q);
int testFace(const LeafTriangle& tri, NearestFaceQuery& q);

namespace detail {
// The leaf's rules for a face whose test gave a candidate: accept it into the kept record (the
// query as the leaf began, or as last kept), or restore the query from it.
void takeCandidate(NearestFaceQuery& q, NearestFaceQuery& kept);
// A leaf's triangles from the last to the first, against a copy of the query as it came in
// (the leaf's rules of accepting and of ties).
void searchLeaf(const LeafTriangle* faces, int count, NearestFaceQuery& q);
}  // namespace detail

// Searches from the node; answers the query's result (-1 for a null node or nothing found).
template <class Node>
int findNearestFace(const Node* node, NearestFaceQuery& q) {
    if (!node)
        return -1;
    detail::descend(
        node, q.box, q.point, [&] { return q.radiusSq; },
        [&](const Node* leaf) { detail::searchLeaf(leaf->entries(), leaf->faceCount(), q); });
    return q.result;
}

}  // namespace LumoUtils
