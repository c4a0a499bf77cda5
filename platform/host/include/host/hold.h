// The host's undo system. An editing operation opens a hold with Begin, the objects it
// changes put restore records while the hold is open, and Accept closes it as one undo entry
// under a label that the user sees in the Undo menu. Undo takes back the last entry.
#pragma once

#include <memory>
#include <string>
#include <vector>

// What an object puts into an open hold: enough to take its change back.
class RestoreObj {
  public:
    RestoreObj(const void* subject, int key) : subject_(subject), key_(key) {}
    virtual ~RestoreObj() = default;
    virtual void Restore(int isUndo) = 0;
    // The object the record restores and which part of it; an object records a part once
    // per hold, and a deleted object takes its records out of the undo history.
    const void* Subject() const { return subject_; }
    int Key() const { return key_; }

  private:
    const void* subject_;
    int key_;
};

class Hold {
  public:
    // Opens a hold; holds nest and the outermost Accept or Cancel closes them.
    void Begin();
    // True while a hold is open and not suspended: only then do records count.
    int Holding() const { return level_ > 0 && suspended_ == 0; }
    // Takes ownership; a record put while not holding is dropped.
    void Put(RestoreObj* record);
    // Whether the open hold already has a record of this subject and key.
    bool HasRecord(const void* subject, int key) const;
    // Closes one level; the outermost makes the records one undo entry named `label`
    // (an entry even when nothing changed). Without an open hold nothing happens.
    void Accept(const char* label);
    // Closes the hold, taking its changes back; nodes made in it are deleted.
    void Cancel();
    // Changes made while suspended are not recorded (a plug-in's own bookkeeping).
    void Suspend() { ++suspended_; }
    void Resume() {
        if (suspended_ > 0)
            --suspended_;
    }
    // Takes back the last accepted entry (nodes it made are deleted); false when there is
    // none.
    bool Undo();

    int NumUndoEntries() const { return static_cast<int>(entries_.size()); }
    // The label of entry i, 0 the oldest; "" for an index out of range.
    const char* UndoLabel(int i) const;
    // Records put while holding unsuspended, since start-up: a test's way of seeing that an
    // operation made no undo records.
    long RecordsMade() const { return recordsMade_; }
    // Drops every record of a subject that is being deleted.
    void Forget(const void* subject);
    // Empties the history and closes any open hold (a new scene).
    void Reset();

  private:
    void restore(std::vector<std::unique_ptr<RestoreObj>> records);
    struct Entry {
        std::string label;
        std::vector<std::unique_ptr<RestoreObj>> records;
    };
    int level_ = 0;
    int suspended_ = 0;
    long recordsMade_ = 0;
    std::vector<std::unique_ptr<RestoreObj>> open_;
    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<RestoreObj>> restoring_;  // records being taken back
};

extern Hold theHold;

class Interface;
class INode;
namespace host {
// What the scene does with a node it has just made: while a hold is open, the hold deletes
// the node again when it is cancelled or undone.
void RecordNodeCreation(Interface* ip, INode* node);
}  // namespace host
