// The key/value meta data of a Ptex file, small and large entries alike.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Ptex {

enum class MetaType { String = 0, Int8 = 1, Int16 = 2, Int32 = 3, Float = 4, Double = 5 };
const char* toString(MetaType t);

struct MetaEntry {
    using Value = std::variant<std::string, std::vector<int8_t>, std::vector<int16_t>,
                               std::vector<int32_t>, std::vector<float>, std::vector<double>>;
    std::string key;
    Value value;

    MetaType type() const { return static_cast<MetaType>(value.index()); }
};

class MetaData {
  public:
    int size() const { return static_cast<int>(entries_.size()); }
    const MetaEntry& entry(int i) const { return entries_.at(static_cast<size_t>(i)); }
    // The entry named key, or null.
    const MetaEntry* find(const std::string& key) const;

    // Adds an entry, replacing one of the same key (later blocks and edits win).
    void set(MetaEntry e);

  private:
    std::vector<MetaEntry> entries_;  // in file order
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace Ptex
