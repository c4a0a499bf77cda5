/*
 * Keeps meta data entries in a list, with an index from key to list position, so each key has one
 * entry.
 */
#include "ptex/meta_data.h"

namespace Ptex {

const char* toString(MetaType t) {
    switch (t) {
        case MetaType::String:
            return "string";
        case MetaType::Int8:
            return "int8";
        case MetaType::Int16:
            return "int16";
        case MetaType::Int32:
            return "int32";
        case MetaType::Float:
            return "float";
        case MetaType::Double:
            return "double";
    }
    return "?";
}

// The result points into entries_, so setting the same key again changes what it points to.
const MetaEntry* MetaData::find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

void MetaData::set(MetaEntry e) {
    // emplace leaves an existing key's position alone, so a repeated key overwrites its entry in
    // place.
    auto [it, added] = index_.emplace(e.key, entries_.size());
    if (added) {
        entries_.push_back(std::move(e));
    } else {
        entries_[it->second] = std::move(e);
    }
}

}  // namespace Ptex
