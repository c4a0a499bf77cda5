/*
 * Implements the scene node: where it stands, what it refers to and how it is stored. Its
 * transform comes either from its own sorted keys or, once one is set, from a controller, and most
 * transform methods branch on which of the two is in charge. Keys are relative to the parent,
 * while GetNodeTM and SetNodeTM speak in world space and convert through the parent's transform.
 * Parent and child links, and target and aimer links, are kept on both sides, so a change to one
 * side must update the other. The object, material and controller are references in numbered
 * slots.
 */
#include <algorithm>
#include <cmath>

#include "host/camera.h"
#include "host/control.h"
#include "host/hold.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/ioapi.h"
#include "host/modifier.h"
#include "host/render.h"
#include "host/texmap.h"
#include "host/transform_keys.h"

namespace {
// These ids are stored in scene files, so changing one makes its chunk unreadable in files already
// saved. Load skips ids it does not know.
constexpr USHORT kNameChunk = 0x0200;
constexpr USHORT kTransformChunk = 0x0210;
constexpr USHORT kParentChunk = 0x0220;
constexpr USHORT kKeysChunk = 0x0230;
constexpr USHORT kRenderableChunk = 0x0240;
constexpr USHORT kDisplayChunk = 0x0250;
constexpr USHORT kTargetChunk = 0x0260;
// Far more keys than any scene sets; a count beyond it is a damaged file.
constexpr std::int32_t kMaxKeys = 1 << 20;

// Writes four rows of three floats, 48 bytes in all, the layout that readMatrix expects.
IOResult writeMatrix(ISave* isave, const Matrix3& m) {
    for (int r = 0; r < 4; ++r) {
        Point3 row = m.GetRow(r);
        float f[3] = {row.x, row.y, row.z};
        ULONG n;
        if (isave->Write(f, sizeof f, &n) != IO_OK)
            return IO_ERROR;
    }
    return IO_OK;
}

// A matrix that is not finite is damage: everything placed by it would be lost to NaN.
IOResult readMatrix(ILoad* iload, Matrix3& m) {
    for (int r = 0; r < 4; ++r) {
        float f[3];
        ULONG n;
        if (iload->Read(f, sizeof f, &n) != IO_OK || !std::isfinite(f[0]) || !std::isfinite(f[1]) ||
            !std::isfinite(f[2]))
            return IO_ERROR;
        m.SetRow(r, {f[0], f[1], f[2]});
    }
    return IO_OK;
}
}  // namespace

// The node's own keys seen as its transform controller, for the tools and systems that talk
// to controllers.
class NodeKeysControl : public Control {
  public:
    explicit NodeKeysControl(INode* node) : node_(node) {}
    SClass_ID SuperClassID() override { return CTRL_MATRIX3_CLASS_ID; }
    Class_ID ClassID() override {
        // The answer follows the node's present target, so the same controller changes its class
        // when a target is set or cleared.
        return node_->target_ ? LOOKAT_CONTROL_CLASS_ID : PRS_CONTROL_CLASS_ID;
    }
    void GetClassName(MSTR& name) override {
        name = node_->target_ ? "LookAt" : "Position/Rotation/Scale";
    }
    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod) override {
        Matrix3& tm = *static_cast<Matrix3*>(val);
        // On entry val holds the parent's transform and on return the node's world transform.
        // Aiming comes last because it needs the node's world position.
        tm = node_->localTM(t, &valid) * tm;
        if (node_->target_)
            tm = host::AimedAt(tm, node_->target_->GetNodeTM(t, &valid).GetTrans());
    }
    // A single key is a fixed placement, not animation, so it counts as none: one key gives 0, two
    // keys give 2.
    int NumKeys() override { return node_->keys_.size() > 1 ? int(node_->keys_.size()) : 0; }
    TimeValue GetKeyTime(int i) override {
        return i >= 0 && i < NumKeys() ? node_->keys_[std::size_t(i)].first : 0;
    }
    INode* GetTarget() override { return node_->target_; }
    BOOL SetTarget(INode* target) override { return node_->SetTarget(target) ? TRUE : FALSE; }
    // The packet describes a change in world space. The local key is taken to world space with the
    // packet's parent, changed there, and brought back with the parent's inverse before it is
    // stored.
    void SetValue(TimeValue t, void* val, int, GetSetMethod) override {
        const auto& packet = *static_cast<SetXFormPacket*>(val);
        Matrix3 world = node_->localTM(t, nullptr) * packet.tmParent;
        node_->setKey(t, host::ApplyXForm(world, packet) * Inverse(packet.tmParent));
    }
    // Owned by its node, never deleted through the reference system.
    void DeleteThis() override {}

  private:
    INode* node_;
};

