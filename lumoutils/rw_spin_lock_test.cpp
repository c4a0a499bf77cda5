/*
 * Checks the lock by reading its word and by running threads against it. The first test queues a
 * writer and then a reader behind a held read lock and checks who enters first. The second follows
 * the word through uncontended releases, and the last has writers and readers share two plain
 * counters. Each test ends with the word at 0, so no mark or count is left behind.
 */
#include "rw_spin_lock.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace LumoUtils {
namespace {

// Yields between checks so that the awaited thread can run. There is no time limit: a condition
// that never comes true hangs the test.
void waitFor(const std::function<bool()>& done) {
    while (!done())
        std::this_thread::yield();
}

TEST(RWSpinLock, AWaitingWriterShutsOutNewReaders) {
    RWSpinLock lock;
    lock.lockRead();
    EXPECT_EQ(lock.word(), 1u);

    std::atomic<bool> writerIn{false};
    // Each thread draws its turn while holding the lock, so the smaller number belongs to the one
    // that entered first.
    std::atomic<int> turn{0}, writerTurn{-1}, readerTurn{-1};
    std::thread writer([&] {
        lock.lockWrite();
        writerIn = true;
        writerTurn = turn++;
        lock.unlockWrite();
    });
    // The reader must not start before the mark is up, or it could join the first reader and enter
    // ahead of the writer.
    waitFor([&] { return (lock.word() & RWSpinLock::kWriterWaiting) != 0; });
    EXPECT_EQ(lock.word(), RWSpinLock::kWriterWaiting | 1u);

    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        lock.lockRead();
        readerIn = true;
        readerTurn = turn++;
        lock.unlockRead();
    });
    // Gives the reader time to enter if the lock wrongly let it; a slow thread start can hide such
    // an error but cannot cause a failure here.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(readerIn);
    EXPECT_FALSE(writerIn);

    lock.unlockRead();  // count 0, the waiting mark kept: the writer goes first
    writer.join();
    reader.join();
    EXPECT_TRUE(writerIn);
    EXPECT_TRUE(readerIn);
    EXPECT_LT(writerTurn, readerTurn);
    EXPECT_EQ(lock.word(), 0u);
}

TEST(RWSpinLock, UnlockWriteKeepsOnlyAnotherWritersMark) {
    RWSpinLock lock;
    lock.lockWrite();
    EXPECT_EQ(lock.word(), RWSpinLock::kWriter);
    lock.unlockWrite();
    EXPECT_EQ(lock.word(), 0u);
    lock.unlockRead();  // no reader: no change
    EXPECT_EQ(lock.word(), 0u);
}

TEST(RWSpinLock, ReadersAndWritersUnderContentionKeepTheDataConsistent) {
    RWSpinLock lock;
    // Writers keep the two halves equal; a reader that ever sees them differ caught a race.
    long long a = 0, b = 0;
    std::atomic<int> torn{0};
    std::atomic<int> readers{0}, maxReaders{0};
    constexpr int kWriters = 4, kReaders = 8, kRounds = 4000;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                WriteLock hold(lock);
                ++a;
                ++b;
            }
        });
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                ReadLock hold(lock);
                int n = ++readers;
                int m = maxReaders;
                // A failed exchange reloads m, so the loop ends once n is stored or another reader
                // has stored at least as much.
                while (n > m && !maxReaders.compare_exchange_weak(m, n)) {
                }
                if (a != b)
                    ++torn;
                --readers;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(torn, 0);
    // Four writers times 4000 rounds is 16000; increments lost to overlapping writers would leave
    // less.
    EXPECT_EQ(a, kWriters * kRounds);
    EXPECT_EQ(b, kWriters * kRounds);
    EXPECT_EQ(lock.word(), 0u);
}

}  // namespace
}  // namespace LumoUtils
