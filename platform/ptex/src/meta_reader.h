// Decoding of meta data entries, shared by the meta data, large meta data and edit blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ptex/meta_data.h"

namespace Ptex {

bool makeMetaEntry(std::string key, uint8_t type, const uint8_t* data, size_t size,
                   MetaEntry& entry, std::string& error);

// Reads a stream of (keysize, key, datatype, datasize, data) entries into meta.
bool readMetaEntries(const std::vector<uint8_t>& raw, MetaData& meta, std::string& error);

}  // namespace Ptex
