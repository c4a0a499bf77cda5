#include "aligned_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace LumoUtils {
namespace {

TEST(AlignedMemory, BlockStartLeavesRoomForTheRawPointer) {
    struct Case {
        std::uintptr_t raw, start;
    };
    for (const Case& c : {Case{0x1000, 0x1080}, Case{0x1008, 0x1080}, Case{0x1010, 0x1080},
                          Case{0x1078, 0x1080}, Case{0x1079, 0x1100}, Case{0x1080, 0x1100}}) {
        EXPECT_EQ(alignedBlockStart(c.raw), c.start) << std::hex << c.raw;
    }
}

TEST(AlignedMemory, BlocksAreAlignedWithTheRawPointerJustBelow) {
    // Many blocks of each size, held at once, so that the heap hands out raw pointers at many
    // offsets, among them (on glibc) some that are already multiples of 128.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{127}, std::size_t{4096}}) {
        std::vector<void*> blocks;
        for (int i = 0; i < 2000; ++i) {
            void* p = alignedMalloc(size);
            ASSERT_NE(p, nullptr);
            auto addr = reinterpret_cast<std::uintptr_t>(p);
            EXPECT_EQ(addr % 128, 0u);
            void* raw;
            std::memcpy(&raw, static_cast<char*>(p) - 8, sizeof raw);
            auto rawAddr = reinterpret_cast<std::uintptr_t>(raw);
            EXPECT_GE(addr, rawAddr + 8);
            EXPECT_LT(addr, rawAddr + 8 + 128);
            EXPECT_LE(addr + size, rawAddr + size + 256);  // inside the heap block
            std::memset(p, 0xab, size);                    // the whole requested size is usable
            blocks.push_back(p);
        }
        for (void* p : blocks)
            alignedFree(p);
    }
    alignedFree(nullptr);
}

TEST(AlignedMemory, AHopelessSizeGivesNull) {
    EXPECT_EQ(alignedMalloc(SIZE_MAX - 16), nullptr);
}

}  // namespace
}  // namespace LumoUtils
