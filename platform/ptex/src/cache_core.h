// The memory accounting shared by a cache and its textures: which blocks are resident, how
// much they hold, and least-recently-used eviction when the limit is passed: first of blocks
// whose texture no filter holds, those of textures in use only past the hard limit. The records are
// split in shards so loads of different faces do not queue on one lock, and one thread at a
// time evicts while the others go on loading.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "block.h"
#include "ptex/cache.h"

namespace Ptex {

struct Cache::Core {
    Core(size_t maxMemory, bool premultiply, size_t hardLimit);

    const size_t maxMemory;
    const size_t hardLimit;
    const bool premultiply;

    // Marks a block as used now. Reads a shared counter that only moves when blocks are loaded
    // and writes the block's stamp only when it changes, so lookups of resident data write
    // nothing shared.
    void touch(const Block& b) const {
        uint32_t now = clock_.load(std::memory_order_relaxed);
        if (b.lastUse.load(std::memory_order_relaxed) != now) {
            b.lastUse.store(now, std::memory_order_relaxed);
        }
    }

    // Registers a block just stored in slot (owned by owner, in use while *users > 0); evicts
    // when over the limit. Evicted blocks are unlinked from their slots and freed once no
    // lookup can hold them.
    void add(const void* owner, const std::atomic<uint32_t>* users, Slot* slot, const Block* block);
    // An owner's users dropped to zero: its blocks are bound by the limit again at once.
    void idle();
    // Drops every record of owner's blocks (the owner is going away and frees them itself).
    void forget(const void* owner);

    CacheStats stats() const;
    std::atomic<uint64_t> filesOpened{0};

  private:
    struct Resident {
        const void* owner;
        const std::atomic<uint32_t>* users;
        Slot* slot;
        const Block* block;
        size_t bytes;
    };
    struct alignas(64) Shard {
        std::mutex mutex;
        std::vector<Resident> resident;
    };
    static constexpr size_t kShards = 16;
    Shard& shardOf(const Slot* slot);
    void evict(const Block* keep);
    bool evictLocked(const Block* keep);
    void pickVictims(bool live, size_t target, size_t used, size_t& freed, const Block* keep);
    void notePeak(size_t bytes);

    alignas(64) mutable std::atomic<uint32_t> clock_{1};
    alignas(64) std::atomic<size_t> used_{0};
    std::atomic<size_t> peak_{0};
    std::atomic<uint64_t> loaded_{0};  // also numbers the blocks for the hand-off in evict
    // Held above which a load starts a pass: the limit, or (while textures in use hold more)
    // a step above what the last pass left, so a full cache does not sort on every load.
    std::atomic<size_t> passAt_;
    std::atomic<uint64_t> idled_{0};  // counts owners gone idle, for the hand-off in evict
    std::array<Shard, kShards> shards_;

    // Set by the thread evicting; the others leave their excess to it.
    alignas(64) std::atomic<bool> evicting_{false};
    mutable std::mutex evictMutex_;  // one eviction pass at a time; guards the members below
    uint64_t evicted_ = 0;
    struct Candidate {
        uint32_t lastUse;
        uint32_t shard;
        const Block* block;
        size_t bytes;
        bool live;
    };
    std::vector<Candidate> candidates_;
    std::vector<Candidate> victims_;
};

}  // namespace Ptex
