/*
 * Gets each block by asking malloc for 256 bytes too many and rounding up, so a block's own
 * address is enough to free it.
 */
#include "aligned_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace LumoUtils {

namespace {
// Room for the kept pointer plus the worst-case shift to the next multiple of 128.
constexpr std::size_t kSlack = 2 * kBlockAlignment;
constexpr std::size_t kKeptBytes = sizeof(void*);
}  // namespace

std::uintptr_t alignedBlockStart(std::uintptr_t raw) {
    std::uintptr_t base = raw + kKeptBytes;
    // The mask needs a power-of-two alignment. With 8-byte pointers, 0x1078 gives 0x1080 and
    // 0x1079 gives 0x1100.
    return (base + kBlockAlignment - 1) & ~(std::uintptr_t{kBlockAlignment} - 1);
}

void* alignedMalloc(std::size_t size) {
    // Without this check the addition below could wrap and ask for a tiny block.
    if (size > SIZE_MAX - kSlack)
        return nullptr;
    void* raw = std::malloc(size + kSlack);
    if (!raw)
        return nullptr;
    auto* block =
        reinterpret_cast<unsigned char*>(alignedBlockStart(reinterpret_cast<std::uintptr_t>(raw)));
    std::memcpy(block - kKeptBytes, &raw, kKeptBytes);
    return block;
}

void alignedFree(void* p) {
    if (!p)
        return;
    void* raw;
    std::memcpy(&raw, static_cast<unsigned char*>(p) - kKeptBytes, kKeptBytes);
    std::free(raw);
}

}  // namespace LumoUtils
