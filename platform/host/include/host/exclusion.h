// Node lists of lights and render elements: an include or exclude list of scene nodes saved
// by scene id, and the older name-table form that listed nodes by name.
#pragma once

#include <string>
#include <vector>

#include "host/ioapi.h"

class INode;
class Interface;

constexpr DWORD NT_INCLUDE = 1 << 0;
constexpr DWORD NT_AFFECT_ILLUM = 1 << 1;
constexpr DWORD NT_AFFECT_SHADOWCAST = 1 << 2;

// What a merge tells the objects it brought in: the node of this scene that each node of the
// merged file became (null for a node the merge left behind).
class IMergeManager {
  public:
    virtual ~IMergeManager() = default;
    virtual INode* GetMergedNode(INode* fromFile) = 0;
};

class ExclList {
  public:
    int Count() const { return static_cast<int>(nodes_.size()); }
    INode* operator[](int i) const { return nodes_[std::size_t(i)]; }
    void SetSize(int n) { nodes_.assign(std::size_t(n < 0 ? 0 : n), nullptr); }
    void Set(int i, INode* node) {
        if (i >= 0 && i < Count())
            nodes_[std::size_t(i)] = node;
    }
    void Append(INode* node) { nodes_.push_back(node); }
    void SetFlag(DWORD mask, BOOL on = TRUE) { flags_ = on ? (flags_ | mask) : (flags_ & ~mask); }
    BOOL TestFlag(DWORD mask) const { return (flags_ & mask) ? TRUE : FALSE; }
    DWORD Flags() const { return flags_; }

    // After a merge: each node becomes the one the merge made of it; nodes the merge did not
    // bring along leave the list.
    void OnMerge(IMergeManager* imm);

    // Flags, count and the nodes' scene ids; nodes are patched in once the scene is loaded.
    IOResult Save(ISave* isave);
    IOResult Load(ILoad* iload);

  private:
    std::vector<INode*> nodes_;
    DWORD flags_ = 0;
};

// The older list form: flags and node names.
class NameTab {
  public:
    explicit NameTab(DWORD flags = 0) : flags_(flags) {}
    int Count() const { return static_cast<int>(names_.size()); }
    const char* operator[](int i) const { return names_[std::size_t(i)].c_str(); }
    void AddName(const char* name) { names_.emplace_back(name ? name : ""); }
    DWORD Flags() const { return flags_; }
    IOResult Save(ISave* isave);
    IOResult Load(ILoad* iload);

  private:
    std::vector<std::string> names_;
    DWORD flags_;
};

namespace host {
// What the core interface does for old scenes: the named nodes that exist, with the flags.
void ConvertNameTabToExclList(Interface* ip, const NameTab& names, ExclList& list);
}  // namespace host
