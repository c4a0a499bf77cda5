// Fixed-size records carved out of 64-KB chunks, for the millions of small hair primitives
// that render threads create and destroy. A chunk keeps its own free list and goes back to
// the general allocator as soon as its last record is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "critical_section.h"

namespace LumoUtils {

class ChunkPool {
  public:
    static constexpr std::size_t kChunkBytes = 65536;
    // Records keep 8-byte alignment: each slot is [free-list link | ... | offset][record], the
    // 16-bit offset of the slot from its chunk stored just in front of the record.
    static constexpr std::size_t kAlign = 8;
    static constexpr std::size_t kSlotHeader = kAlign;

    ChunkPool(std::size_t elementSize, bool locked);
    ~ChunkPool();
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    // Uninitialised memory for one record; throws std::bad_alloc when no chunk can be had.
    void* allocate();
    // Memory for `count` records under one hold of the lock, for a parent that makes its
    // children together: render threads expanding side by side then meet at the lock once per
    // parent, not once per child. On bad_alloc none of them is kept.
    void allocateMany(void** out, int count);
    // Takes a record back to the pool it came from; its destructor has already run.
    static void release(void* element);

    int chunkCount() const { return chunkCount_; }
    int stride() const { return stride_; }
    // Records one chunk holds.
    int capacity() const;

  private:
    struct Chunk;
    void* allocateLocked();
    void releaseLocked(Chunk* chunk, std::byte* slot);
    void unlinkAvailable(Chunk* chunk);
    void freeChunk(Chunk* chunk);

    int stride_;
    Chunk* tail_ = nullptr;
    Chunk* available_ = nullptr;
    int locked_;
    CriticalSection lock_;
    int chunkCount_ = 0;
};

// Gives a class its own process-wide pool: objects of T come from ChunkPoolOf<T>::pool().
template <class T>
struct ChunkPoolOf {
    static ChunkPool& pool() {
        static ChunkPool p(sizeof(T), true);
        return p;
    }
};

// Base for pooled classes: new and delete go through the class's pool.
template <class T>
struct Pooled {
    static void* operator new(std::size_t) { return ChunkPoolOf<T>::pool().allocate(); }
    static void operator delete(void* p) { ChunkPool::release(p); }
};

}  // namespace LumoUtils
