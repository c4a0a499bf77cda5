/*
 * Implements the lock as compare-and-swap loops on one word holding a writer bit, a waiting bit
 * and a reader count. Taking the lock has acquire ordering and giving it back has release
 * ordering, so the next holder sees what the last one wrote. Failed attempts to take it go through
 * Backoff, which pauses and at intervals yields.
 */
#include "rw_spin_lock.h"

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace LumoUtils {

namespace {

constexpr int kSpinsBeforeYield = 20000;

inline void pauseHint() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// One failed attempt: a pause, and every 20000 attempts the rest of the time slice.
class Backoff {
  public:
    void spin() {
        pauseHint();
        if (++attempts_ >= kSpinsBeforeYield) {
            std::this_thread::yield();
            attempts_ = 0;
        } else {
            pauseHint();
        }
    }

  private:
    int attempts_ = 0;
};

}  // namespace

void RWSpinLock::lockWrite() {
    Backoff backoff;
    for (;;) {
        std::uint32_t v = word_.load(std::memory_order_relaxed);
        // The waiting mark alone does not stop a writer. Swapping in kWriter also clears the mark,
        // so other waiting writers set it again on their next failed attempt.
        if (v == 0 || v == kWriterWaiting) {
            if (word_.compare_exchange_strong(v, kWriter, std::memory_order_acquire))
                return;
        }
        if (!(v & kWriterWaiting))
            word_.compare_exchange_strong(v, v | kWriterWaiting, std::memory_order_relaxed);
        backoff.spin();
    }
}

void RWSpinLock::unlockWrite() {
    // Only the waiting mark of another writer survives the release.
    std::uint32_t v = word_.load(std::memory_order_relaxed);
    // A failed exchange reloads v, so a mark set since the load is carried over and not lost.
    while (!word_.compare_exchange_weak(v, v & kWriterWaiting, std::memory_order_release)) {
    }
}

void RWSpinLock::lockRead() {
    Backoff backoff;
    for (;;) {
        std::uint32_t v = word_.load(std::memory_order_relaxed);
        // Testing the waiting mark too is what gives writers priority: at 0x40000001 a new reader
        // spins although just one reader holds the lock.
        if (!(v & (kWriter | kWriterWaiting)) &&
            word_.compare_exchange_strong(v, v + 1, std::memory_order_acquire))
            return;
        backoff.spin();
    }
}

void RWSpinLock::unlockRead() {
    Backoff backoff;
    for (;;) {
        std::uint32_t v = word_.load(std::memory_order_relaxed);
        std::uint32_t readers = v & kReaderMask;
        // With no reader counted, subtracting one would wrap and set every bit, so the word is
        // left alone.
        if (readers == 0)
            return;
        // Keeping the mark turns 0x40000001 into 0x40000000, which lockWrite accepts and lockRead
        // refuses.
        std::uint32_t next = (readers - 1) | (v & kWriterWaiting);
        if (word_.compare_exchange_strong(v, next, std::memory_order_release))
            return;
        backoff.spin();
    }
}

}  // namespace LumoUtils
