// The memory accounting shared by a cache and its textures: which blocks are resident, how
// much they hold, and least-recently-used eviction when the limit is passed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "block.h"
#include "ptex/cache.h"

namespace Ptex {

struct Cache::Core {
    Core(size_t maxMemory, bool premultiply) : maxMemory(maxMemory), premultiply(premultiply) {}

    const size_t maxMemory;
    const bool premultiply;

    // Marks a block as used now. Reads a shared counter that only moves when blocks are loaded,
    // so lookups of resident data write nothing shared.
    void touch(const Block& b) const {
        uint32_t now = clock_.load(std::memory_order_relaxed);
        if (b.lastUse.load(std::memory_order_relaxed) != now) {
            b.lastUse.store(now, std::memory_order_relaxed);
        }
    }

    // Registers a block just stored in slot (owned by owner); evicts when over the limit.
    void add(const void* owner, Slot* slot, const Block* block);
    // Drops every record of owner's blocks (the owner is going away).
    void forget(const void* owner);

    CacheStats stats() const;
    std::atomic<uint64_t> filesOpened{0};

  private:
    struct Resident {
        const void* owner;
        Slot* slot;
        const Block* block;
        size_t bytes;
    };
    void evictLocked(const Block* keep);

    mutable std::atomic<uint32_t> clock_{1};
    mutable std::mutex mutex_;  // taken only when blocks come and go, never for a resident read
    std::vector<Resident> resident_;
    size_t used_ = 0;
    size_t peak_ = 0;
    uint64_t loaded_ = 0;
    uint64_t evicted_ = 0;
};

}  // namespace Ptex
