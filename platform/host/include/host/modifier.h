// Modifiers and the modifier stack. A node's object can be a derived object: a base object
// with a stack of modifiers above it, which the host evaluates bottom up to give the node's
// world state. Modifier 0 is the topmost, the last one sits right on the base object.
#pragma once

#include <memory>
#include <vector>

#include "host/object.h"

// What parts of an object a modifier reads or changes.
using ChannelMask = ULONG;
constexpr ChannelMask TOPO_CHANNEL = 1 << 0;
constexpr ChannelMask GEOM_CHANNEL = 1 << 1;
constexpr ChannelMask TEXMAP_CHANNEL = 1 << 2;

constexpr SClass_ID GEN_DERIVOB_CLASS_ID = 0x2;
constexpr Class_ID derivObjClassID(0x0002, 0);
// A modifier whose InputType is this goes on any object.
constexpr Class_ID defObjectClassID(0x0af3d, 0);

// A modifier's own data for one application of it, kept by the stack.
class LocalModData {
  public:
    virtual ~LocalModData() = default;
    virtual LocalModData* Clone() = 0;
};

// Where a modifier sits in one stack: its local data (owned).
class ModContext {
  public:
    ModContext() = default;
    ModContext(const ModContext& other);
    ModContext& operator=(const ModContext&) = delete;
    ~ModContext();

    LocalModData* localData = nullptr;
};

class Modifier : public ReferenceTarget {
  public:
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    virtual const char* GetObjectName() { return ""; }

    // How long the modifier's effect at t holds.
    virtual Interval LocalValidity(TimeValue) { return FOREVER; }
    virtual ChannelMask ChannelsUsed() = 0;
    virtual ChannelMask ChannelsChanged() = 0;
    // Changes the object state that the stack below produced.
    virtual void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) = 0;
    // The class of object it takes; defObjectClassID for any.
    virtual Class_ID InputType() = 0;

    BOOL IsEnabled() const { return TestAFlag(A_MOD_DISABLED) ? FALSE : TRUE; }
    void EnableMod() { ClearAFlag(A_MOD_DISABLED); }
    void DisableMod() { SetAFlag(A_MOD_DISABLED); }

    // The host's part of a modifier in a scene file (its enabled state), in a chunk of its
    // own that Load takes only when it comes next.
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
};

class IDerivedObject : public Object {
  public:
    ~IDerivedObject() override;

    SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
    Class_ID ClassID() override { return derivObjClassID; }
    void GetClassName(MSTR& name) override { name = "Derived Object"; }
    void InitNodeName(MSTR& name) override;

    Object* GetObjRef() { return object_; }
    Object* FindBaseObject() override { return object_ ? object_->FindBaseObject() : nullptr; }
    void ReferenceObject(Object* object) { ReplaceReference(0, object); }
    int NumModifiers() const { return static_cast<int>(modifiers_.size()); }
    // 0 is the topmost; null out of range.
    Modifier* GetModifier(int i);
    ModContext* GetModContext(int i);
    // Puts the modifier above modifier `before` (0: on top, NumModifiers(): right on the base
    // object). Refused (false) when the modifier does not take the object below it.
    bool AddModifier(Modifier* mod, ModContext* mc = nullptr, int before = 0);
    void DeleteModifier(int i);
    // Whether `mod` takes the base object of this stack.
    bool Accepts(Modifier* mod);

    // The base object's state at t with every enabled modifier applied, bottom up.
    ObjectState Eval(TimeValue t) override { return Eval(t, nullptr); }
    ObjectState Eval(TimeValue t, INode* node);
    void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vp, Box3& box) override;

    int NumRefs() override { return 1 + NumModifiers(); }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

  private:
    Object* object_ = nullptr;
    std::vector<Modifier*> modifiers_;
    std::vector<std::unique_ptr<ModContext>> contexts_;
};

IDerivedObject* CreateDerivedObject(Object* base = nullptr);
class ClassDesc2;
// The class a saved derived object is loaded back through.
ClassDesc2* GetDerivedObjectDesc();
