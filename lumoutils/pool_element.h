// Per-thread object pools: each render thread takes and gives back objects from its own free
// list, without a lock, and the objects live in a chunked sequence until the pool is cleared.
// The renderer calls shading from every render thread at once, so each thread's record sits on
// cache lines of its own: a take on one thread never touches a line another thread writes.
#pragma once

#include <algorithm>
#include <new>

#include "aligned_memory.h"
#include "critical_section.h"
#include "sequence.h"

namespace LumoUtils {

// A pooled object: T with the link of its thread's free list behind T's own data (null while
// the object is handed out).
template <class T>
struct PoolElement : T {
    PoolElement* nextFree = nullptr;
};

// The pool array of one owner: one record per render thread, indexed by the renderer's thread
// index. Blocks hold `blockSize` fully constructed objects (10 for material BSDFs, 1000 for
// shadow samplers).
template <class T, int DefaultBlockSize = 1000>
class PerThreadPool {
  public:
    using Element = PoolElement<T>;

    // Throws std::bad_alloc when the records cannot be allocated.
    explicit PerThreadPool(int numThreads, int blockSize = DefaultBlockSize) {
        makeArray(numThreads, blockSize);
    }
    // A pool of no threads, for an owner that makes the array when it is first asked for an
    // object (makeArray) and keeps the pool in itself: a take then reads the records straight
    // from the owner.
    PerThreadPool() = default;
    ~PerThreadPool() { freeArray(); }
    PerThreadPool(const PerThreadPool&) = delete;
    PerThreadPool& operator=(const PerThreadPool&) = delete;

    int threadCount() const { return count_; }

    // An object for render thread i: the last one it gave back, else the next one of its
    // blocks (a new block when the current one is full; SequenceAllocError when that fails,
    // and then nothing is counted as handed out). Enters no lock.
    Element* take(int i) {
        Record& r = records_[i];
        Element* e = r.freeList;
        if (!e) [[unlikely]]
            return takeNew(r);
        r.freeList = e->nextFree;
        e->nextFree = nullptr;
        ++r.inUse;
        return e;
    }

    // Gives an object back on the thread that took it; it keeps its contents until taken again.
    void giveBack(int i, Element* e) {
        if (!e)
            return;
        Record& r = records_[i];
        e->nextFree = r.freeList;
        r.freeList = e;
        --r.inUse;
    }

    int inUse(int i) const { return records_[i].inUse; }
    int blockCount(int i) const { return records_[i].store.blockCountUnlocked(); }

    // Destroys every object of thread i's blocks (also those still handed out, which must not
    // be given back afterwards) and frees the blocks.
    void clear(int i) {
        Record& r = records_[i];
        r.store.freeMemUnlocked();
        r.freeList = nullptr;
        r.inUse = 0;
    }

    // Replaces the array (any earlier one is cleared and freed) by one of numThreads records;
    // std::bad_alloc leaves a pool of no threads.
    void makeArray(int numThreads, int blockSize = DefaultBlockSize) {
        freeArray();
        const int n = std::max(0, numThreads);
        if (n == 0)
            return;
        Record* records = static_cast<Record*>(alignedMalloc(sizeof(Record) * std::size_t(n)));
        if (!records)
            throw std::bad_alloc();
        for (int i = 0; i < n; ++i)
            new (&records[i]) Record(blockSize);
        records_ = records;
        count_ = n;
    }

    // Clears every record and frees the array: the pool then has no threads.
    void freeArray() {
        for (int i = 0; i < count_; ++i) {
            clear(i);
            records_[i].~Record();
        }
        alignedFree(records_);
        records_ = nullptr;
        count_ = 0;
    }
    void teardown() { freeArray(); }

  private:
    struct alignas(kBlockAlignment) Record {
        explicit Record(int blockSize) : store(blockSize) { lock.init(); }
        ~Record() { lock.free(); }
        // Initialised and deleted with the record; the pool operations never enter it.
        CriticalSection lock;
        Element* freeList = nullptr;
        int inUse = 0;
        Sequence<Element, DefaultBlockSize> store;
    };
    static_assert(sizeof(Record) % kBlockAlignment == 0, "each record fills whole lines");
    // Kept out of take, so that handing out a given-back object (nearly every take) is a few
    // loads and stores with nothing to save around them.
    [[gnu::noinline]] static Element* takeNew(Record& r) {
        Element* e = r.store.newElementUnlocked();
        e->nextFree = nullptr;
        ++r.inUse;
        return e;
    }
    int count_ = 0;
    Record* records_ = nullptr;
};

}  // namespace LumoUtils
