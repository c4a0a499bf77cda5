#include "epoch.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Ptex::epoch {
namespace {

// One per thread that ever read; a line of its own so announcing writes nothing shared.
struct alignas(64) Record {
    std::atomic<uint64_t> stamp{0};  // epoch seen on entry, 0 when not reading
    std::atomic<bool> taken{false};
    Record* next = nullptr;
};

struct Retired {
    uint64_t epoch;
    void* p;
    void (*drop)(void*);
};

struct Domain {
    alignas(64) std::atomic<uint64_t> epoch{1};  // moves only when something is retired
    alignas(64) std::atomic<Record*> records{nullptr};
    std::mutex mutex;
    std::vector<Retired> retired;
};

// Never destroyed: threads may still leave guards while statics are torn down.
Domain& domain() {
    static Domain* d = new Domain;
    return *d;
}

Record* takeRecord() {
    Domain& d = domain();
    for (Record* r = d.records.load(std::memory_order_acquire); r; r = r->next) {
        bool expected = false;
        if (!r->taken.load(std::memory_order_relaxed) &&
            r->taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
            return r;
        }
    }
    auto* r = new Record;
    r->taken.store(true, std::memory_order_relaxed);
    r->next = d.records.load(std::memory_order_relaxed);
    while (!d.records.compare_exchange_weak(r->next, r, std::memory_order_release,
                                            std::memory_order_relaxed)) {
    }
    return r;
}

struct Local {
    Record* record = nullptr;
    int depth = 0;
    ~Local() {
        if (record) {
            record->taken.store(false, std::memory_order_release);
        }
    }
};

thread_local Local local;

}  // namespace

ReadGuard::ReadGuard() {
    Local& l = local;
    if (l.depth++ > 0) {
        return;
    }
    if (!l.record) {
        l.record = takeRecord();
    }
    // Acquire pairs with retire's increment: a reader stamped past a block's epoch sees the
    // block already unlinked. The fence orders the stamp before every load of the cache that
    // follows, against the fence in reclaim.
    l.record->stamp.store(domain().epoch.load(std::memory_order_acquire),
                          std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

ReadGuard::~ReadGuard() {
    Local& l = local;
    if (--l.depth == 0) {
        l.record->stamp.store(0, std::memory_order_release);
    }
}

bool reading() {
    return local.depth > 0;
}

void retire(void* p, void (*drop)(void*)) {
    Domain& d = domain();
    uint64_t e = d.epoch.fetch_add(1, std::memory_order_seq_cst);
    std::lock_guard<std::mutex> lock(d.mutex);
    d.retired.push_back({e, p, drop});
}

size_t reclaim() {
    Domain& d = domain();
    // Anything retired before this epoch was unlinked before it; a reader missed by the scan
    // below started after it and cannot reach such a block.
    uint64_t oldest = d.epoch.load(std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (Record* r = d.records.load(std::memory_order_acquire); r; r = r->next) {
        uint64_t s = r->stamp.load(std::memory_order_seq_cst);
        if (s != 0) {
            oldest = std::min(oldest, s);
        }
    }
    std::vector<Retired> free;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        auto keep = std::partition(d.retired.begin(), d.retired.end(),
                                   [&](const Retired& r) { return r.epoch >= oldest; });
        free.assign(keep, d.retired.end());
        d.retired.erase(keep, d.retired.end());
    }
    for (const Retired& r : free) {
        r.drop(r.p);
    }
    return free.size();
}

}  // namespace Ptex::epoch
