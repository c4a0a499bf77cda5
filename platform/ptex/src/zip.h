// zlib inflation with the sizes checked before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "source.h"

namespace Ptex {

// Deflate cannot expand data by more than about 1032:1, so a claimed unzipped size beyond that
// is a lie, and refusing it bounds memory by the bytes really stored.
inline bool plausibleUnzippedSize(uint64_t zipped, uint64_t unzipped) {
    return unzipped <= zipped * 1032 + 64;
}

// Inflates a whole zlib stream that must yield exactly dstLen bytes.
bool inflateExact(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen);

// Reads zipSize bytes at offset and inflates them to exactly memSize bytes. On failure error
// says what was wrong (without the file name).
bool readZipped(const Source& src, uint64_t offset, uint64_t zipSize, uint64_t memSize,
                std::vector<uint8_t>& out, std::string& error);

}  // namespace Ptex
