#include "cache_core.h"

#include <algorithm>
#include <cstdint>

#include "epoch.h"

namespace Ptex {
namespace {

void dropBlock(void* p) {
    delete static_cast<const Block*>(p);
}

size_t chooseHardLimit(size_t maxMemory, size_t hardLimit) {
    if (maxMemory == 0) {
        return 0;
    }
    if (hardLimit == 0) {
        // Room for a texture in use well beyond a small limit, in proportion for a large one.
        constexpr size_t kRoom = size_t{64} << 20;
        size_t twice = maxMemory > SIZE_MAX / 2 ? SIZE_MAX : 2 * maxMemory;
        size_t plus = maxMemory > SIZE_MAX - kRoom ? SIZE_MAX : maxMemory + kRoom;
        hardLimit = std::max(twice, plus);
    }
    return std::max(hardLimit, maxMemory);
}

}  // namespace

Cache::Core::Shard& Cache::Core::shardOf(const Slot* slot) {
    auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(slot) >> 3);
    return shards_[(h * 0x9e3779b97f4a7c15ull) >> 60];
}

Cache::Core::Core(size_t maxMemory, bool premultiply, size_t hardLimit)
    : maxMemory(maxMemory),
      hardLimit(chooseHardLimit(maxMemory, hardLimit)),
      premultiply(premultiply),
      passAt_(maxMemory) {}

void Cache::Core::add(const void* owner, const std::atomic<uint32_t>* users, Slot* slot,
                      const Block* block) {
    static_assert(kShards == 16, "shardOf takes the top four bits of the hash");
    block->lastUse.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
    size_t bytes = block->bytes();
    // Counted before it is listed, so a pass never frees bytes the total does not hold yet;
    // listed before it is numbered, so a pass that has read the number has seen the block.
    size_t now = used_.fetch_add(bytes) + bytes;
    {
        Shard& s = shardOf(slot);
        std::lock_guard<std::mutex> lock(s.mutex);
        s.resident.push_back({owner, users, slot, block, bytes});
    }
    loaded_.fetch_add(1);
    if (maxMemory > 0 && now > passAt_.load()) {
        evict(block);
    } else {
        notePeak(now);
    }
}

void Cache::Core::idle() {
    ++idled_;
    passAt_.store(maxMemory);
    if (maxMemory > 0 && used_.load() > maxMemory) {
        evict(nullptr);
    }
}

void Cache::Core::notePeak(size_t bytes) {
    size_t peak = peak_.load(std::memory_order_relaxed);
    while (bytes > peak && !peak_.compare_exchange_weak(peak, bytes, std::memory_order_relaxed)) {
    }
}

void Cache::Core::evict(const Block* keep) {
    // A thread that finds another evicting leaves its block to that one. The evictor passes
    // again while over the threshold if its pass freed something, a block was numbered after
    // the pass read the count (the pass may not have listed it) or an owner went idle after
    // the pass read its users. Every add numbers its block (and idle counts) before it tries
    // the flag (all seq_cst), so once the evictor lets go of the flag it sees the number of
    // every thread that found the flag set. Comparing totals instead would miss a block listed
    // after the pass read the lists but counted before it read the total.
    uint64_t seen = 0, seenIdle = 0;
    bool progress = true;
    while (used_.load() > passAt_.load() &&
           (progress || loaded_.load() != seen || idled_.load() != seenIdle)) {
        if (evicting_.exchange(true)) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(evictMutex_);
            seen = loaded_.load();
            seenIdle = idled_.load();
            progress = used_.load() > passAt_.load() && evictLocked(keep);
            if (idled_.load() != seenIdle) {
                passAt_.store(maxMemory);  // the pass may have kept what is idle now
            }
        }
        evicting_.store(false);
    }
}

void Cache::Core::pickVictims(bool live, size_t target, size_t used, size_t& freed,
                              const Block* keep) {
    for (const Candidate& c : candidates_) {
        if (used - freed <= target) {
            break;
        }
        if (c.live == live && c.block != keep) {
            victims_.push_back(c);
            freed += c.bytes;
        }
    }
}

