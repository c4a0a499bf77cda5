/*
 * Finds a named parameter of a scene object and writes a JSON value into it, once the value has
 * passed the checks its declaration calls for. setParamFromJson picks the block and decides
 * between a whole table, one table entry and a plain parameter; setOne then converts and stores
 * one value. Names of nodes, maps and materials are looked up in SceneNames, so the caller must
 * have entered a target there before a parameter can refer to it. Failures travel back as false
 * plus a reason without the object's name. Values stored before a failure stay stored, so undoing
 * them is left to the caller.
 */
#include "scene_json_params.h"

#include <filesystem>

#include <cmath>
#include <limits>

namespace lumohost {

namespace {

// Objects keep their keys in file order: parameters are set as the file lists them (a preset,
// then the values that change it).
using json = nlohmann::ordered_json;

// Tables longer than this are a mistake in the file, not a scene.
constexpr std::size_t kMaxTable = 1 << 16;

// A null def means that nothing was found; block and def are otherwise set together. A tabIndex of
// -1 stands for the parameter as a whole.
struct Found {
    IParamBlock2* block = nullptr;
    const ParamDef* def = nullptr;
    int tabIndex = -1;  // an alias of one table entry names it
};

// A parameter by internal name, else by one of the blocks' aliases.
Found findParam(Animatable* target, const std::string& name) {
    // Internal names are tried in all blocks before any alias, so a name in a later block wins
    // over an equal alias in an earlier one.
    for (int i = 0; i < target->NumParamBlocks(); ++i)
        if (IParamBlock2* pb = target->GetParamBlock(i))
            if (const ParamDef* def = pb->GetDesc()->FindParamDef(name.c_str()))
                return {pb, def};
    // An alias leads to a parameter of the same block by ID. Its table index is kept only when
    // that parameter is a table.
    for (int i = 0; i < target->NumParamBlocks(); ++i)
        if (IParamBlock2* pb = target->GetParamBlock(i))
            if (const IParamBlock2::ParamAlias* a = pb->FindParamAlias(name.c_str()))
                if (const ParamDef* def = pb->GetDesc()->FindParamDef(a->ID))
                    return {pb, def, IsTab(def->type) ? a->tabIndex : -1};
    return {};
}

bool isInteger(ParamType2 t) {
    return t == TYPE_INT || t == TYPE_TIMEVALUE || t == TYPE_RADIOBTN_INDEX || t == TYPE_INDEX;
}

bool isFloat(ParamType2 t) {
    return t == TYPE_FLOAT || t == TYPE_WORLD || t == TYPE_ANGLE || t == TYPE_PCNT_FRAC ||
           t == TYPE_COLOR_CHANNEL;
}

// Numbers are stored as floats: a value past their range would be stored as infinity.
bool fitsFloat(double d) {
    // NaN fails this comparison as well, so it counts as not fitting.
    return std::abs(d) <= std::numeric_limits<float>::max();
}

bool isTriple(const json& v) {
    if (!v.is_array() || v.size() != 3)
        return false;
    for (const json& c : v)
        if (!c.is_number() || !fitsFloat(c.get<double>()))
            return false;
    return true;
}

std::string rangeText(const ParamDef& def) {
    auto num = [](double d) {
        std::string s = std::to_string(d);
        // std::to_string writes six decimals, so 0.5 arrives as "0.500000" and becomes "0.5". For
        // 100 the erase stops at the point, which keeps the zeros before it, and the point goes
        // next.
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.')
            s.pop_back();
        return s;
    };
    return "[" + num(def.range_low) + ", " + num(def.range_high) + "]";
}

// Both ends belong to the range, and they may be declared in either order: with low 10 and high 0,
// the value 5 passes.
bool inRange(const ParamDef& def, double v) {
    return !def.has_range || (v >= std::min(def.range_low, def.range_high) &&
                              v <= std::max(def.range_low, def.range_high));
}

// How a message names an entry of the file: map "a", material "red", object "ball".
std::string entryName(ReferenceMaker* m, const SceneNames& names) {
    // An empty result means that no entry of the file stands for this maker; setReference leaves
    // such makers out of the path.
    for (const auto& [name, map] : names.maps)
        if (map == m)
            return "map \"" + name + "\"";
    for (const auto& [name, mtl] : names.mtls)
        if (mtl == m)
            return "material \"" + name + "\"";
    for (const auto& [name, node] : names.nodes)
        if (node == m || node->GetObjectRef() == m)
            return "object \"" + name + "\"";
    return {};
}

// Sets a reference parameter, refusing a target that refers back to the block's owner with
// the entries the cycle runs through.
bool setReference(IParamBlock2* pb, ParamID id, int tab, ReferenceTarget* target,
                  const SceneNames& names, std::string& why) {
    if (pb->SetValue(id, 0, target, tab))
        return true;
    // Refused: say why when it is a cycle.
    std::vector<ReferenceMaker*> cycle = pb->CycleThrough(target);
    // With no cycle to report, why stays as it was and setParamFromJson supplies the general
    // reason.
    if (cycle.empty())
        return false;
    std::string path = entryName(pb->GetOwner(), names);
    std::string last;  // a node and its object are one entry
    for (ReferenceMaker* m : cycle)
        if (std::string name = entryName(m, names); !name.empty() && name != last) {
            path += " -> " + name;
            last = name;
        }
    why = "would close a cycle of references: " + path;
    return false;
}

// Sets element `tab` of the parameter from one JSON value of its base type.
bool setOne(IParamBlock2* pb, const ParamDef& def, int tab, const json& v, const SceneNames& names,
            std::string& why) {
    // The base type lets a table's entry go through the same checks as a plain parameter.
    const ParamType2 type = BaseType(def.type);
    const ParamID id = def.ID;
    // Returns the table's own pointer type. On null, why already holds the reason, so the callers
    // below only have to stop.
    auto lookup = [&](const auto& table, const char* kind) -> decltype(table.begin()->second) {
        if (!v.is_string()) {
            why = std::string("expects the name of ") + kind;
            return nullptr;
        }
        auto it = table.find(v.get<std::string>());
        if (it == table.end()) {
            why = std::string("names no ") + kind + " \"" + v.get<std::string>() + "\"";
            return nullptr;
        }
        return it->second;
    };
    if (type == TYPE_BOOL) {
        // The integers 0 and 1 pass, but 1.0 doesn't, because the JSON library keeps it as a
        // floating-point number.
        if (!v.is_boolean() && !(v.is_number_integer() && (v == 0 || v == 1))) {
            why = "expects true or false";
            return false;
        }
        return pb->SetValue(id, 0, v.is_boolean() ? int(v.get<bool>()) : v.get<int>(), tab);
    }
    if (isInteger(type) || isFloat(type)) {
        if (!v.is_number() || !std::isfinite(v.get<double>())) {
            why = isInteger(type) ? "expects a whole number" : "expects a number";
            return false;
        }
        double d = v.get<double>();
        // The test is on the value and not on its spelling: 1e3 is accepted as 1000, 3.5 is
        // refused. The size limit comes before the cast to int, which is undefined for a double
        // that int can't hold.
        if (isInteger(type) && (d != std::floor(d) || std::abs(d) > 2147483647.0)) {
            why = "expects a whole number";
            return false;
        }
        if (!inRange(def, d)) {
            why = "is outside its range " + rangeText(def);
            return false;
        }
        if (!fitsFloat(d)) {
            why = "is past the range of a float (3.4e38)";
            return false;
        }
        return isInteger(type) ? pb->SetValue(id, 0, static_cast<int>(d), tab)
                               : pb->SetValue(id, 0, static_cast<float>(d), tab);
    }
    if (type == TYPE_RGBA || type == TYPE_POINT3) {
        if (!isTriple(v)) {
            why = type == TYPE_RGBA ? "expects a colour [r, g, b] of numbers within the float range"
                                    : "expects a point [x, y, z] of numbers within the float range";
            return false;
        }
        // isTriple has already bounded the three numbers, so none turns into infinity here.
        // Colours are passed as a Point3 too.
        Point3 p(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
        return pb->SetValue(id, 0, p, tab);
    }
    if (type == TYPE_STRING || type == TYPE_FILENAME) {
        if (!v.is_string()) {
            why = "expects a string";
            return false;
        }
        std::string text = v.get<std::string>();
        if (type == TYPE_FILENAME)
            text = sceneFilePath(names.folder, text);
        return pb->SetValue(id, 0, text.c_str(), tab);
    }
    // A reference may also be cleared with null.
    if (v.is_null() && (type == TYPE_INODE || type == TYPE_TEXMAP || type == TYPE_MTL))
        return pb->SetValue(id, 0, static_cast<ReferenceTarget*>(nullptr), tab);
    if (type == TYPE_INODE) {
        INode* node = lookup(names.nodes, "object");
        return node && setReference(pb, id, tab, node, names, why);
    }
    if (type == TYPE_TEXMAP) {
        Texmap* map = lookup(names.maps, "map");
        return map && setReference(pb, id, tab, map, names, why);
    }
    if (type == TYPE_MTL) {
        Mtl* mtl = lookup(names.mtls, "material");
        return mtl && setReference(pb, id, tab, mtl, names, why);
    }
    why = std::string("has type ") + ParamTypeName(def.type) + ", which a scene file can't set";
    return false;
}

}  // namespace

// The path is joined and tidied as text, without looking at the disk: folder "/scenes/a" with
// "../tex/wood.png" gives "/scenes/tex/wood.png". An empty name stays empty instead of turning
// into the folder.
std::string sceneFilePath(const std::string& folder, const std::string& name) {
    if (name.empty() || folder.empty() || !std::filesystem::path(name).is_relative())
        return name;
    return (std::filesystem::path(folder) / name).lexically_normal().string();
}

bool setParamFromJson(Animatable* target, const std::string& name, const json& value,
                      const SceneNames& names, std::string& why) {
    Found found = findParam(target, name);
    if (!found.def) {
        why = "is not a parameter of this class";
        return false;
    }
    const ParamDef& def = *found.def;
    if (def.flags & P_READ_ONLY) {
        why = "is read-only";
        return false;
    }
    bool ok = true;
    // An alias of one entry writes to a table that must already be long enough; it doesn't grow
    // it.
    if (found.tabIndex >= 0) {
        if (found.tabIndex >= found.block->Count(def.ID)) {
            why = "names entry " + std::to_string(found.tabIndex) + " of a table of " +
                  std::to_string(found.block->Count(def.ID));
            return false;
        }
        ok = setOne(found.block, def, found.tabIndex, value, names, why);
    } else if (IsTab(def.type)) {
        if (!value.is_array() || value.size() > kMaxTable) {
            why = "expects an array";
            return false;
        }
        // The table takes the array's length first, because setOne writes by index. An empty array
        // therefore leaves an empty table.
        found.block->SetCount(def.ID, static_cast<int>(value.size()));
        // Stops at the first entry that fails, with a reason such as "element 2 expects a number".
        // The entries before it keep their new values.
        for (std::size_t i = 0; ok && i < value.size(); ++i) {
            ok = setOne(found.block, def, static_cast<int>(i), value[i], names, why);
            if (!ok && !why.empty())
                why = "element " + std::to_string(i) + " " + why;
        }
    } else {
        ok = setOne(found.block, def, 0, value, names, why);
    }
    // Covers a SetValue that returned false without a reason, so a failure has some text to show.
    if (!ok && why.empty())
        why = "was refused by its block";
    return ok;
}

}  // namespace lumohost
