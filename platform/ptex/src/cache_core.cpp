#include "cache_core.h"

#include <algorithm>

namespace Ptex {

void Cache::Core::add(const void* owner, Slot* slot, const Block* block) {
    std::lock_guard<std::mutex> lock(mutex_);
    block->lastUse.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
    resident_.push_back({owner, slot, block, block->bytes()});
    used_ += block->bytes();
    ++loaded_;
    if (maxMemory > 0 && used_ > maxMemory) {
        evictLocked(block);
    }
    peak_ = std::max(peak_, used_);
}

void Cache::Core::evictLocked(const Block* keep) {
    // Evict well below the limit so a full cache does not sort on every load.
    size_t target = maxMemory - maxMemory / 4;
    std::sort(resident_.begin(), resident_.end(), [](const Resident& a, const Resident& b) {
        return a.block->lastUse.load(std::memory_order_relaxed) <
               b.block->lastUse.load(std::memory_order_relaxed);
    });
    size_t kept = 0;
    for (size_t i = 0; i < resident_.size(); ++i) {
        Resident& r = resident_[i];
        if (used_ > target && r.block != keep) {
            // Readers holding the block keep it alive; the slot just forgets it.
            BlockPtr current = r.slot->load(std::memory_order_acquire);
            if (current.get() == r.block) {
                r.slot->compare_exchange_strong(current, nullptr);
            }
            used_ -= r.bytes;
            ++evicted_;
        } else {
            resident_[kept++] = r;
        }
    }
    resident_.resize(kept);
}

void Cache::Core::forget(const void* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto gone = std::remove_if(resident_.begin(), resident_.end(), [&](const Resident& r) {
        if (r.owner != owner) {
            return false;
        }
        used_ -= r.bytes;
        return true;
    });
    resident_.erase(gone, resident_.end());
}

CacheStats Cache::Core::stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    CacheStats s;
    s.memoryUsed = used_;
    s.peakMemory = peak_;
    s.blocksLoaded = loaded_;
    s.blocksEvicted = evicted_;
    s.filesOpened = filesOpened.load();
    return s;
}

}  // namespace Ptex
