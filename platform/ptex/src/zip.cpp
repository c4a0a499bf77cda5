/*
 * Inflates zlib streams whose unzipped size is known beforehand. readZipped checks the range and
 * the claimed size before allocating either buffer, then leaves inflateExact to accept or refuse
 * the bytes.
 */
#include "zip.h"

#include <zlib.h>

#include <limits>

namespace Ptex {

bool inflateExact(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen) {
    // zlib counts in uInt, so a larger length would be cut by the casts below.
    if (srcLen > std::numeric_limits<uInt>::max() || dstLen > std::numeric_limits<uInt>::max()) {
        return false;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        return false;
    }
    zs.next_in = const_cast<Bytef*>(src);
    zs.avail_in = static_cast<uInt>(srcLen);
    uint8_t spare = 0;
    // inflate refuses a null output pointer, which an empty vector may give.
    zs.next_out = dstLen > 0 ? dst : &spare;
    zs.avail_out = dstLen > 0 ? static_cast<uInt>(dstLen) : 0;
    int rc = inflate(&zs, Z_FINISH);
    // A stream too long for dst never reaches Z_STREAM_END; the total catches one that ends early.
    bool ok = rc == Z_STREAM_END && zs.total_out == dstLen;
    inflateEnd(&zs);
    return ok;
}

bool readZipped(const Source& src, uint64_t offset, uint64_t zipSize, uint64_t memSize,
                std::vector<uint8_t>& out, std::string& error) {
    if (!src.contains(offset, zipSize)) {
        error = "block runs past the end of the file";
        return false;
    }
    // For example, 10 zipped bytes may claim at most 10384.
    if (!plausibleUnzippedSize(zipSize, memSize)) {
        error = "unzipped size " + std::to_string(memSize) + " is impossible for " +
                std::to_string(zipSize) + " zipped bytes";
        return false;
    }
    std::vector<uint8_t> zipped(static_cast<size_t>(zipSize));
    if (!src.read(zipped.data(), offset, zipped.size())) {
        error = "read failed";
        return false;
    }
    out.assign(static_cast<size_t>(memSize), 0);
    if (!inflateExact(zipped.data(), zipped.size(), out.data(), out.size())) {
        error = "corrupt zipped data";
        return false;
    }
    return true;
}

}  // namespace Ptex
