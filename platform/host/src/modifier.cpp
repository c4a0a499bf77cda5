/*
 * Implements a modifier stack: an object that wraps a base object and runs modifiers over its
 * evaluated state. Two parallel arrays hold the modifiers and their contexts, index 0 being the
 * top of the stack, and must stay equally long. Reference 0 is the base object and reference i + 1
 * is modifier i, so a slot has to exist before its reference is set. Eval passes the base object's
 * state through the enabled modifiers, from the last index up to 0. The stack's own chunk stores
 * only the slot count.
 */
#include "host/modifier.h"

#include <algorithm>

#include "host/builtin_classes.h"
#include "host/ioapi.h"

namespace {

// Both ids are written into saved scenes. With a changed value, Load would pass over the old
// chunks.
constexpr USHORT kModifierFlagsChunk = 0x2500;
constexpr USHORT kStackChunk = 0x2510;
// Far more modifiers than a stack holds; a count beyond it is a damaged file.
constexpr std::int32_t kMaxModifiers = 1 << 12;

}  // namespace

// Each context owns its local data and deletes it, so a copy needs a clone; a shared pointer would
// be deleted twice.
ModContext::ModContext(const ModContext& other)
    : localData(other.localData ? other.localData->Clone() : nullptr) {}

ModContext::~ModContext() {
    delete localData;
}

IOResult Modifier::Save(ISave* isave) {
    isave->BeginChunk(kModifierFlagsChunk);
    std::int32_t disabled = IsEnabled() ? 0 : 1;
    IOResult r = WriteValue(isave, disabled);
    isave->EndChunk();
    return r;
}

// The chunk is optional. Peeking first leaves the read position alone when another chunk comes
// next, and the enabled state then stays as it was.
IOResult Modifier::Load(ILoad* iload) {
    if (iload->PeekNextChunkID() != kModifierFlagsChunk)
        return IO_OK;
    IOResult r = iload->OpenChunk();
    if (r != IO_OK)
        return r;
    std::int32_t disabled = 0;
    r = ReadValue(iload, disabled);
    if (r == IO_OK) {
        if (disabled)
            DisableMod();
        else
            EnableMod();
    }
    iload->CloseChunk();
    return r;
}

IDerivedObject::~IDerivedObject() = default;

void IDerivedObject::InitNodeName(MSTR& name) {
    if (object_)
        object_->InitNodeName(name);
    else
        Object::InitNodeName(name);
}

Modifier* IDerivedObject::GetModifier(int i) {
    return i >= 0 && i < NumModifiers() ? modifiers_[std::size_t(i)] : nullptr;
}

ModContext* IDerivedObject::GetModContext(int i) {
    return i >= 0 && i < NumModifiers() ? contexts_[std::size_t(i)].get() : nullptr;
}

// A modifier that takes the default object class fits even a stack without a base object; other
// input types need a base that has that class or converts to it.
bool IDerivedObject::Accepts(Modifier* mod) {
    if (!mod)
        return false;
    Class_ID wanted = mod->InputType();
    if (wanted == defObjectClassID)
        return true;
    return object_ && (object_->ClassID() == wanted || object_->CanConvertToType(wanted));
}

// Takes over mc in every outcome, deleting it on refusal. An out-of-range position is clamped:
// with two modifiers, -1 means 0 (top) and 9 means 2 (bottom).
bool IDerivedObject::AddModifier(Modifier* mod, ModContext* mc, int before) {
    if (!Accepts(mod)) {
        delete mc;
        return false;
    }
    std::size_t at = std::size_t(std::clamp(before, 0, NumModifiers()));
    // The empty slot comes first because SetReference only fills slots that already exist.
    modifiers_.insert(modifiers_.begin() + std::ptrdiff_t(at), nullptr);
    contexts_.insert(contexts_.begin() + std::ptrdiff_t(at),
                     std::unique_ptr<ModContext>(mc ? mc : new ModContext));
    if (ReplaceReference(int(at) + 1, mod) != REF_SUCCEED) {
        modifiers_.erase(modifiers_.begin() + std::ptrdiff_t(at));
        contexts_.erase(contexts_.begin() + std::ptrdiff_t(at));
        return false;
    }
    return true;
}

