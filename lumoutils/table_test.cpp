/*
 * Checks how Table grows, shrinks and shares its elements, then how PerThreadTables places and
 * frees one Table per thread. The Table tests drive append and setCount and read capacity back,
 * since capacity shows which growth rule ran. The last test fills the tables from several threads
 * at once and reads them only after joining.
 */
#include "table.h"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "charstring.h"

namespace LumoUtils {
namespace {

TEST(Table, StepGrowsToTheNextMultipleAboveTheCount) {
    Table<int> t(30);
    t.append(1);
    EXPECT_EQ(t.capacity(), 30);
    for (int i = 2; i <= 30; ++i)
        t.append(i);
    EXPECT_EQ(t.capacity(), 30);
    // The 31st element no longer fits, so the capacity becomes 31 + 30 - 31 % 30 = 60.
    t.append(31);
    EXPECT_EQ(t.capacity(), 60);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(t[i], i + 1);
}

TEST(Table, WithoutStepGrowsExactlyThenDoubles) {
    Table<int> t;
    std::vector<int> caps;
    for (int i = 0; i < 9; ++i) {
        t.append(i);
        caps.push_back(t.capacity());
    }
    // With no capacity to double, the first append allocates exactly 1; the third finds 2 slots
    // and doubles to 4, the ninth finds 8 and doubles to 16.
    EXPECT_EQ(caps, (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    Table<int> e;
    e.setCount(7, true);
    EXPECT_EQ(e.capacity(), 7);
    // Doubling would give 14 here; exact bypasses it.
    e.setCount(9, true);
    EXPECT_EQ(e.capacity(), 9);
}

TEST(Table, ShrinkingKeepsTheArrayAndGrowthCopiesOnlyLiveElements) {
    Table<CharString> t(0);
    t.append("a");
    t.append("b");
    t.append("c");
    t.append("d");
    CharString* array = t.data();
    t.setCount(1);
    EXPECT_EQ(t.data(), array);
    EXPECT_EQ(t.capacity(), 4);
    EXPECT_STREQ(t[3].ptr(), "d");  // left over, still constructed
    // Five exceeds the capacity of 4, so a new array is allocated and only slot 0 is copied. Slot
    // 3 is then a fresh element without the old "d", and the pointer saved in array dangles.
    t.setCount(5);
    EXPECT_STREQ(t[0].ptr(), "a");
    EXPECT_EQ(t[3].ptr(), nullptr);
}

TEST(Table, StringElementsMoveBySharingTheirBuffers) {
    CharString keep("shared");
    Table<CharString> t(2);
    t.append(keep);
    EXPECT_EQ(keep.shareCount(), 2);
    const char* chars = keep.ptr();
    // Ten more appends at step 2 reallocate at counts 3, 5, 7, 9 and 11. Each copies slot 0 before
    // deleting the old array, so the share count ends at 2 again.
    for (int i = 0; i < 10; ++i)
        t.append(CharString("x"));
    EXPECT_EQ(t[0].ptr(), chars);
    EXPECT_EQ(keep.shareCount(), 2);
    t.freeMem();
    EXPECT_EQ(keep.shareCount(), 1);
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.capacity(), 0);
}

TEST(PerThreadTables, EachTableSitsInItsOwnAlignedBlock) {
    PerThreadTables<int> tables;
    tables.init(8);
    ASSERT_EQ(tables.count(), 8);
    for (int i = 0; i < 8; ++i) {
        auto addr = reinterpret_cast<std::uintptr_t>(tables.table(i));
        EXPECT_EQ(addr % 128, 0u);
        EXPECT_EQ(tables[i].step(), 30);
        EXPECT_EQ(tables[i].count(), 0);
    }
    tables.init(3);  // re-initialising frees what was there
    EXPECT_EQ(tables.count(), 3);
    tables.freeMem();
    EXPECT_EQ(tables.count(), 0);
    // A second call finds a null array and a zero count, so it does nothing.
    tables.freeMem();
}

TEST(PerThreadTables, ThreadsFillTheirOwnTablesWithoutALock) {
    constexpr int kThreads = 8, kPerThread = 20000;
    PerThreadTables<int> tables;
    tables.init(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes i while threads run.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&tables, i] {
            for (int k = 0; k < kPerThread; ++k)
                tables[i].append(i * kPerThread + k);
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_EQ(tables[i].count(), kPerThread);
        // Table i holds i * 20000 to i * 20000 + 19999, so an element from another thread's range
        // would show; the stride samples 21 of them.
        for (int k = 0; k < kPerThread; k += 997)
            EXPECT_EQ(tables[i][k], i * kPerThread + k);
    }
}

}  // namespace
}  // namespace LumoUtils
