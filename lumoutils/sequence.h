// The chunked allocator: elements are handed out from a list of large blocks, never move and are
// freed all at once, so a tree of millions of nodes costs a few heap calls and its pointers stay
// valid until the sequence is freed. The locking operations may run on many threads at once;
// the "Unlocked" forms are for a sequence that one thread owns at that moment.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>

#include "critical_section.h"

namespace LumoUtils {

// Thrown when a block's elements cannot be allocated; the sequence stays intact and unlocked.
class SequenceAllocError : public std::bad_alloc {
  public:
    const char* what() const noexcept override {
        return "[_SequenceBlock] Could not allocate memory";
    }
};

template <class T>
struct SequenceBlock {
    explicit SequenceBlock(int c) : elements(new (std::nothrow) T[c]), capacity(c) {
        if (!elements)
            throw SequenceAllocError();
    }
    ~SequenceBlock() { delete[] elements; }
    SequenceBlock(const SequenceBlock&) = delete;
    SequenceBlock& operator=(const SequenceBlock&) = delete;

    SequenceBlock* next = nullptr;
    SequenceBlock* prev = nullptr;
    T* elements;
    int used = 0;
    int capacity;
};

template <class T, int DefaultBlockSize = 20000>
class Sequence {
  public:
    using Block = SequenceBlock<T>;

    Sequence() {
        lock_.init();
        init(DefaultBlockSize);
    }
    explicit Sequence(int blockSize) : Sequence() { init(blockSize); }
    ~Sequence() {
        freeMemUnlocked();
        lock_.free();
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    // Forgets the blocks (it does not free them): for a fresh or freed sequence only.
    void init(int blockSize) {
        head_ = current_ = iterBlock_ = nullptr;
        iterIndex_ = 0;
        count_ = 0;
        blockSize_ = std::max(1, blockSize);
        memory_ = 0;
    }

    T* newElement() {
        CriticalSectionLock hold(lock_);
        return newElementsUnlocked(1);
    }
    T* newElementUnlocked() { return newElementsUnlocked(1); }
    // n contiguous elements of one block (null for n < 1).
    T* newElements(int n) {
        CriticalSectionLock hold(lock_);
        return newElementsUnlocked(n);
    }
    T* newElementsUnlocked(int n);

    int count() {
        CriticalSectionLock hold(lock_);
        return count_;
    }
    int countUnlocked() const { return count_; }
    std::int64_t memory() {
        CriticalSectionLock hold(lock_);
        return memory_;
    }
    int blockSize() const { return blockSize_; }
    int blockCountUnlocked() const {
        int n = 0;
        for (const Block* b = head_; b; b = b->next)
            ++n;
        return n;
    }

    void rewind() {
        iterBlock_ = head_;
        iterIndex_ = 0;
    }
    // The element under the walk cursor, in allocation order; null at the end.
    T* nextElement() {
        if (!iterBlock_)
            return nullptr;
        while (iterIndex_ >= iterBlock_->used) {
            iterBlock_ = iterBlock_->next;
            iterIndex_ = 0;
            if (!iterBlock_)
                return nullptr;
        }
        return &iterBlock_->elements[iterIndex_++];
    }

    void freeMem() {
        CriticalSectionLock hold(lock_);
        freeMemUnlocked();
    }
    void freeMemUnlocked() {
        for (Block* b = head_; b;) {
            Block* next = b->next;
            delete b;
            b = next;
        }
        int keep = blockSize_;
        init(keep);
    }

    // Empties the sequence but keeps its blocks, which later calls refill in order.
    void clearKeepBlocks() {
        CriticalSectionLock hold(lock_);
        clearKeepBlocksUnlocked();
    }
    void clearKeepBlocksUnlocked() {
        for (Block* b = head_; b; b = b->next)
            b->used = 0;
        current_ = iterBlock_ = head_;
        iterIndex_ = 0;
        count_ = 0;
    }

    // Takes back the last element handed out (a stack pop); null when empty. The element's
    // storage is reused by the next allocation; no destructor runs.
    T* popLastUnlocked();

    // A walk of its own over the elements in allocation order, independent of rewind and
    // nextElement, so that one thread can read and write a sequence at two places at once.
    class Cursor {
      public:
        explicit Cursor(Sequence& s) : block_(s.head_) {}
        T* next() {
            while (block_ && index_ >= block_->used) {
                block_ = block_->next;
                index_ = 0;
            }
            return block_ ? &block_->elements[index_++] : nullptr;
        }

      private:
        Block* block_;
        int index_ = 0;
    };

  private:
    Block* head_ = nullptr;
    Block* current_ = nullptr;
    Block* iterBlock_ = nullptr;
    int iterIndex_ = 0;
    int count_ = 0;
    int blockSize_ = DefaultBlockSize;
    std::int64_t memory_ = 0;
    CriticalSection lock_;
};

template <class T, int D>
T* Sequence<T, D>::newElementsUnlocked(int n) {
    if (n < 1)
        return nullptr;
    // The walk runs on a local cursor: current_ moves only once an element was found, so a
    // failed allocation below leaves the list and its cursor exactly as they were.
    Block* c = current_;
    Block* prev = c ? c->prev : nullptr;
    // Blocks kept by clearKeepBlocks are refilled in order before a new one is made.
    for (; c; prev = c, c = c->next) {
        if (c->used <= c->capacity - n) {
            current_ = c;
            T* e = &c->elements[c->used];
            c->used += n;
            count_ += n;
            return e;
        }
    }
    // When the elements cannot be had the new-expression gives the record back.
    Block* b = new Block(std::max(blockSize_, n));
    b->prev = prev;
    if (prev)
        prev->next = b;
    else
        head_ = b;
    current_ = b;
    b->used = n;
    count_ += n;
    memory_ += static_cast<std::int64_t>(b->capacity) * sizeof(T) + sizeof(Block);
    return b->elements;
}

template <class T, int D>
T* Sequence<T, D>::popLastUnlocked() {
    if (count_ == 0)
        return nullptr;
    while (current_ && current_->used == 0)
        current_ = current_->prev;
    if (!current_)
        return nullptr;
    --count_;
    return &current_->elements[--current_->used];
}

}  // namespace LumoUtils
