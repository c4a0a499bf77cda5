// Blocks aligned to 128 bytes, so that per-thread data never shares a cache line (or an
// adjacent-line prefetch pair) with another thread's. The pointer that malloc returned is kept
// in the eight bytes just below the block, where alignedFree finds it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace LumoUtils {

inline constexpr std::size_t kBlockAlignment = 128;

// At least size bytes at a multiple of 128, or null when the heap refuses.
void* alignedMalloc(std::size_t size);
// Where the block starts for a malloc result at raw: the lowest multiple of 128 at least eight
// bytes above it (so a raw pointer already on 128 gives up a whole line).
std::uintptr_t alignedBlockStart(std::uintptr_t raw);
// Frees a block of alignedMalloc; null is ignored.
void alignedFree(void* p);

}  // namespace LumoUtils
