// A node of the face tree, laid out for the walks: a 32-bit value and a link word whose two low
// bits tell a leaf (3) from an interior node (its split axis, 0 to 2).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "host/point3.h"

namespace LumoUtils {

// A world-space leaf's copy of one of its faces. A nearest search tests every face of the leaves
// it reaches, most only to reject them: with the corners in the leaf itself it reads a leaf as
// one run of memory instead of one miss per face. `face` is the face itself, for whoever keeps it.
template <class T>
struct SDLeafFace {
    Point3 corner0, corner1, corner2;
    // The larger squared length of the edges from corner0: how far the face reaches from it.
    float reachSq = 0;
    const T* face = nullptr;

    Point3 corner(int k) const { return k == 0 ? corner0 : (k == 1 ? corner1 : corner2); }

    static SDLeafFace of(const T& f) {
        SDLeafFace e;
        e.corner0 = f.corner(0);
        e.corner1 = f.corner(1);
        e.corner2 = f.corner(2);
        e.reachSq = std::max((e.corner1 - e.corner0).LengthSquared(),
                             (e.corner2 - e.corner0).LengthSquared());
        e.face = &f;
        return e;
    }
};

template <class T>
struct SDTreeNode {
    static constexpr std::uintptr_t kLeafTag = 3;
    // What a leaf lists: its faces' addresses in a texture-space tree, their copies in a
    // world-space one.
    using Entry = std::conditional_t<T::kTextureSpace, const T*, SDLeafFace<T>>;

    std::uint32_t value = 0;  // split position (float bits) or face count
    std::uintptr_t link = kLeafTag;

    bool isLeaf() const { return (link & 3) == kLeafTag; }
    int axis() const { return int(link & 3); }
    float split() const { return std::bit_cast<float>(value); }
    // The child pair: lower (coordinates up to the split) first, upper right after it.
    const SDTreeNode* children() const { return reinterpret_cast<const SDTreeNode*>(link & ~3ull); }
    SDTreeNode* children() { return reinterpret_cast<SDTreeNode*>(link & ~3ull); }
    int faceCount() const { return int(value); }
    const Entry* entries() const { return reinterpret_cast<const Entry*>(link & ~3ull); }
    const T* const* faces() const requires(T::kTextureSpace) { return entries(); }
    const T* face(int i) const {
        if constexpr (T::kTextureSpace)
            return entries()[i];
        else
            return entries()[i].face;
    }

    void makeLeaf(const Entry* list, int count) {
        value = std::uint32_t(count);
        link = reinterpret_cast<std::uintptr_t>(list) | kLeafTag;
    }
    void makeInterior(SDTreeNode* pair, int axis, float position) {
        value = std::bit_cast<std::uint32_t>(position);
        link = reinterpret_cast<std::uintptr_t>(pair) | std::uintptr_t(axis);
    }
};

}  // namespace LumoUtils
