// Per-thread object pools: each render thread takes and gives back objects from its own free
// list, without a lock, and the objects live in a chunked sequence until the pool is torn down.
#pragma once

#include <algorithm>
#include <memory>

#include "critical_section.h"
#include "sequence.h"

namespace LumoUtils {

// A pooled object: T with the link of its thread's free list behind T's own data.
template <class T>
struct PoolElement : T {
    PoolElement* nextFree = nullptr;
};

template <class T, int BlockSize = 1000>
class PerThreadPool {
  public:
    using Element = PoolElement<T>;

    // One record per render thread, indexed by the renderer's thread index.
    explicit PerThreadPool(int numThreads)
        : count_(std::max(0, numThreads)), records_(new Record[std::size_t(count_)]) {
        for (int i = 0; i < count_; ++i)
            records_[i].lock.init();
    }
    ~PerThreadPool() { teardown(); }
    PerThreadPool(const PerThreadPool&) = delete;
    PerThreadPool& operator=(const PerThreadPool&) = delete;

    int threadCount() const { return count_; }

    // An object for render thread i: the last one it gave back, else a new one. The caller sets
    // it up for its shading call.
    Element* take(int i) {
        Record& r = records_[i];
        ++r.inUse;
        Element* e = r.freeList;
        if (e) {
            r.freeList = e->nextFree;
            e->nextFree = nullptr;
            return e;
        }
        e = r.store.newElement();
        e->nextFree = nullptr;
        return e;
    }

    void giveBack(int i, Element* e) {
        if (!e)
            return;
        Record& r = records_[i];
        e->nextFree = r.freeList;
        r.freeList = e;
        --r.inUse;
    }

    int inUse(int i) const { return records_[i].inUse; }

    // Destroys every object of every thread.
    void teardown() {
        for (int i = 0; i < count_; ++i) {
            records_[i].store.freeMem();
            records_[i].lock.free();
        }
        records_.reset();
        count_ = 0;
    }

  private:
    struct Record {
        CriticalSection lock;
        Element* freeList = nullptr;
        int inUse = 0;
        Sequence<Element, BlockSize> store;
    };
    int count_;
    std::unique_ptr<Record[]> records_;
};

}  // namespace LumoUtils
