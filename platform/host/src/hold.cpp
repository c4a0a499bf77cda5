#include "host/hold.h"

#include <algorithm>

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

void Hold::Cancel() {
    if (level_ == 0)
        return;
    level_ = 0;
    std::vector<std::unique_ptr<RestoreObj>> records = std::move(open_);
    open_.clear();
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        (*it)->Restore(1);
}

bool Hold::Undo() {
    if (entries_.empty())
        return false;
    Entry entry = std::move(entries_.back());
    entries_.pop_back();
    // Restoring changes the objects again; those changes are not new records.
    Suspend();
    for (auto it = entry.records.rbegin(); it != entry.records.rend(); ++it)
        (*it)->Restore(1);
    Resume();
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
}

void Hold::Reset() {
    level_ = 0;
    suspended_ = 0;
    open_.clear();
    entries_.clear();
}
