#include "scene_json_reader.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace lumohost {

namespace {

using json = nlohmann::ordered_json;

// Builds the document from the parser's events, keeping the path to the value being read so a
// refusal can name where it is.
class DocumentBuilder {
  public:
    explicit DocumentBuilder(json& doc) : doc_(doc) {}

    std::string refusal;

    bool null() { return put(json(nullptr)); }
    bool boolean(bool v) { return put(json(v)); }
    bool number_integer(json::number_integer_t v) { return put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return put(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return put(json(v)); }
    bool string(json::string_t& v) { return put(json(std::move(v))); }
    bool binary(json::binary_t& v) { return put(json(json::binary_t(std::move(v)))); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_array() { return close(); }
    bool key(json::string_t& k) {
        levels_.back().key = k;
        return true;
    }

    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) {
        // The parser refuses a number it cannot hold (id 406); everything else is malformed
        // text, reported as the parser words it.
        if (e.id == 406)
            refusal = where() + ": " + token + " is past the range of a number";
        else
            refusal = std::string("scene: malformed JSON: ") + e.what();
        return false;
    }

  private:
    struct Level {
        json* value;
        std::string key;        // in an object: the key of the value being read
        std::size_t index = 0;  // in an array: the index of the value being read
    };

    json* slot() {
        if (levels_.empty())
            return &doc_;
        Level& top = levels_.back();
        if (top.value->is_array()) {
            ++top.index;
            top.value->push_back(json());
            return &top.value->back();
        }
        return &(*top.value)[top.key];
    }
    bool put(json&& v) {
        *slot() = std::move(v);
        return true;
    }
    bool open(json&& empty) {
        if (int(levels_.size()) >= kMaxSceneJsonDepth) {
            refusal = where() + ": values nested deeper than " +
                      std::to_string(kMaxSceneJsonDepth) + " levels";
            return false;
        }
        json* s = slot();
        *s = std::move(empty);
        levels_.push_back({s, {}, 0});
        return true;
    }
    bool close() {
        levels_.pop_back();
        return true;
    }

    // The entry and field being read, as the scene builder names them: object "ball":
    // parameter "radius", element #2: "name", render: "width", ...
    std::string where() const {
        static const std::map<std::string, std::string> kinds = {{"maps", "map"},
                                                                 {"materials", "material"},
                                                                 {"objects", "object"},
                                                                 {"elements", "element"}};
        if (levels_.size() < 2 || !levels_[0].value->is_object())
            return "scene";
        const std::string& section = levels_[0].key;
        std::string label;
        std::size_t field = 1;  // the level whose key names the entry's field
        auto kind = kinds.find(section);
        if (kind != kinds.end() && levels_[1].value->is_array() && levels_.size() >= 3) {
            const json& entry = *levels_[2].value;
            auto name = entry.is_object() ? entry.find("name") : entry.end();
            if (entry.is_object() && name != entry.end() && name->is_string())
                label = kind->second + " \"" + name->get<std::string>() + "\"";
            else
                label = kind->second + " #" + std::to_string(levels_[1].index - 1);
            field = 2;
        } else {
            label = section;
        }
        if (levels_.size() <= field || !levels_[field].value->is_object())
            return label;
        const std::string& key = levels_[field].key;
        if (key == "params" && levels_.size() > field + 1 && levels_[field + 1].value->is_object())
            return label + ": parameter \"" + levels_[field + 1].key + "\"";
        return label + ": \"" + key + "\"";
    }

    json& doc_;
    std::vector<Level> levels_;
};

}  // namespace

bool readSceneJson(const std::string& text, json& doc, std::string& error) {
    doc = json();
    DocumentBuilder builder(doc);
    if (!json::sax_parse(text, &builder)) {
        error = builder.refusal.empty() ? "scene: malformed JSON" : builder.refusal;
        doc = json();
        return false;
    }
    return true;
}

}  // namespace lumohost
