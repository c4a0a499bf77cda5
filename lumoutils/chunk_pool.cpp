/*
 * Hands out fixed-size slots from malloc'd chunks that sit on two lists: one ending at tail_ holds
 * every chunk, and one starting at available_ holds those with a slot to spare. Allocation takes
 * from the first available chunk and unlinks it once full; a release into a full chunk puts it
 * back in front, and a chunk whose last record goes is freed. The offset before each record leads
 * from a bare pointer to its chunk and pool. The two Locked methods rely on the caller to hold the
 * lock where the pool uses one.
 */
#include "chunk_pool.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace LumoUtils {

struct ChunkPool::Chunk {
    std::int32_t capacity;
    std::int32_t used;
    std::int32_t freeHead;   // first freed slot, -1 when none
    std::int32_t highWater;  // slots ever handed out; those above were never used
    Chunk* next;
    Chunk* prev;
    Chunk* prevAvailable;
    Chunk* nextAvailable;
    ChunkPool* owner;

    static constexpr std::size_t headerBytes() {
        return (sizeof(Chunk) + kAlign - 1) / kAlign * kAlign;
    }
    std::byte* firstSlot() { return reinterpret_cast<std::byte*>(this) + headerBytes(); }
};

namespace {

constexpr std::size_t roundUp(std::size_t n, std::size_t a) {
    return (n + a - 1) / a * a;
}

// Sixteen bits are enough because a slot starts less than 65536 bytes into its chunk.
std::uint16_t& slotOffset(std::byte* slot) {
    return *reinterpret_cast<std::uint16_t*>(slot + ChunkPool::kSlotHeader - 2);
}
// Uses the first four bytes of the slot header, clear of the offset in its last two and of the
// record behind it.
std::int32_t& slotNextFree(std::byte* slot) {
    return *reinterpret_cast<std::int32_t*>(slot);
}

class LockIf {
  public:
    LockIf(CriticalSection& cs, bool on) : cs_(cs), on_(on) {
        if (on_)
            cs_.lock();
    }
    ~LockIf() {
        if (on_)
            cs_.unlock();
    }

  private:
    CriticalSection& cs_;
    bool on_;
};

}  // namespace

// A 20-byte record is rounded up to 24 and, with the 8-byte header, gets a stride of 32.
ChunkPool::ChunkPool(std::size_t elementSize, bool locked)
    : stride_(static_cast<int>(roundUp(elementSize, kAlign) + kSlotHeader)), locked_(locked) {
    if (capacity() < 1)
        throw std::length_error("ChunkPool: a record does not fit in a chunk");
    lock_.init();
}

ChunkPool::~ChunkPool() {
    {
        // Records still in use lose their memory here, and their destructors are not run.
        LockIf guard(lock_, locked_);
        while (tail_) {
            Chunk* prev = tail_->prev;
            std::free(tail_);
            tail_ = prev;
        }
        available_ = nullptr;
        chunkCount_ = 0;
    }
    lock_.free();
}

int ChunkPool::capacity() const {
    return static_cast<int>((kChunkBytes - Chunk::headerBytes()) /
                            static_cast<std::size_t>(stride_));
}

void* ChunkPool::allocate() {
    LockIf guard(lock_, locked_);
    return allocateLocked();
}

void ChunkPool::allocateMany(void** out, int count) {
    LockIf guard(lock_, locked_);
    int made = 0;
    try {
        for (; made < count; ++made)
            out[made] = allocateLocked();
    } catch (...) {
        // Gives the batch back under the lock already held; calling release here would take that
        // lock a second time.
        while (made > 0) {
            std::byte* slot = static_cast<std::byte*>(out[--made]) - kSlotHeader;
            releaseLocked(reinterpret_cast<Chunk*>(slot - slotOffset(slot)), slot);
        }
        throw;
    }
}

void* ChunkPool::allocateLocked() {
    if (!available_) {
        // The guard releases the lock if this throws.
        void* block = std::malloc(kChunkBytes);
        if (!block)
            throw std::bad_alloc();
        Chunk* chunk =
            new (block) Chunk{capacity(), 0, -1, 0, nullptr, tail_, nullptr, nullptr, this};
        if (tail_)
            tail_->next = chunk;
        tail_ = chunk;
        // This branch runs only when the available list is empty, so the new chunk becomes the
        // whole list and its null links are correct.
        available_ = chunk;
        ++chunkCount_;
    }
    Chunk* chunk = available_;
    std::int32_t index;
    // Freed slots are used before fresh ones, the newest first. Fresh slots are counted by
    // highWater, so a new chunk needs no free list built in advance.
    if (chunk->freeHead < 0) {
        index = chunk->highWater++;
    } else {
        index = chunk->freeHead;
        chunk->freeHead = slotNextFree(chunk->firstSlot() + std::size_t(index) * stride_);
    }
    ++chunk->used;
    std::byte* slot = chunk->firstSlot() + std::size_t(index) * stride_;
    slotOffset(slot) = static_cast<std::uint16_t>(slot - reinterpret_cast<std::byte*>(chunk));
    if (chunk->used == chunk->capacity)
        unlinkAvailable(chunk);
    return slot + kSlotHeader;
}

void ChunkPool::release(void* element) {
    if (!element)
        return;
    std::byte* slot = static_cast<std::byte*>(element) - kSlotHeader;
    auto* chunk = reinterpret_cast<Chunk*>(slot - slotOffset(slot));
    // The owner can be read before locking because this record still counts in used, which keeps
    // the chunk alive.
    ChunkPool* pool = chunk->owner;
    LockIf guard(pool->lock_, pool->locked_);
    pool->releaseLocked(chunk, slot);
}

void ChunkPool::releaseLocked(Chunk* chunk, std::byte* slot) {
    // A full chunk is not on the available list, so it is linked in before used drops. With a
    // capacity of 1, the same call links the chunk and then frees it.
    if (chunk->used == chunk->capacity) {
        chunk->prevAvailable = nullptr;
        chunk->nextAvailable = available_;
        if (available_)
            available_->prevAvailable = chunk;
        available_ = chunk;
    }
    slotNextFree(slot) = chunk->freeHead;
    chunk->freeHead = static_cast<std::int32_t>((slot - chunk->firstSlot()) / stride_);
    if (--chunk->used == 0)
        freeChunk(chunk);
}

void ChunkPool::unlinkAvailable(Chunk* chunk) {
    if (chunk->prevAvailable)
        chunk->prevAvailable->nextAvailable = chunk->nextAvailable;
    else if (available_ == chunk)
        available_ = chunk->nextAvailable;
    if (chunk->nextAvailable)
        chunk->nextAvailable->prevAvailable = chunk->prevAvailable;
    chunk->prevAvailable = chunk->nextAvailable = nullptr;
}

void ChunkPool::freeChunk(Chunk* chunk) {
    unlinkAvailable(chunk);
    if (chunk->prev)
        chunk->prev->next = chunk->next;
    if (chunk->next)
        chunk->next->prev = chunk->prev;
    if (tail_ == chunk)
        tail_ = chunk->prev;
    std::free(chunk);
    --chunkCount_;
}

}  // namespace LumoUtils