namespace {

// A node's bake settings; its elements are kept as references, so they live while it does.
class NodeBakeProperties : public INodeBakeProperties, public ReferenceMaker {
  public:
    ~NodeBakeProperties() override { DeleteAllRefsFromMe(); }
    BOOL GetBakeEnabled() override { return enabled_ ? TRUE : FALSE; }
    void SetBakeEnabled(BOOL on) override { enabled_ = on != FALSE; }
    int GetNBakeElements() override { return int(elements_.size()); }
    MaxBakeElement* GetBakeElement(int i) override {
        return i >= 0 && i < GetNBakeElements() ? elements_[std::size_t(i)] : nullptr;
    }
    BOOL AddBakeElement(MaxBakeElement* element) override {
        if (!element)
            return FALSE;
        // The slot has to exist first: ReplaceReference stores through SetReference, which ignores
        // an index past the end. If the reference is refused, the empty slot is taken away again.
        elements_.push_back(nullptr);
        if (ReplaceReference(NumRefs() - 1, element) != REF_SUCCEED) {
            elements_.pop_back();
            return FALSE;
        }
        return TRUE;
    }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    int NumRefs() override { return int(elements_.size()); }
    ReferenceTarget* GetReference(int i) override { return GetBakeElement(i); }
    void SetReference(int i, ReferenceTarget* t) override {
        if (i >= 0 && i < NumRefs())
            elements_[std::size_t(i)] = dynamic_cast<MaxBakeElement*>(t);
    }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

  private:
    bool enabled_ = false;
    std::vector<MaxBakeElement*> elements_;
};

}  // namespace

BaseInterface* INode::GetInterface(Interface_ID id) {
    if (id == NODE_INTERFACE)
        return &nodeInterface_;
    if (id == NODE_BAKE_PROPERTIES_INTERFACE) {
        // Made at the first request, so nodes that are never baked carry none. The node owns it
        // and deletes it in its destructor.
        if (!bake_)
            bake_ = new NodeBakeProperties;
        return bake_;
    }
    return ReferenceTarget::GetInterface(id);
}

MaxBakeElement::~MaxBakeElement() {
    delete bitmap_;
}

// The element owns its bitmap and deletes the old one when another replaces it. Setting the same
// bitmap again must not delete it, or the element would keep a dangling pointer.
void MaxBakeElement::SetRenderBitmap(Bitmap* map) {
    if (map != bitmap_)
        delete bitmap_;
    bitmap_ = map;
}

INode::~INode() {
    // Drops the undo records about this node, which would otherwise be replayed on a deleted one.
    theHold.Forget(this);
    delete bake_;
    delete keysControl_;
    // Children are not deleted with their parent; they are only left without one, so that they do
    // not follow a dangling pointer.
    for (INode* child : children_)
        child->parent_ = nullptr;
    if (parent_)
        std::erase(parent_->children_, this);
    SetTarget(nullptr);
    // Nodes still aiming here lose their target for the same reason.
    for (INode* aimer : aimedBy_)
        aimer->target_ = nullptr;
}

INode* INode::GetTarget() {
    return tmControl_ ? tmControl_->GetTarget() : target_;
}

bool INode::SetTarget(INode* target) {
    // Refuses a target that leads back to this node, directly or along a chain. If A aims at B,
    // then B.SetTarget(A) walks from A to B, meets itself and returns false with nothing changed.
    for (INode* t = target; t; t = t->GetTarget())
        if (t == this)
            return false;
    if (tmControl_) {
        if (tmControl_->SetTarget(target))
            return true;
        // Clearing counts as done even when the controller refuses it, so no look-at controller is
        // made just to hold no target.
        if (!target)
            return true;
        // The current controller cannot aim, so a look-at controller copies what it can from it
        // and takes its place. It gets its target before it is installed, and on failure it is
        // deleted while the old controller stays in charge.
        Control* lookAt = CreateLookatControl();
        lookAt->Copy(tmControl_);
        if (!lookAt->SetTarget(target) || !SetTMController(lookAt)) {
            lookAt->DeleteMe();
            return false;
        }
        return true;
    }
    // The old target must forget this node before the pointer changes, since its destructor writes
    // to every node in its list.
    if (target_)
        std::erase(target_->aimedBy_, this);
    target_ = target;
    if (target_)
        target_->aimedBy_.push_back(this);
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
    return true;
}

