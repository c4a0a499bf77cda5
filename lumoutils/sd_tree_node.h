// A node of the face tree, laid out for the walks: a 32-bit value and a link word whose two low
// bits tell a leaf (3) from an interior node (its split axis, 0 to 2).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "host/point3.h"

namespace LumoUtils {

// A copy of one of a world-space leaf's faces. A nearest search tests every face of the leaves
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

// Four of a world-space leaf's faces, coordinate by coordinate, so that the first tests of a
// search run on four faces at once. The leaf's last packet is filled up with lanes that hold no
// face, their corners far beyond any search.
template <class T>
struct alignas(16) SDLeafPacket {
    static constexpr float kFar = 1e30f;

    float corner[3][3][4];  // corner k, axis a, lane
    float reachSq[4] = {0, 0, 0, 0};
    const T* face[4] = {nullptr, nullptr, nullptr, nullptr};

    SDLeafPacket() {
        for (auto& k : corner)
            for (auto& a : k)
                for (float& c : a)
                    c = kFar;
    }
    void set(int lane, const SDLeafFace<T>& f) {
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                corner[k][a][lane] = f.corner(k)[a];
        reachSq[lane] = f.reachSq;
        face[lane] = f.face;
    }
    SDLeafFace<T> lane(int i) const {
        SDLeafFace<T> f;
        f.corner0 = Point3(corner[0][0][i], corner[0][1][i], corner[0][2][i]);
        f.corner1 = Point3(corner[1][0][i], corner[1][1][i], corner[1][2][i]);
        f.corner2 = Point3(corner[2][0][i], corner[2][1][i], corner[2][2][i]);
        f.reachSq = reachSq[i];
        f.face = face[i];
        return f;
    }
};

template <class T>
struct SDTreeNode {
    static constexpr std::uintptr_t kLeafTag = 3;
    // What a leaf lists: its faces' addresses in a texture-space tree, their copies four to a
    // packet in a world-space one.
    using Entry = std::conditional_t<T::kTextureSpace, const T*, SDLeafPacket<T>>;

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
            return entries()[i >> 2].face[i & 3];
    }
    // A world-space leaf's face i, copied out of its packet.
    SDLeafFace<T> leafFace(int i) const requires(!T::kTextureSpace) {
        return entries()[i >> 2].lane(i & 3);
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
