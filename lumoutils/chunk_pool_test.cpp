/*
 * Tests slot reuse, the making and freeing of chunks, batches and locking, with chunk counts and
 * record addresses as evidence. The single-threaded cases pin down the order in which slots and
 * chunks are used; the last case runs eight threads on one pool and then examines the records they
 * still hold. A chunk count of zero after the final release shows that no slot is still counted as
 * used.
 */
#include "chunk_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace LumoUtils {
namespace {

struct Record {
    double a, b;
    std::uint32_t tag;
};

TEST(ChunkPool, FillsOneChunkBeforeCreatingTheNext) {
    ChunkPool pool(sizeof(Record), true);
    // With 8-byte pointers and a 24-byte Record, the chunk header takes 56 bytes and a slot 32, so
    // (65536 - 56) / 32 gives 2046.
    const int capacity = pool.capacity();
    EXPECT_GT(capacity, 1000);  // small records: well over a thousand per chunk
    std::vector<void*> records;
    for (int i = 0; i < capacity; ++i)
        records.push_back(pool.allocate());
    EXPECT_EQ(pool.chunkCount(), 1);
    records.push_back(pool.allocate());
    EXPECT_EQ(pool.chunkCount(), 2);
    for (void* r : records) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r) % alignof(Record), 0u);
        ChunkPool::release(r);
    }
    EXPECT_EQ(pool.chunkCount(), 0);
}

TEST(ChunkPool, EmptyChunkGoesBackAtOnce) {
    ChunkPool pool(16, true);
    void* a = pool.allocate();
    void* b = pool.allocate();
    ChunkPool::release(a);
    EXPECT_EQ(pool.chunkCount(), 1);
    ChunkPool::release(b);
    EXPECT_EQ(pool.chunkCount(), 0);
    void* c = pool.allocate();
    EXPECT_EQ(pool.chunkCount(), 1);
    ChunkPool::release(c);
}

TEST(ChunkPool, ReusesTheLastFreedSlotBeforeFreshOnes) {
    ChunkPool pool(24, false);
    // This record keeps the chunk alive. Without it, releasing a and b would empty the chunk and
    // free it, and the free list would go with it.
    void* keep = pool.allocate();
    void* a = pool.allocate();
    void* b = pool.allocate();
    ChunkPool::release(a);
    ChunkPool::release(b);
    EXPECT_EQ(pool.allocate(), b);
    EXPECT_EQ(pool.allocate(), a);
    // The free list is used up again, so this slot is a fresh one, above b in the same chunk.
    void* fresh = pool.allocate();
    EXPECT_GT(fresh, b);
    for (void* p : {keep, a, b, fresh})
        ChunkPool::release(p);
}

TEST(ChunkPool, ReleaseFromAFullChunkMakesItTheFirstAvailable) {
    ChunkPool pool(32, true);
    std::vector<void*> first;
    for (int i = 0; i < pool.capacity(); ++i)
        first.push_back(pool.allocate());
    void* second = pool.allocate();  // a second chunk, now the available one
    ChunkPool::release(first[10]);
    // The release put the first chunk ahead of the second, with slot 10 as its only free one.
    EXPECT_EQ(pool.allocate(), first[10]);
    for (void* p : first)
        ChunkPool::release(p);
    ChunkPool::release(second);
    EXPECT_EQ(pool.chunkCount(), 0);
}

TEST(ChunkPool, ManyRecordsAtOnceFillChunksInTurnAndGoBackOneByOne) {
    ChunkPool pool(sizeof(Record), true);
    // Fills two chunks and puts three records in a third; the set below would shrink if a slot
    // came out twice.
    const int n = pool.capacity() * 2 + 3;
    std::vector<void*> records(static_cast<std::size_t>(n));
    pool.allocateMany(records.data(), n);
    EXPECT_EQ(pool.chunkCount(), 3);
    EXPECT_EQ(std::set<void*>(records.begin(), records.end()).size(), records.size());
    for (void* r : records)
        ChunkPool::release(r);
    EXPECT_EQ(pool.chunkCount(), 0);
}

TEST(ChunkPool, RecordTooLargeForAChunkIsRefused) {
    // The record alone is as large as a chunk, so the capacity comes to 0 and the constructor
    // throws.
    EXPECT_THROW(ChunkPool(ChunkPool::kChunkBytes, true), std::length_error);
}

// Threads allocate, tag, and release records freed by other threads too; no record may be
// handed out twice or lost.
TEST(ChunkPool, NoLostOrDoubledRecordsUnderContention) {
    ChunkPool pool(sizeof(Record), true);
    constexpr int kThreads = 8, kRounds = 40000;
    std::vector<std::vector<Record*>> handOff(kThreads);
    std::atomic<int> collisions{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 rng(t);
            std::vector<Record*> mine;
            for (int i = 0; i < kRounds; ++i) {
                // A thread holding fewer than 64 records only allocates. After that about half the
                // rounds take one record, one in sixteen takes a batch of five, and the rest
                // release the newest.
                if (mine.size() < 64 || rng() % 2) {
                    auto* r = new (pool.allocate()) Record{1, 2, std::uint32_t(t + 1)};
                    mine.push_back(r);
                } else if (rng() % 8 == 0) {
                    void* batch[5];
                    pool.allocateMany(batch, 5);
                    for (void* m : batch)
                        mine.push_back(new (m) Record{1, 2, std::uint32_t(t + 1)});
                } else {
                    Record* r = mine.back();
                    mine.pop_back();
                    // The thread's own number must still be there. Another number would mean that
                    // the slot was also handed to another thread.
                    if (r->tag != std::uint32_t(t + 1))
                        ++collisions;
                    r->tag = 0;
                    ChunkPool::release(r);
                }
            }
            // The vector already has its full size, so each thread writes an element of its own
            // without a lock, and it is read only after the joins.
            handOff[t] = std::move(mine);
        });
    for (auto& th : threads)
        th.join();
    // An insert answers false for a pointer already in the set, which exposes a record held twice.
    std::set<Record*> live;
    for (auto& v : handOff)
        for (Record* r : v)
            EXPECT_TRUE(live.insert(r).second);
    EXPECT_EQ(collisions.load(), 0);
    // Release everything from one thread: records allocated elsewhere come back too.
    for (Record* r : live)
        ChunkPool::release(r);
    EXPECT_EQ(pool.chunkCount(), 0);
}

}  // namespace
}  // namespace LumoUtils
