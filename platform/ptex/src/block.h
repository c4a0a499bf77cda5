// Decoded texels of one face, or one tile of a face, at one mip level.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ptex {

struct Block {
    int ures = 1;
    int vres = 1;
    int nchan = 0;
    bool constant = true;     // data holds one pixel standing for every texel
    std::string error;        // set when the stored data was corrupt; data then holds the average
    std::vector<float> data;  // interleaved channels, v-major
    mutable std::atomic<uint32_t> lastUse{0};

    const float* texel(int u, int v) const {
        return constant ? data.data() : data.data() + (static_cast<size_t>(v) * ures + u) * nchan;
    }
    size_t bytes() const { return sizeof(Block) + data.capacity() * sizeof(float); }
};

using BlockPtr = std::shared_ptr<const Block>;
using Slot = std::atomic<BlockPtr>;

}  // namespace Ptex
