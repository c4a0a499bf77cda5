/*
 * Exercises the chunked allocator and the per-thread pool through their public calls. Small block
 * sizes let a handful of allocations cross a block boundary, and the checks compare pointers,
 * counts and byte totals. Rationed makes allocation fail on demand through a static quota, which
 * outlives a test, so a test that uses it sets the quota before its first allocation. The threaded
 * tests join their workers before they read results without the lock.
 */
#include "sequence.h"

#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pool_element.h"

namespace LumoUtils {
namespace {

struct Item {
    int value = -1;
};
using ItemBlock = SequenceBlock<Item>;

TEST(Sequence, GrowsByWholeBlocksAndCountsItsMemory) {
    Sequence<Item> s(3);
    std::vector<Item*> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(s.newElement());
    EXPECT_EQ(got[1], got[0] + 1);
    EXPECT_EQ(got[2], got[0] + 2);
    EXPECT_EQ(s.count(), 4);
    // Memory counts whole blocks, not used elements: four items in blocks of 3 take two blocks,
    // hence room for 6 items plus two block records.
    EXPECT_EQ(s.memory(), 2 * (3 * std::int64_t(sizeof(Item)) + std::int64_t(sizeof(ItemBlock))));
}

TEST(Sequence, NewElementsComeContiguousFromOneBlock) {
    Sequence<Item> s(3);
    // Five do not fit the usual block of 3, so the block is made max(3, 5) = 5 large and the run
    // stays contiguous.
    Item* run = s.newElements(5);
    for (int i = 0; i < 5; ++i)
        run[i].value = i;
    EXPECT_EQ(s.count(), 5);
    EXPECT_EQ(s.memory(), 5 * std::int64_t(sizeof(Item)) + std::int64_t(sizeof(ItemBlock)));
    EXPECT_EQ(s.newElements(0), nullptr);
}

TEST(Sequence, ClearKeepBlocksRefillsTheOldBlocksInOrder) {
    Sequence<Item> s(3);
    std::vector<Item*> first;
    for (int i = 0; i < 6; ++i)
        first.push_back(s.newElement());
    std::int64_t memory = s.memory();
    s.clearKeepBlocks();
    EXPECT_EQ(s.count(), 0);
    // Clearing only sets each block's used count to 0, so the same six addresses come back in the
    // same order.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.newElement(), first[std::size_t(i)]);
    EXPECT_EQ(s.memory(), memory);
    // Six elements fill both kept blocks exactly; the seventh finds no room in either and adds a
    // third.
    s.newElement();
    EXPECT_GT(s.memory(), memory);
}

TEST(Sequence, WalksInAllocationOrder) {
    Sequence<Item> s(4);
    s.rewind();
    EXPECT_EQ(s.nextElement(), nullptr);
    for (int i = 0; i < 10; ++i)
        s.newElement()->value = i;
    // The first rewind found no head block and left the cursor null, where it would stay; only a
    // new rewind sees the blocks made since.
    s.rewind();
    for (int i = 0; i < 10; ++i) {
        Item* e = s.nextElement();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->value, i);
    }
    EXPECT_EQ(s.nextElement(), nullptr);
    s.freeMem();
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.memory(), 0);
    // Freeing starts the sequence afresh with the block size it had, not with the template's
    // default.
    EXPECT_EQ(s.blockSize(), 4);
    s.freeMem();  // freeing an empty sequence leaves it empty
    EXPECT_EQ(s.blockSize(), 4);
}

TEST(Sequence, PopLastUnwindsAcrossBlocks) {
    Sequence<Item> s(2);
    for (int i = 0; i < 5; ++i)
        s.newElementUnlocked()->value = i;
    // The values lie as 0 1, 2 3 and 4 in three blocks, so these pops empty the third and the
    // second, stepping back through prev.
    for (int i = 4; i >= 2; --i)
        EXPECT_EQ(s.popLastUnlocked()->value, i);
    EXPECT_EQ(s.countUnlocked(), 2);
    s.newElementUnlocked()->value = 9;  // reuses the slot just popped
    s.rewind();
    std::vector<int> values;
    // The emptied third block is still linked; the walk passes over it because its used count is
    // 0.
    while (Item* e = s.nextElement())
        values.push_back(e->value);
    EXPECT_EQ(values, (std::vector<int>{0, 1, 9}));
}

// Elements whose array allocation fails once the quota of blocks is used up.
struct Rationed {
    // Each array allocation that is let through costs one unit, and freeing gives none back.
    static inline int blocksLeft = 0;
    // SequenceBlock allocates with the nothrow form, so this overload is chosen. Being noexcept,
    // its null makes the new-expression yield null without constructing elements, which the
    // block's constructor turns into SequenceAllocError.
    static void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
        if (blocksLeft <= 0)
            return nullptr;
        --blocksLeft;
        return ::operator new[](size, std::nothrow);
    }
    static void operator delete[](void* p) noexcept { ::operator delete[](p); }
    int value = 0;
};

TEST(Sequence, ThrowsCleanlyWhenABlockCannotBeHad) {
    Rationed::blocksLeft = 1;
    Sequence<Rationed> s(2);
    Rationed* a = s.newElement();
    Rationed* b = s.newElement();
    a->value = 1;
    b->value = 2;
    try {
        // The block of two is full and the quota is spent, so this call has to open a block and
        // fails.
        s.newElement();
        FAIL() << "no exception";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "[_SequenceBlock] Could not allocate memory");
    }
    // The lock was left, the list is intact and the earlier elements are still there.
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(a->value + b->value, 3);
    // Three elements exceed the block size, so this takes the path of the oversized block, which
    // must fail alike.
    EXPECT_THROW(s.newElements(3), SequenceAllocError);
    Rationed::blocksLeft = 1;
    s.newElement()->value = 3;
    EXPECT_EQ(s.count(), 3);
    // The new block went behind the old one: nothing of the list was lost to the failure.
    s.rewind();
    std::vector<int> values;
    while (Rationed* e = s.nextElement())
        values.push_back(e->value);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    s.freeMem();
    EXPECT_EQ(s.count(), 0);
}

