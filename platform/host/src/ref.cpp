#include "host/ref.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Notification chains are short; a cycle of dependents must not recurse without end.
constexpr int kMaxNotifyDepth = 64;
int notifyDepth = 0;

}  // namespace

ReferenceMaker::~ReferenceMaker() {
    // The derived part is gone, so references are dropped from the links this maker kept.
    deleting_ = true;
    while (!targets_.empty())
        unlink(targets_.back(), true);
}

void ReferenceMaker::unlink(ReferenceTarget* target, bool deleteIfUnused) {
    auto mine = std::find(targets_.begin(), targets_.end(), target);
    if (mine == targets_.end())
        return;
    targets_.erase(mine);
    auto& deps = target->dependents_;
    if (auto it = std::find(deps.begin(), deps.end(), this); it != deps.end())
        deps.erase(it);
    if (deleteIfUnused && deps.empty() && !target->deleting_ && target->DeleteWhenUnreferenced())
        target->DeleteMe();
}

std::vector<ReferenceMaker*> ReferenceMaker::CycleThrough(ReferenceTarget* target) {
    // Only a target can be referred to, so only a target can be on a cycle. The walk follows
    // the links every maker keeps, without a call into the makers' own code, and marks what
    // it has seen, so a scene that shares targets widely is walked once. It runs on every
    // reference made: the walk's lists are kept per thread, so it allocates nothing once
    // warm, and what was seen is searched in a list while it is short.
    if (!target || !IsRefTarget())
        return {};
    if (target == this)
        return {this};
    if (target->targets_.empty())
        return {};  // most targets refer to nothing: no walk
    struct Step {
        ReferenceMaker* maker;
        std::size_t next;
    };
    constexpr std::size_t kShortList = 64;
    thread_local std::vector<Step> path;
    thread_local std::vector<ReferenceMaker*> seenList;
    thread_local std::unordered_set<ReferenceMaker*> seenSet;
    path.assign(1, {target, 0});
    seenList.assign(1, target);
    seenSet.clear();
    auto firstVisit = [&](ReferenceMaker* m) {
        if (seenList.size() < kShortList) {
            if (std::find(seenList.begin(), seenList.end(), m) != seenList.end())
                return false;
            seenList.push_back(m);
            if (seenList.size() == kShortList)
                seenSet.insert(seenList.begin(), seenList.end());
            return true;
        }
        return seenSet.insert(m).second;
    };
    while (!path.empty()) {
        Step& top = path.back();
        if (top.maker == this) {
            std::vector<ReferenceMaker*> cycle;
            for (const Step& s : path)
                cycle.push_back(s.maker);
            return cycle;
        }
        if (top.next == top.maker->targets_.size()) {
            path.pop_back();
            continue;
        }
        ReferenceMaker* t = top.maker->targets_[top.next++];
        if (firstVisit(t))
            path.push_back({t, 0});
    }
    return {};
}

RefResult ReferenceMaker::ReplaceReference(int which, ReferenceTarget* target, BOOL deleteOld) {
    if (which < 0 || which >= NumRefs())
        return REF_FAIL;
    ReferenceTarget* old = GetReference(which);
    if (target && target != old && !CycleThrough(target).empty())
        return REF_FAIL;
    if (target && target != old) {
        targets_.push_back(target);
        target->dependents_.push_back(this);
    }
    SetReference(which, target);
    // A maker may refuse a target of the wrong kind; then neither link stays.
    ReferenceTarget* now = GetReference(which);
    if (target && target != old && now != target)
        unlink(target, false);
    if (old && old != now)
        unlink(old, deleteOld != FALSE);
    return now == target ? REF_SUCCEED : REF_FAIL;
}

RefResult ReferenceMaker::DeleteAllRefsFromMe() {
    for (int i = 0; i < NumRefs(); ++i)
        if (ReferenceTarget* t = GetReference(i)) {
            SetReference(i, nullptr);
            unlink(t, true);
        }
    return REF_SUCCEED;
}

void ReferenceMaker::DeleteMe() {
    if (deleting_)
        return;
    deleting_ = true;
    if (IsRefTarget())
        static_cast<ReferenceTarget*>(this)->releaseDependents();
    DeleteAllRefsFromMe();
    DeleteThis();
}

ReferenceTarget::~ReferenceTarget() {
    releaseDependents();
}

void ReferenceTarget::releaseDependents() {
    deleting_ = true;
    while (!dependents_.empty()) {
        ReferenceMaker* d = dependents_.back();
        PartID part = PART_ALL;
        d->NotifyRefChanged(FOREVER, this, part, REFMSG_TARGET_DELETED);
        for (int i = 0; i < d->NumRefs(); ++i)
            if (d->GetReference(i) == this)
                d->SetReference(i, nullptr);
        // Every link of d to this target goes, including links whose slot was rewritten.
        while (std::find(d->targets_.begin(), d->targets_.end(), this) != d->targets_.end())
            d->unlink(this, false);
    }
}

RefResult ReferenceTarget::NotifyDependents(Interval changeInt, PartID partID, RefMessage message,
                                            SClass_ID sclass, BOOL propagate,
                                            ReferenceTarget* target) {
    if (notifyDepth >= kMaxNotifyDepth)
        return REF_STOP;
    ++notifyDepth;
    ReferenceTarget* changed = target ? target : this;
    // A dependent may drop its reference while handling the message; work on a copy.
    std::vector<ReferenceMaker*> deps = dependents_;
    for (ReferenceMaker* d : deps) {
        if (std::find(dependents_.begin(), dependents_.end(), d) == dependents_.end())
            continue;
        if (sclass != NOTIFY_ALL && d->SuperClassID() != sclass)
            continue;
        PartID part = partID;
        RefResult r = d->NotifyRefChanged(changeInt, changed, part, message);
        if (r != REF_STOP && propagate && d->IsRefTarget())
            static_cast<ReferenceTarget*>(d)->NotifyDependents(changeInt, part, message, sclass,
                                                               propagate);
    }
    --notifyDepth;
    return REF_SUCCEED;
}

ReferenceTarget* RemapDir::CloneRef(ReferenceTarget* original) {
    if (!original)
        return nullptr;
    if (ReferenceTarget* done = FindMapping(original))
        return done;
    ReferenceTarget* copy = original->Clone(*this);
    if (copy)
        AddEntry(original, copy);
    return copy;
}

ReferenceTarget* RemapDir::FindMapping(ReferenceTarget* original) const {
    for (const auto& [from, to] : map_)
        if (from == original)
            return to;
    return nullptr;
}

void RemapDir::AddEntry(ReferenceTarget* original, ReferenceTarget* copy) {
    map_.emplace_back(original, copy);
}
