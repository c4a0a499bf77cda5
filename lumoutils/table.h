// A growable array with a growth step. Slots beyond count hold constructed elements, so a
// shrinking setCount destroys nothing and a later growth copies only the live ones. Plain and
// unsynchronised: users lock around a Table that threads share.
#pragma once

#include <new>
#include <utility>

#include "aligned_memory.h"

namespace LumoUtils {

template <class T>
class Table {
  public:
    explicit Table(int step = 0) : step_(step) {}
    ~Table() { freeMem(); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    T& operator[](int i) { return data_[i]; }
    const T& operator[](int i) const { return data_[i]; }
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int step() const { return step_; }
    T* data() { return data_; }

    // Sets the number of elements in use; growing past the capacity follows the growth rule,
    // or allocates exactly n slots when exact is set. Negative counts are taken as 0.
    void setCount(int n, bool exact = false) {
        if (n < 0)
            n = 0;
        if (n <= capacity_) {
            count_ = n;
            return;
        }
        int cap = exact ? n : grownCapacity(n);
        T* grown = new T[cap];
        for (int i = 0; i < count_; ++i)
            grown[i] = data_[i];
        delete[] data_;
        data_ = grown;
        capacity_ = cap;
        count_ = n;
    }

    void append(const T& v) {
        setCount(count_ + 1);
        data_[count_ - 1] = v;
    }

    void freeMem() {
        delete[] data_;
        data_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

    // A Table made in a block of alignedMalloc (see PerThreadTables) is destroyed through here,
    // never through operator delete.
    static void destroyAligned(Table* t) {
        if (!t)
            return;
        t->~Table();
        alignedFree(t);
    }

  private:
    int grownCapacity(int n) const {
        if (step_ > 0)
            return n + step_ - n % step_;
        if (capacity_ > 0) {
            long long cap = capacity_;
            while (cap < n)
                cap *= 2;
            return cap > 0x7fffffff ? n : static_cast<int>(cap);
        }
        return n;
    }

    int count_ = 0;
    int step_ = 0;
    int capacity_ = 0;
    T* data_ = nullptr;
};

// One Table per render thread, each in its own 128-byte-aligned 64-byte block so that two
// threads' Tables never share a cache line and need no lock.
template <class T>
class PerThreadTables {
  public:
    static constexpr std::size_t kBlockBytes = 64;
    static constexpr int kStep = 30;
    static_assert(sizeof(Table<T>) <= kBlockBytes);

    PerThreadTables() = default;
    ~PerThreadTables() { freeMem(); }
    PerThreadTables(const PerThreadTables&) = delete;
    PerThreadTables& operator=(const PerThreadTables&) = delete;

    // n tables (the renderer's render-thread count); tables held before are freed first.
    // Throws std::bad_alloc when a block cannot be had, leaving no table behind.
    void init(int n) {
        freeMem();
        if (n <= 0)
            return;
        tables_ = new Table<T>*[n]();
        count_ = n;
        for (int i = 0; i < n; ++i) {
            void* block = alignedMalloc(kBlockBytes);
            if (!block) {
                freeMem();
                throw std::bad_alloc();
            }
            tables_[i] = new (block) Table<T>(kStep);
        }
    }

    void freeMem() {
        for (int i = 0; i < count_; ++i)
            Table<T>::destroyAligned(tables_[i]);
        delete[] tables_;
        tables_ = nullptr;
        count_ = 0;
    }

    int count() const { return count_; }
    // The table of render thread i; unchecked, as the renderer's thread index is trusted.
    Table<T>& operator[](int i) { return *tables_[i]; }
    Table<T>* table(int i) { return tables_[i]; }

  private:
    Table<T>** tables_ = nullptr;
    int count_ = 0;
};

}  // namespace LumoUtils