void IDerivedObject::DeleteModifier(int i) {
    if (i < 0 || i >= NumModifiers())
        return;
    // The slot is emptied first, so the reference link goes with it; the slots above move down.
    ReplaceReference(i + 1, nullptr);
    modifiers_.erase(modifiers_.begin() + i);
    contexts_.erase(contexts_.begin() + i);
}

ObjectState IDerivedObject::Eval(TimeValue t, INode* node) {
    if (!object_)
        return {};
    ObjectState os = object_->Eval(t);
    // The bottom modifier has the highest index, so three modifiers run as 2, 1, 0, each on the
    // state left by the one before.
    for (int i = NumModifiers() - 1; i >= 0; --i) {
        Modifier* mod = modifiers_[std::size_t(i)];
        if (mod && mod->IsEnabled())
            mod->ModifyObject(t, *contexts_[std::size_t(i)], &os, node);
    }
    return os;
}

void IDerivedObject::GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vp, Box3& box) {
    if (object_)
        object_->GetLocalBoundBox(t, node, vp, box);
    else
        box.Init();
}

ReferenceTarget* IDerivedObject::GetReference(int i) {
    if (i == 0)
        return object_;
    return GetModifier(i - 1);
}

void IDerivedObject::SetReference(int i, ReferenceTarget* target) {
    if (i == 0) {
        // A target of the wrong type ends up as null through the cast.
        object_ = dynamic_cast<Object*>(target);
        return;
    }
    if (i - 1 < NumModifiers())
        modifiers_[std::size_t(i - 1)] = dynamic_cast<Modifier*>(target);
}

ReferenceTarget* IDerivedObject::Clone(RemapDir& remap) {
    auto* copy = new IDerivedObject;
    remap.AddEntry(this, copy);
    copy->ReplaceReference(0, object_ ? remap.CloneRef(object_) : nullptr);
    for (int i = 0; i < NumModifiers(); ++i) {
        // As in AddModifier, the slot must exist before its reference is set; the context is a
        // deep copy.
        copy->modifiers_.push_back(nullptr);
        copy->contexts_.push_back(std::make_unique<ModContext>(*contexts_[std::size_t(i)]));
        Modifier* mod = modifiers_[std::size_t(i)];
        copy->ReplaceReference(i + 1, mod ? remap.CloneRef(mod) : nullptr);
    }
    BaseClone(this, copy, remap);
    return copy;
}

IOResult IDerivedObject::Save(ISave* isave) {
    isave->BeginChunk(kStackChunk);
    IOResult r = WriteValue(isave, static_cast<std::int32_t>(NumModifiers()));
    isave->EndChunk();
    return r;
}

IOResult IDerivedObject::Load(ILoad* iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        IOResult r = IO_OK;
        if (iload->CurChunkID() == kStackChunk) {
            std::int32_t n = 0;
            r = ReadValue(iload, n);
            // Checked before the arrays are sized: 4096 is accepted, 4097 or -1 is an error.
            if (r == IO_OK && (n < 0 || n > kMaxModifiers))
                r = IO_ERROR;
            if (r == IO_OK) {
                // The modifiers themselves arrive as references once the scene is read.
                modifiers_.assign(std::size_t(n), nullptr);
                contexts_.clear();
                // Each slot gets a context at once, because Eval and Clone dereference it without
                // a null check.
                for (std::int32_t i = 0; i < n; ++i)
                    contexts_.push_back(std::make_unique<ModContext>());
            }
        }
        iload->CloseChunk();
        if (r != IO_OK)
            return r;
    }
    // IO_END is the normal way out of the loop, so it counts as success.
    return res == IO_END ? IO_OK : res;
}

IDerivedObject* CreateDerivedObject(Object* base) {
    auto* d = new IDerivedObject;
    if (base)
        d->ReferenceObject(base);
    return d;
}

ClassDesc2* GetDerivedObjectDesc() {
    static host::BuiltinClassDesc desc("Derived Object", GEN_DERIVOB_CLASS_ID, derivObjClassID, "",
                                       []() -> Animatable* { return new IDerivedObject; });
    return &desc;
}
