// The host's object model: animatables with sub-anims, reference makers that hold references
// to targets, and targets that tell their dependents when they change or go away.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "host/class_id.h"
#include "host/time.h"

using MSTR = std::string;
using TSTR = std::string;

using RefResult = int;
constexpr RefResult REF_FAIL = 0;
constexpr RefResult REF_SUCCEED = 1;
constexpr RefResult REF_DONTCARE = 2;
constexpr RefResult REF_STOP = 3;
constexpr RefResult REF_INVALID = 4;

using RefMessage = unsigned int;
constexpr RefMessage REFMSG_LOOPTEST = 0x10;
constexpr RefMessage REFMSG_TARGET_DELETED = 0x20;
constexpr RefMessage REFMSG_CHANGE = 0x50;
constexpr RefMessage REFMSG_GET_NODE_HANDLE = 0x220;
constexpr RefMessage REFMSG_SUBANIM_STRUCTURE_CHANGED = 0xfa;
// Sent by a merge to the objects it brought in; the part argument is the merge manager
// (IMergeManager*).
constexpr RefMessage REFMSG_MERGED = 0x233;

using PartID = ULONG_PTR;
constexpr PartID PART_TOPO = 1 << 0;
constexpr PartID PART_GEOM = 1 << 1;
constexpr PartID PART_TM = 1 << 11;
constexpr PartID PART_ALL = 0x7fffffff;
// Tells NotifyDependents to reach dependents of every class.
constexpr SClass_ID NOTIFY_ALL = 0xfffffff0;

using BlockID = short;
using ParamID = short;

enum IOResult { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };

class Interface;
using IObjParam = Interface;

// What an object hands out for GetInterface(Interface_ID): the root of the host's published
// and object interfaces, named by a two-part id. An interface may live as long as its owner
// (LifetimeControl 0, the default: acquiring and releasing it does nothing) or be counted.
class BaseInterface {
  public:
    enum LifetimeType { noRelease = 0, wantsRelease = 1, serverControlled = 2 };
    virtual ~BaseInterface() = default;
    // Interfaces this one answers in turn; none by default.
    virtual BaseInterface* GetInterface(Interface_ID) { return nullptr; }
    virtual Interface_ID GetID() { return Interface_ID(0, 0); }
    virtual LifetimeType LifetimeControl() { return noRelease; }
    virtual bool RegisterNotifyCallback(void* /*callback*/) { return false; }
    virtual void UnRegisterNotifyCallback(void* /*callback*/) {}
    virtual BaseInterface* AcquireInterface() { return this; }
    virtual void ReleaseInterface() {}
    virtual void DeleteInterface() {}
    virtual BaseInterface* CloneInterface(void* /*remapDir*/ = nullptr) { return nullptr; }
};

// What hands out interfaces by two-part id without being an animatable (render-time light
// descriptors among them); none by default.
class InterfaceServer {
  public:
    virtual ~InterfaceServer() = default;
    virtual BaseInterface* GetInterface(Interface_ID) { return nullptr; }
};

class IParamBlock2;
class ISave;
class ILoad;
class RemapDir;
class ReferenceTarget;
using RefTargetHandle = ReferenceTarget*;
class AssetEnumCallback;
class DependentEnumProc;
class INodeTab;

// Why the host asks a system's master for the nodes that go together (GetSystemNodes).
enum SysNodeContext { kSNCClone = 0, kSNCDelete = 1, kSNCFileMerge = 2, kSNCFileSave = 3 };

class Animatable {
  public:
    Animatable() = default;
    Animatable(const Animatable&) = delete;
    Animatable& operator=(const Animatable&) = delete;
    virtual ~Animatable() = default;

    virtual void DeleteThis() { delete this; }
    virtual void GetClassName(MSTR& name) { name.clear(); }
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() { return Class_ID(0, 0); }

    virtual int NumSubs() { return 0; }
    virtual Animatable* SubAnim(int) { return nullptr; }
    virtual MSTR SubAnimName(int) { return {}; }

    // Interfaces by the host's older numeric ids, and by the two-part ids of newer interfaces
    // (outside plug-ins publish theirs this way). Neither answers anything by default.
    virtual void* GetInterface(ULONG) { return nullptr; }
    virtual void ReleaseInterface(ULONG, void*) {}
    virtual BaseInterface* GetInterface(Interface_ID) { return nullptr; }

    virtual int NumParamBlocks() { return 0; }
    virtual IParamBlock2* GetParamBlock(int) { return nullptr; }
    virtual IParamBlock2* GetParamBlockByID(BlockID) { return nullptr; }

    // Opening and closing the object's rollouts in the command panel.
    virtual void BeginEditParams(IObjParam*, ULONG /*flags*/, Animatable* /*prev*/) {}
    virtual void EndEditParams(IObjParam*, ULONG /*flags*/, Animatable* /*next*/) {}

    // The host's own flags of every animatable (A_MOD_DISABLED, ...).
    void SetAFlag(DWORD mask) { aflag_ |= mask; }
    void ClearAFlag(DWORD mask) { aflag_ &= ~mask; }
    BOOL TestAFlag(DWORD mask) const { return (aflag_ & mask) ? TRUE : FALSE; }

