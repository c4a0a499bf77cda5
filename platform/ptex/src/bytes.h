// Little-endian reading from a buffer that never reads past its end: a short buffer only
// clears ok().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Ptex {

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T get() {
        T v{};
        if (take(sizeof(T))) {
            std::memcpy(&v, data_ + pos_ - sizeof(T), sizeof(T));  // hosts are little-endian
        }
        return v;
    }
    // Pointer to the next n bytes, or null (and !ok()) when fewer remain.
    const uint8_t* bytes(size_t n) { return take(n) ? data_ + pos_ - n : nullptr; }
    std::string string(size_t n) {
        const uint8_t* p = bytes(n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }

    bool ok() const { return ok_; }
    size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }

  private:
    bool take(size_t n) {
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace Ptex