TEST(Sequence, LockingFormsFromManyThreads) {
    // The threads ask for 40000 elements in blocks of 100, so they contend over opening blocks as
    // well as over slots.
    Sequence<Item> s(100);
    constexpr int kThreads = 8, kEach = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&s, t] {
            for (int i = 0; i < kEach; ++i)
                s.newElement()->value = t;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(s.count(), kThreads * kEach);
    std::vector<int> perThread(kThreads);
    s.rewind();
    // Each slot holds its thread's number. A slot handed to two threads would keep only one
    // number, and some thread's total would miss 5000.
    while (Item* e = s.nextElement())
        ++perThread[std::size_t(e->value)];
    for (int n : perThread)
        EXPECT_EQ(n, kEach);
}

struct Sampler {
    int uses = 0;
};

TEST(PerThreadPool, GiveBackThenTakeIsLastInFirstOut) {
    PerThreadPool<Sampler> pool(2);
    auto* a = pool.take(0);
    auto* b = pool.take(0);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.inUse(0), 2);
    pool.giveBack(0, a);
    pool.giveBack(0, b);
    pool.giveBack(0, nullptr);
    EXPECT_EQ(pool.inUse(0), 0);
    // b was given back after a, so it is on top of the free list; the null given back in between
    // changed nothing.
    EXPECT_EQ(pool.take(0), b);
    EXPECT_EQ(pool.take(0), a);
    EXPECT_NE(pool.take(1), a);  // thread 1 has its own objects
}

TEST(PerThreadPool, BlocksOfTheOwnersSizeLastInFirstOutAndClear) {
    PerThreadPool<Sampler, 10> pool(3);
    std::vector<PoolElement<Sampler>*> taken;
    for (int i = 0; i < 11; ++i)
        taken.push_back(pool.take(1));
    EXPECT_EQ(pool.blockCount(1), 2) << "the eleventh take opens exactly one more block";
    EXPECT_EQ(pool.blockCount(0), 0);
    // An element that is handed out carries no link into the free list.
    for (auto* e : taken)
        EXPECT_EQ(e->nextFree, nullptr);
    for (auto* e : taken)
        pool.giveBack(1, e);
    for (int i = 10; i >= 0; --i)
        EXPECT_EQ(pool.take(1), taken[std::size_t(i)]) << "last given back, first taken";
    // The eleven takes were served from the free list, so no third block was needed.
    EXPECT_EQ(pool.blockCount(1), 2);
    // Clearing with everything handed out frees the storage all the same.
    pool.clear(1);
    EXPECT_EQ(pool.inUse(1), 0);
    EXPECT_EQ(pool.blockCount(1), 0);
    pool.freeArray();
    EXPECT_EQ(pool.threadCount(), 0);
    // An owner that makes its array late gets fresh records, as often as it makes one.
    PerThreadPool<Sampler, 10> late;
    EXPECT_EQ(late.threadCount(), 0);
    late.makeArray(2);
    late.take(1);
    late.makeArray(3);
    EXPECT_EQ(late.threadCount(), 3);
    // One element was out for thread 1 before the second makeArray; its count starts again at 0.
    EXPECT_EQ(late.inUse(1), 0);
    EXPECT_EQ(late.blockCount(1), 0);
}

TEST(PerThreadPool, ATakeWhoseBlockCannotBeHadCountsNothing) {
    Rationed::blocksLeft = 1;
    PerThreadPool<Rationed, 2> pool(1);
    auto* a = pool.take(0);
    pool.take(0);
    // The quota allows one block of two, which the first two takes used up.
    EXPECT_THROW(pool.take(0), SequenceAllocError);
    EXPECT_EQ(pool.inUse(0), 2) << "the failed take handed nothing out";
    pool.giveBack(0, a);
    EXPECT_EQ(pool.take(0), a) << "the free list survives the failure";
    Rationed::blocksLeft = 1;
    // Taking a again emptied the free list, so this take needs the second block that the new quota
    // permits.
    EXPECT_NE(pool.take(0), nullptr);
    EXPECT_EQ(pool.inUse(0), 3);
    EXPECT_EQ(pool.blockCount(0), 2);
}

TEST(PerThreadPool, RenderThreadsTakeAndGiveBackAtOnce) {
    constexpr int kThreads = 8;
    PerThreadPool<Sampler> pool(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&pool, t] {
            for (int i = 0; i < 20000; ++i) {
                // Each thread passes only its own index, so no two threads touch the same free
                // list.
                auto* x = pool.take(t);
                auto* y = pool.take(t);
                ++x->uses;
                ++y->uses;
                // Giving back in reverse order puts x on top, so the next round gets the same two
                // objects in the same roles.
                pool.giveBack(t, y);
                pool.giveBack(t, x);
            }
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(pool.inUse(t), 0);
        auto* x = pool.take(t);
        auto* y = pool.take(t);
        // Pooled objects keep their contents between takes: 20000 rounds adding 1 to each of two
        // objects make 40000.
        EXPECT_EQ(x->uses + y->uses, 40000);
    }
}

}  // namespace
}  // namespace LumoUtils
