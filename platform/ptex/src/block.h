// Decoded texels of one face, or one tile of a face, at one mip level.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Ptex {

// How a block keeps its texels: integer data the cache need not change stays in its stored
// type (a quarter of the memory for 8-bit data); anything blended or converted is float.
enum class Store : uint8_t { Float, UInt8, UInt16 };

// One texel's channels, read as floats (integers normalised to 0..1). Null for "no texel".
struct Texel {
    const void* p = nullptr;
    Store store = Store::Float;

    explicit operator bool() const { return p != nullptr; }
    float operator[](int c) const {
        switch (store) {
            case Store::UInt8:
                return static_cast<const uint8_t*>(p)[c] / 255.f;
            case Store::UInt16:
                return static_cast<const uint16_t*>(p)[c] / 65535.f;
            default:
                return static_cast<const float*>(p)[c];
        }
    }
};

struct Block {
    int ures = 1;
    int vres = 1;
    int nchan = 0;
    bool constant = true;  // the data holds one pixel standing for every texel
    Store store = Store::Float;
    std::string error;  // set when the stored data was corrupt; the data then holds the average
    // Interleaved channels, v-major, in the vector store names.
    std::vector<float> data;
    std::vector<uint8_t> u8;
    std::vector<uint16_t> u16;
    mutable std::atomic<uint32_t> lastUse{0};

    Texel texel(int u, int v) const {
        size_t i = constant ? 0 : (static_cast<size_t>(v) * ures + u) * nchan;
        switch (store) {
            case Store::UInt8:
                return {u8.data() + i, store};
            case Store::UInt16:
                return {u16.data() + i, store};
            default:
                return {data.data() + i, store};
        }
    }
    size_t bytes() const {
        return sizeof(Block) + data.capacity() * sizeof(float) + u8.capacity() +
               u16.capacity() * sizeof(uint16_t);
    }
};

// Where a block lives while cached. Readers load it inside an epoch::ReadGuard; the cache
// unlinks and retires it on eviction.
using Slot = std::atomic<const Block*>;

}  // namespace Ptex
