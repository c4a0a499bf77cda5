// A reader-writer lock on one 32-bit word, waited for by spinning (never a kernel wait), for the
// short holds around shared caches. Writers have priority: a waiting writer's mark keeps new
// readers out. Not re-entrant.
#pragma once

#include <atomic>
#include <cstdint>

namespace LumoUtils {

class RWSpinLock {
  public:
    static constexpr std::uint32_t kWriter = 0x80000000u;
    static constexpr std::uint32_t kWriterWaiting = 0x40000000u;
    static constexpr std::uint32_t kReaderMask = 0x3fffffffu;

    void lockWrite();
    void unlockWrite();
    void lockRead();
    void unlockRead();

    // The lock word as it stands, for tests and diagnostics.
    std::uint32_t word() const { return word_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::uint32_t> word_{0};
};

// Holds an RWSpinLock for reading or writing for a scope.
class ReadLock {
  public:
    explicit ReadLock(RWSpinLock& l) : l_(l) { l_.lockRead(); }
    ~ReadLock() { l_.unlockRead(); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

  private:
    RWSpinLock& l_;
};

class WriteLock {
  public:
    explicit WriteLock(RWSpinLock& l) : l_(l) { l_.lockWrite(); }
    ~WriteLock() { l_.unlockWrite(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

  private:
    RWSpinLock& l_;
};

}  // namespace LumoUtils