bool Cache::Core::evictLocked(const Block* keep) {
    candidates_.clear();
    victims_.clear();
    for (uint32_t i = 0; i < kShards; ++i) {
        std::lock_guard<std::mutex> lock(shards_[i].mutex);
        for (const Resident& r : shards_[i].resident) {
            candidates_.push_back({r.block->lastUse.load(std::memory_order_relaxed), i, r.block,
                                   r.bytes, r.users->load(std::memory_order_relaxed) > 0});
        }
    }
    std::sort(candidates_.begin(), candidates_.end(),
              [](const Candidate& a, const Candidate& b) { return a.lastUse < b.lastUse; });
    size_t held = 0;
    for (const Candidate& c : candidates_) {
        held += c.bytes;
    }
    // Evict well below each limit so a full cache does not sort on every load. What textures
    // in use hold goes only when all together pass the hard limit.
    size_t used = used_.load(), freed = 0;
    size_t target = maxMemory - maxMemory / 4;
    pickVictims(false, target, used, freed, keep);
    if (used - freed > hardLimit) {
        pickVictims(true, std::max(target, hardLimit - hardLimit / 4), used, freed, keep);
    }
    size_t left = used - freed;
    size_t step = maxMemory / 4;  // what idle textures may gather before the next pass
    passAt_.store(left <= maxMemory ? maxMemory : std::min(hardLimit, left + step));
    std::sort(victims_.begin(), victims_.end(), [](const Candidate& a, const Candidate& b) {
        return a.shard != b.shard ? a.shard < b.shard : a.block < b.block;
    });
    for (uint32_t i = 0; i < kShards; ++i) {
        auto lo = std::lower_bound(victims_.begin(), victims_.end(), i,
                                   [](const Candidate& c, uint32_t s) { return c.shard < s; });
        auto hi = std::lower_bound(lo, victims_.end(), i + 1,
                                   [](const Candidate& c, uint32_t s) { return c.shard < s; });
        if (lo == hi) {
            continue;
        }
        std::lock_guard<std::mutex> lock(shards_[i].mutex);
        auto& resident = shards_[i].resident;
        auto gone = std::remove_if(resident.begin(), resident.end(), [&](const Resident& r) {
            Candidate probe{0, i, r.block, 0, false};
            if (!std::binary_search(lo, hi, probe, [](const Candidate& a, const Candidate& b) {
                    return a.block < b.block;
                })) {
                return false;
            }
            // New lookups no longer find the block; those under way keep it until they end.
            const Block* expected = r.block;
            r.slot->compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
            epoch::retire(const_cast<Block*>(r.block), dropBlock);
            return true;
        });
        resident.erase(gone, resident.end());
    }
    used_.fetch_sub(freed);
    // What this pass left; blocks that arrived meanwhile are the next pass's to judge.
    notePeak(held - freed);
    evicted_ += victims_.size();
    epoch::reclaim();
    return !victims_.empty();
}

void Cache::Core::forget(const void* owner) {
    std::lock_guard<std::mutex> evicting(evictMutex_);
    for (Shard& s : shards_) {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto gone = std::remove_if(s.resident.begin(), s.resident.end(), [&](const Resident& r) {
            if (r.owner != owner) {
                return false;
            }
            used_.fetch_sub(r.bytes);
            return true;
        });
        s.resident.erase(gone, s.resident.end());
    }
}

CacheStats Cache::Core::stats() const {
    std::lock_guard<std::mutex> lock(evictMutex_);
    CacheStats s;
    s.memoryUsed = used_.load();
    s.peakMemory = peak_.load();
    s.blocksLoaded = loaded_.load();
    s.blocksEvicted = evicted_;
    s.filesOpened = filesOpened.load();
    return s;
}

}  // namespace Ptex