// The counter is shared by the whole process and starts at 1, so a deleted node's handle is not
// given to the next one.
ULONG INode::nextHandle() {
    static ULONG last = 0;
    return ++last;
}

RefResult INode::NotifyRefChanged(Interval, ReferenceTarget*, PartID& part, RefMessage message) {
    // For this message part carries the address of a ULONG that receives the handle, not a set of
    // channel bits.
    if (message == REFMSG_GET_NODE_HANDLE && part) {
        *reinterpret_cast<ULONG*>(part) = handle_;
        return REF_STOP;
    }
    return REF_SUCCEED;
}

ObjectState INode::EvalWorldState(TimeValue t, BOOL) {
    if (!object_)
        return {};
    // A derived object is evaluated with the node it is seen through, which the plain Eval has no
    // way to pass. The superclass id is what makes the cast valid.
    ObjectState os = object_->SuperClassID() == GEN_DERIVOB_CLASS_ID
                         ? static_cast<IDerivedObject*>(object_)->Eval(t, this)
                         : object_->Eval(t);
    // A camera aimed at a target node measures its distance to it whenever it is evaluated.
    if (os.obj && os.obj->SuperClassID() == CAMERA_CLASS_ID && GetTarget())
        static_cast<CameraObject*>(os.obj)->UpdateTargDistance(t, this);
    return os;
}

// Covers only the renderable flag, the G-buffer id and the wire colour. Transform, material,
// frozen and hidden state stay as they are.
void INode::CopyProperties(INode* from) {
    if (!from || from == this)
        return;
    renderable_ = from->renderable_;
    gbufID_ = from->gbufID_;
    wireColor_ = from->wireColor_;
}

// Before the first key and after the last the nearest key holds, and the result is valid over that
// whole open side. Between keys it is valid only at t: with keys at 0 and 100, time 25 gives a
// fraction of 0.25. The interval passed in is narrowed, not set, so the caller must give it a
// starting value.
Matrix3 INode::localTM(TimeValue t, Interval* valid) const {
    Interval v = FOREVER;
    Matrix3 tm;
    if (keys_.size() == 1) {
        tm = keys_.front().second;
    } else if (!keys_.empty()) {
        if (t <= keys_.front().first) {
            v = Interval(TIME_NegInfinity, keys_.front().first);
            tm = keys_.front().second;
        } else if (t >= keys_.back().first) {
            v = Interval(keys_.back().first, TIME_PosInfinity);
            tm = keys_.back().second;
        } else {
            // Finds the first key later than t. The checks above put t strictly between the first
            // and last key, so both next and the key before it exist.
            auto next =
                std::upper_bound(keys_.begin(), keys_.end(), t,
                                 [](TimeValue time, const auto& k) { return time < k.first; });
            auto prev = next - 1;
            float f = float(double(t - prev->first) / double(next->first - prev->first));
            v.SetInstant(t);
            tm = host::InterpolateTM(prev->second, next->second, f);
        }
    }
    if (valid)
        *valid &= v;
    return tm;
}

Matrix3 INode::parentTM(TimeValue t, Interval* valid) {
    // The scene root counts as no parent, so nodes directly under it have local and world
    // transforms that are equal.
    return parent_ && !parent_->isRoot_ ? parent_->GetNodeTM(t, valid) : Matrix3();
}

Matrix3 INode::GetNodeTM(TimeValue t, Interval* valid) {
    if (tmControl_) {
        Matrix3 tm = tmControl_->InheritsParentTransform() ? parentTM(t, valid) : Matrix3();
        // The controller needs an interval to write to even when the caller passed none, so it
        // gets this one and the caller's is narrowed afterwards.
        Interval v = FOREVER;
        tmControl_->GetValue(t, &tm, v, CTRL_RELATIVE);
        if (valid)
            *valid &= v;
        return tm;
    }
    Matrix3 tm = localTM(t, valid) * parentTM(t, valid);
    return target_ ? host::AimedAt(tm, target_->GetNodeTM(t, valid).GetTrans()) : tm;
}

Control* INode::GetTMController() {
    if (tmControl_)
        return tmControl_;
    // The view of the keys is made on first request and belongs to the node. It never enters the
    // reference slot, so the node still counts as driven by its keys.
    if (!keysControl_)
        keysControl_ = new NodeKeysControl(this);
    return keysControl_;
}