  private:
    DWORD aflag_ = 0;
};

// Animatable flags.
constexpr DWORD A_MOD_DISABLED = 0x20;  // a modifier the stack passes over

// BeginEditParams / EndEditParams flags.
constexpr ULONG BEGIN_EDIT_CREATE = 1 << 0;
constexpr ULONG END_EDIT_REMOVEUI = 1 << 0;

class ReferenceMaker : public Animatable {
  public:
    ~ReferenceMaker() override;

    virtual int NumRefs() { return 0; }
    virtual ReferenceTarget* GetReference(int) { return nullptr; }
    // Stores reference i; called by ReplaceReference, which keeps the dependency links.
    virtual void SetReference(int, ReferenceTarget*) {}
    virtual RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                                       RefMessage message) = 0;

    // Points reference `which` at `target`. The old target loses this dependent and, when it
    // has none left and `deleteOld` is set, is deleted. A target that refers to this maker,
    // directly or through others, would close a cycle: it is refused (REF_FAIL) and the
    // reference stays as it was.
    RefResult ReplaceReference(int which, ReferenceTarget* target, BOOL deleteOld = TRUE);
    // The references from `target` that lead back to this maker, starting with `target` and
    // ending with this maker; empty when pointing a reference at `target` closes no cycle.
    std::vector<ReferenceMaker*> CycleThrough(ReferenceTarget* target);
    RefResult DeleteReference(int which) { return ReplaceReference(which, nullptr); }
    RefResult DeleteAllRefsFromMe();
    // Deletes the object the host's way: its dependents are told and let go of it, it lets go
    // of its own references, then DeleteThis.
    void DeleteMe();

    virtual IOResult Save(ISave*) { return IO_OK; }
    virtual IOResult Load(ILoad*) { return IO_OK; }
    virtual bool IsRefTarget() { return false; }

    // Lists the files the object reads (host/assetmanagement.h); by default those of the
    // objects it refers to, each object once per enumeration.
    virtual void EnumAuxFiles(AssetEnumCallback& callback, DWORD flags);

  protected:
    bool deleting() const { return deleting_; }

  private:
    friend class ReferenceTarget;
    void unlink(ReferenceTarget* target, bool deleteIfUnused);
    std::vector<ReferenceTarget*> targets_;  // one entry per reference this maker holds
    bool deleting_ = false;
};

class ReferenceTarget : public ReferenceMaker {
  public:
    ~ReferenceTarget() override;

    bool IsRefTarget() override { return true; }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    // Sends `message` to every dependent (of class `sclass`, or all); a dependent that is a
    // target itself passes it on unless it answers REF_STOP or `propagate` is off.
    RefResult NotifyDependents(Interval changeInt, PartID partID, RefMessage message,
                               SClass_ID sclass = NOTIFY_ALL, BOOL propagate = TRUE,
                               ReferenceTarget* target = nullptr);

    virtual ReferenceTarget* Clone(RemapDir&) { return nullptr; }
    // A system's master appends the nodes that are cloned, deleted, merged or saved with
    // any one of them.
    virtual void GetSystemNodes(INodeTab&, SysNodeContext) {}
    // Copies what the host keeps for every target; nothing beyond the references here.
    void BaseClone(ReferenceTarget*, ReferenceTarget*, RemapDir&) {}

    const std::vector<ReferenceMaker*>& Dependents() const { return dependents_; }
    // Walks the dependents and theirs, depth first, each once; `proc` can skip a dependent's
    // own dependents or stop the walk. Answers whether it was stopped.
    bool DoEnumDependents(DependentEnumProc* proc);
    BOOL HasDependents() const { return dependents_.empty() ? FALSE : TRUE; }
    // Scene nodes stay when nothing refers to them; everything else goes with its last user.
    virtual bool DeleteWhenUnreferenced() { return true; }

  private:
    friend class ReferenceMaker;
    void releaseDependents();
    std::vector<ReferenceMaker*> dependents_;
};

constexpr int DEP_ENUM_CONTINUE = 0;
constexpr int DEP_ENUM_HALT = 1;
constexpr int DEP_ENUM_SKIP = 2;

class DependentEnumProc {
  public:
    virtual ~DependentEnumProc() = default;
    // DEP_ENUM_CONTINUE, DEP_ENUM_SKIP (not the dependent's own dependents) or DEP_ENUM_HALT.
    virtual int proc(ReferenceMaker* rmaker) = 0;
};

// The clone map of one Clone operation: each target is cloned once and shared copies stay shared.
class RemapDir {
  public:
    ReferenceTarget* CloneRef(ReferenceTarget* original);
    ReferenceTarget* FindMapping(ReferenceTarget* original) const;
    void AddEntry(ReferenceTarget* original, ReferenceTarget* copy);

  private:
    std::vector<std::pair<ReferenceTarget*, ReferenceTarget*>> map_;
};
