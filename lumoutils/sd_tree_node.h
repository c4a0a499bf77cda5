// A node of the face tree, laid out for the walks: a 32-bit value and a link word whose two low
// bits tell a leaf (3) from an interior node (its split axis, 0 to 2).
#pragma once

#include <bit>
#include <cstdint>

namespace LumoUtils {

template <class T>
struct SDTreeNode {
    static constexpr std::uintptr_t kLeafTag = 3;

    std::uint32_t value = 0;  // split position (float bits) or face count
    std::uintptr_t link = kLeafTag;

    bool isLeaf() const { return (link & 3) == kLeafTag; }
    int axis() const { return int(link & 3); }
    float split() const { return std::bit_cast<float>(value); }
    // The child pair: lower (coordinates up to the split) first, upper right after it.
    const SDTreeNode* children() const { return reinterpret_cast<const SDTreeNode*>(link & ~3ull); }
    SDTreeNode* children() { return reinterpret_cast<SDTreeNode*>(link & ~3ull); }
    int faceCount() const { return int(value); }
    const T* const* faces() const { return reinterpret_cast<const T* const*>(link & ~3ull); }

    void makeLeaf(const T** list, int count) {
        value = std::uint32_t(count);
        link = reinterpret_cast<std::uintptr_t>(list) | kLeafTag;
    }
    void makeInterior(SDTreeNode* pair, int axis, float position) {
        value = std::bit_cast<std::uint32_t>(position);
        link = reinterpret_cast<std::uintptr_t>(pair) | std::uintptr_t(axis);
    }
};

}  // namespace LumoUtils
