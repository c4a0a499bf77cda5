// Where a texture's bytes come from: a file read with positioned reads (safe from many threads
// at once), or a buffer in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ptex {

class Source {
  public:
    virtual ~Source() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly n bytes at offset; false when they are not all there.
    virtual bool read(void* dst, uint64_t offset, size_t n) const = 0;

    bool contains(uint64_t offset, uint64_t n) const {
        return offset <= size() && n <= size() - offset;
    }
};

std::unique_ptr<Source> openFileSource(const std::string& path, std::string& error);
std::unique_ptr<Source> memorySource(std::vector<uint8_t> bytes);

}  // namespace Ptex
