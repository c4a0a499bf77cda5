#include "host/hold.h"

#include <algorithm>

#include "host/interface.h"

Hold theHold;

void Hold::Begin() {
    ++level_;
}

void Hold::Put(RestoreObj* record) {
    std::unique_ptr<RestoreObj> owned(record);
    if (!owned || !Holding())
        return;
    open_.push_back(std::move(owned));
    ++recordsMade_;
}

bool Hold::HasRecord(const void* subject, int key) const {
    return std::any_of(open_.begin(), open_.end(),
                       [&](const auto& r) { return r->Subject() == subject && r->Key() == key; });
}

void Hold::Accept(const char* label) {
    if (level_ == 0)
        return;
    if (--level_ > 0)
        return;
    entries_.push_back({label ? label : "", std::move(open_)});
    open_.clear();
}

void Hold::restore(std::vector<std::unique_ptr<RestoreObj>> records) {
    // Restoring one record can delete what later ones name (a node made in the hold takes its
    // object along); Forget empties their slots here, so they are skipped, not replayed.
    restoring_ = std::move(records);
    Suspend();
    for (std::size_t i = restoring_.size(); i-- > 0;)
        if (std::unique_ptr<RestoreObj> record = std::move(restoring_[i]))
            record->Restore(1);
    Resume();
    restoring_.clear();
}

void Hold::Cancel() {
    if (level_ == 0)
        return;
    level_ = 0;
    std::vector<std::unique_ptr<RestoreObj>> records = std::move(open_);
    open_.clear();
    restore(std::move(records));
}

bool Hold::Undo() {
    if (entries_.empty())
        return false;
    Entry entry = std::move(entries_.back());
    entries_.pop_back();
    restore(std::move(entry.records));
    return true;
}

const char* Hold::UndoLabel(int i) const {
    return i >= 0 && i < NumUndoEntries() ? entries_[i].label.c_str() : "";
}

void Hold::Forget(const void* subject) {
    auto drop = [subject](std::vector<std::unique_ptr<RestoreObj>>& v) {
        std::erase_if(v, [subject](const auto& r) { return r->Subject() == subject; });
    };
    drop(open_);
    for (Entry& e : entries_)
        drop(e.records);
    for (auto& r : restoring_)
        if (r && r->Subject() == subject)
            r.reset();
}

void Hold::Reset() {
    level_ = 0;
    suspended_ = 0;
    open_.clear();
    entries_.clear();
}

namespace {

// A node made while holding: taking the hold back deletes it, alone (a system's other nodes
// have records of their own when they were made in the same hold).
class NodeCreateRestore : public RestoreObj {
  public:
    NodeCreateRestore(Interface* ip, INode* node) : RestoreObj(node, 0), ip_(ip), node_(node) {}
    void Restore(int) override { ip_->DeleteNode(node_, FALSE, TRUE); }

  private:
    Interface* ip_;
    INode* node_;
};

}  // namespace

namespace host {

void RecordNodeCreation(Interface* ip, INode* node) {
    if (ip && node && theHold.Holding())
        theHold.Put(new NodeCreateRestore(ip, node));
}

}  // namespace host