BOOL INode::SetTMController(Control* control) {
    // Handing the node its own view of the keys means going back to them, so the slot is cleared.
    // Storing it there would make GetNodeTM and the view call each other's work in place of the
    // keys.
    if (control == keysControl_)
        control = nullptr;
    return ReplaceReference(2, control) == REF_SUCCEED ? TRUE : FALSE;
}

void INode::SetNodeTM(TimeValue t, const Matrix3& tm) {
    if (tmControl_) {
        Matrix3 parent = tmControl_->InheritsParentTransform() ? parentTM(t, nullptr) : Matrix3();
        SetXFormPacket packet(tm, parent);
        tmControl_->SetValue(t, &packet);
        NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
        return;
    }
    // World is local times parent, so the parent's inverse on the right gives the key. With a
    // parent moved 10 along x, a world position of 15 is stored as 5.
    setKey(t, tm * Inverse(parentTM(t, nullptr)));
}

void INode::setKey(TimeValue t, const Matrix3& local) {
    // Keeps the keys sorted with at most one per time, which localTM's searches depend on. With
    // keys at 0 and 100, setting time 50 inserts between them, and setting time 100 overwrites the
    // last.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), t,
                               [](const auto& k, TimeValue time) { return k.first < time; });
    if (it != keys_.end() && it->first == t)
        it->second = local;
    else
        keys_.insert(it, {t, local});
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
}

void INode::SetMtl(Mtl* mtl) {
    ReplaceReference(1, mtl);
}

INode* INode::GetChildNode(int i) {
    return i >= 0 && i < NumberOfChildren() ? children_[i] : nullptr;
}

void INode::AttachChild(INode* child, int keepTM) {
    if (!child || child == this || child->isRoot_)
        return;
    // A node can't become a child of its own descendant.
    for (INode* p = this; p; p = p->parent_)
        if (p == child)
            return;
    // World transforms at the child's keys, taken before the parent changes.
    std::vector<Matrix3> world;
    if (keepTM)
        for (const auto& [t, local] : child->keys_)
            world.push_back(local * child->parentTM(t, nullptr));
    // The child leaves its old parent's list before joining the new one, so it is never listed
    // under two parents.
    if (child->parent_)
        std::erase(child->parent_->children_, child);
    child->parent_ = this;
    children_.push_back(child);
    if (keepTM)
        for (std::size_t i = 0; i < world.size(); ++i)
            child->keys_[i].second =
                world[i] * Inverse(child->parentTM(child->keys_[i].first, nullptr));
}

void INode::Detach(TimeValue, int) {
    if (!parent_ || isRoot_)
        return;
    INode* root = GetCOREInterface()->GetRootNode();
    // Detaching means moving under the scene root, so a node already there is left alone.
    if (parent_ != root)
        root->AttachChild(this);
}

int INode::Selected() {
    // The selection is kept by the interface, not in the node, so there is no flag here to keep in
    // step.
    return GetCOREInterface()->IsSelected(this) ? 1 : 0;
}

// The slot numbers are shared with SetReference, and SetMtl and SetTMController pass 1 and 2
// directly, so all of them must change together.
ReferenceTarget* INode::GetReference(int i) {
    switch (i) {
        case 0:
            return object_;
        case 1:
            return mtl_;
        case 2:
            return tmControl_;
        default:
            return nullptr;
    }
}

void INode::SetReference(int i, ReferenceTarget* target) {
    // A target of the wrong type leaves the slot null, as does clearing it.
    if (i == 0)
        object_ = dynamic_cast<Object*>(target);
    else if (i == 1)
        mtl_ = dynamic_cast<Mtl*>(target);
    else if (i == 2)
        tmControl_ = dynamic_cast<Control*>(target);
}

