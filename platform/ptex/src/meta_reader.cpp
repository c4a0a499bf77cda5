/*
 * Turns raw bytes into typed meta data entries. readMetaEntries walks the stream and passes each
 * record to makeMetaEntry, which checks the type and size before decoding the value. Entries
 * stored before a bad record stay in meta when reading fails.
 */
#include "meta_reader.h"

#include <cstring>

#include "bytes.h"

namespace Ptex {
namespace {

template <typename T>
std::vector<T> values(const uint8_t* data, size_t size) {
    // Division drops a partial value at the end, so makeMetaEntry rejects such sizes beforehand.
    // Copying with memcpy lets data start at an unaligned address.
    std::vector<T> v(size / sizeof(T));
    if (!v.empty()) {
        std::memcpy(v.data(), data, v.size() * sizeof(T));
    }
    return v;
}

}  // namespace

bool makeMetaEntry(std::string key, uint8_t type, const uint8_t* data, size_t size,
                   MetaEntry& entry, std::string& error) {
    // Bytes per value, indexed by the type byte, so the order must follow MetaType's numbering.
    static const size_t kSizes[] = {1, 1, 2, 4, 4, 8};
    if (type > 5) {
        error = "entry \"" + key + "\" has unknown type " + std::to_string(type);
        return false;
    }
    if (size % kSizes[type] != 0) {
        error = "entry \"" + key + "\" has a size that is not a whole number of values";
        return false;
    }
    entry.key = std::move(key);
    switch (static_cast<MetaType>(type)) {
        case MetaType::String: {
            std::string s(reinterpret_cast<const char*>(data), size);
            // One trailing NUL is dropped; others remain part of the string.
            if (!s.empty() && s.back() == '\0') {
                s.pop_back();
            }
            entry.value = std::move(s);
            break;
        }
        case MetaType::Int8:
            entry.value = values<int8_t>(data, size);
            break;
        case MetaType::Int16:
            entry.value = values<int16_t>(data, size);
            break;
        case MetaType::Int32:
            entry.value = values<int32_t>(data, size);
            break;
        case MetaType::Float:
            entry.value = values<float>(data, size);
            break;
        case MetaType::Double:
            entry.value = values<double>(data, size);
            break;
    }
    return true;
}

bool readMetaEntries(const std::vector<uint8_t>& raw, MetaData& meta, std::string& error) {
    ByteReader r(raw.data(), raw.size());
    while (!r.atEnd()) {
        uint8_t keysize = r.get<uint8_t>();
        std::string key = r.string(keysize);
        uint8_t type = r.get<uint8_t>();
        uint32_t datasize = r.get<uint32_t>();
        const uint8_t* data = r.bytes(datasize);
        // One check covers the five reads above, so data must not be used before it.
        if (!r.ok() || keysize == 0) {
            error = "entry truncated";
            return false;
        }
        MetaEntry entry;
        // keysize counts a final byte that is not part of the key: 5 means a four-character key.
        if (!makeMetaEntry(key.substr(0, keysize - 1u), type, data, datasize, entry, error)) {
            return false;
        }
        meta.set(std::move(entry));
    }
    return true;
}

}  // namespace Ptex
