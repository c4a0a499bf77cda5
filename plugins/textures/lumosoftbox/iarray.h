// The control library's growable array: count, capacity and a growth step, with an exact or a
// padded reallocation. It holds the point editors' selection states.
#pragma once

#include <algorithm>
#include <memory>

template <class T>
class iArray {
  public:
    explicit iArray(int step = 4) : step_(std::max(step, 1)) {}
    ~iArray() { Resize(0); }
    iArray(const iArray&) = delete;
    iArray& operator=(const iArray&) = delete;

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    T& operator[](int i) { return data_[i]; }
    const T& operator[](int i) const { return data_[i]; }

    // Below the count it shrinks; above the capacity it reallocates to n, padded by
    // max(8, n / step) unless exact; new elements get *fill when given.
    void Resize(int n, const T* fill = nullptr, bool exact = false) {
        n = std::max(n, 0);
        if (n <= count_) {
            count_ = n;
            return;
        }
        if (n > capacity_) {
            const int capacity = n + (exact ? 0 : std::max(8, n / step_));
            auto grown = std::make_unique<T[]>(static_cast<size_t>(capacity));
            std::copy(data_.get(), data_.get() + count_, grown.get());
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        if (fill)
            std::fill(data_.get() + count_, data_.get() + n, *fill);
        count_ = n;
    }

  private:
    int count_ = 0;
    int capacity_ = 0;
    int step_;
    std::unique_ptr<T[]> data_;
};