IOResult INode::Save(ISave* isave) {
    isave->BeginChunk(kNameChunk);
    isave->WriteCString(name_.c_str());
    isave->EndChunk();
    // The transform at time 0 for readers that know no keys, then the keys themselves.
    isave->BeginChunk(kTransformChunk);
    writeMatrix(isave, localTM(0, nullptr));
    isave->EndChunk();
    isave->BeginChunk(kKeysChunk);
    WriteValue(isave, static_cast<std::int32_t>(keys_.size()));
    for (const auto& [t, tm] : keys_) {
        WriteValue(isave, static_cast<std::int32_t>(t));
        writeMatrix(isave, tm);
    }
    isave->EndChunk();
    isave->BeginChunk(kRenderableChunk);
    WriteValue(isave, static_cast<std::uint8_t>(renderable_ ? 1 : 0));
    isave->EndChunk();
    isave->BeginChunk(kDisplayChunk);
    WriteValue(isave, static_cast<std::uint32_t>(wireColor_));
    WriteValue(isave, static_cast<std::uint8_t>(frozen_ ? 1 : 0));
    WriteValue(isave, static_cast<std::uint8_t>(hidden_ ? 1 : 0));
    isave->EndChunk();
    isave->BeginChunk(kParentChunk);
    // The root is written as -1, the same as having no parent.
    WriteValue(isave, static_cast<std::int32_t>(
                          parent_ && !parent_->isRoot_ ? isave->GetRefID(parent_) : -1));
    isave->EndChunk();
    // Only a target the keys aim at: a look-at controller keeps its own as a reference.
    isave->BeginChunk(kTargetChunk);
    WriteValue(isave,
               static_cast<std::int32_t>(target_ && !tmControl_ ? isave->GetRefID(target_) : -1));
    WriteValue(isave, static_cast<std::uint8_t>(isTarget_ ? 1 : 0));
    isave->EndChunk();
    return IO_OK;
}

// Reads chunks in whatever order they come until the end of the node's data. Each opened chunk is
// closed even when its contents were bad, and the first bad one ends the load with its error.
IOResult INode::Load(ILoad* iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        IOResult r = IO_OK;
        switch (iload->CurChunkID()) {
            case kNameChunk: {
                char* text = nullptr;
                r = iload->ReadCStringChunk(&text);
                if (r == IO_OK)
                    name_ = text;
                break;
            }
            case kTransformChunk: {
                Matrix3 tm;
                r = readMatrix(iload, tm);
                // Used only while no keys are known. Save writes this chunk before the keys, which
                // then replace it as a whole; a file without a keys chunk keeps this single key at
                // time 0.
                if (r == IO_OK && keys_.empty())
                    keys_.push_back({0, tm});
                break;
            }
            case kKeysChunk: {
                std::int32_t n = 0;
                r = ReadValue(iload, n);
                // Checked before the loop, so a damaged count cannot drive it through a huge
                // number of reads.
                if (r == IO_OK && (n < 0 || n > kMaxKeys))
                    r = IO_ERROR;
                // Collected aside, so a chunk that fails halfway leaves the node's present keys
                // untouched.
                std::vector<std::pair<TimeValue, Matrix3>> keys;
                for (std::int32_t k = 0; k < n && r == IO_OK; ++k) {
                    std::int32_t t = 0;
                    Matrix3 tm;
                    r = ReadValue(iload, t);
                    if (r == IO_OK)
                        r = readMatrix(iload, tm);
                    // Keys are written in time order; any other order is damage.
                    if (r == IO_OK && !keys.empty() && t <= keys.back().first)
                        r = IO_ERROR;
                    keys.push_back({t, tm});
                }
                if (r == IO_OK)
                    keys_ = std::move(keys);
                break;
            }
            case kRenderableChunk: {
                std::uint8_t on = 1;
                r = ReadValue(iload, on);
                renderable_ = on != 0;
                break;
            }
            case kDisplayChunk: {
                std::uint32_t colour = 0;
                std::uint8_t frozen = 0, hidden = 0;
                r = ReadValue(iload, colour);
                if (r == IO_OK)
                    r = ReadValue(iload, frozen);
                if (r == IO_OK)
                    r = ReadValue(iload, hidden);
                // The three values are taken over together or not at all.
                if (r == IO_OK) {
                    wireColor_ = colour;
                    frozen_ = frozen != 0;
                    hidden_ = hidden != 0;
                }
                break;
            }
            case kParentChunk: {
                std::int32_t id = -1;
                r = ReadValue(iload, id);
                // Only the id is noted here; parent_ itself is not touched by Load, and the same
                // goes for the target's id below.
                if (r == IO_OK)
                    loadedParentId_ = id;
                break;
            }
            case kTargetChunk: {
                std::int32_t id = -1;
                std::uint8_t isTarget = 0;
                r = ReadValue(iload, id);
                if (r == IO_OK)
                    r = ReadValue(iload, isTarget);
                if (r == IO_OK) {
                    loadedTargetId_ = id;
                    isTarget_ = isTarget != 0;
                }
                break;
            }
            default:
                break;
        }
        iload->CloseChunk();
        if (r != IO_OK)
            return r;
    }
    // Running out of chunks is the normal end; any other result from OpenChunk is passed on as an
    // error.
    return res == IO_END ? IO_OK : res;
}
