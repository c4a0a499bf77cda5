/*
 * Holds one scene and gives access to its nodes, selection, environment map, effects, command
 * modes and rollup pages. Nodes hang in a tree under a root that callers cannot select or delete,
 * and lookups walk that tree afresh through SceneNodes instead of keeping an index. Deleting and
 * cloning first widen the request to the rest of a node's system and to aimed-at targets, then act
 * on the group. Interfaces published by id sit in a separate table with a lock of its own.
 */
#include "host/interface.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "host/classdesc.h"
#include "host/control.h"
#include "host/fpinterface.h"
#include "host/hold.h"
#include "host/modifier.h"
#include "host/render.h"
#include "host/texmap.h"
#include "host/tone_operator.h"
#include "rollup_pages.h"

namespace host {

// The scene's hold on its environment map: one reference, so the map lives while the scene
// shows it and is deleted with the scene when nothing else refers to it.
class EnvironmentSlot : public ReferenceMaker {
  public:
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? map_ : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i == 0)
            map_ = dynamic_cast<Texmap*>(target);
    }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    Texmap* map() const { return map_; }

  private:
    Texmap* map_ = nullptr;
};

// The scene's render effects, one reference each, in order.
class EffectsSlot : public ReferenceMaker {
  public:
    // The references go here, not in the base destructor: by then the list is destroyed and
    // virtual calls no longer reach this class's NumRefs and SetReference.
    ~EffectsSlot() override { DeleteAllRefsFromMe(); }
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    int NumRefs() override { return static_cast<int>(effects.size()); }
    ReferenceTarget* GetReference(int i) override {
        return i >= 0 && i < NumRefs() ? effects[std::size_t(i)] : nullptr;
    }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i >= 0 && i < NumRefs())
            effects[std::size_t(i)] = dynamic_cast<Effect*>(target);
    }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    std::vector<Effect*> effects;
};

}  // namespace host

Interface::Interface()
    : root_(new INode),
      environment_(std::make_unique<host::EnvironmentSlot>()),
      effects_(std::make_unique<host::EffectsSlot>()) {
    root_->isRoot_ = true;
    root_->SetName("Scene Root");
}

// The root must outlive ResetScene, which empties its child list and deletes through DeleteNode.
Interface::~Interface() {
    ResetScene();
    delete root_;
}

Texmap* Interface::GetEnvironmentMap() {
    return environment_->map();
}

void Interface::SetEnvironmentMap(Texmap* map) {
    environment_->ReplaceReference(0, map);
}

void Interface::SetTime(TimeValue t, BOOL) {
    time_ = t;
}

void* Interface::CreateInstance(SClass_ID superClass, Class_ID id) {
    return ::CreateInstance(superClass, id);
}

// A null object still gives a node, under the name it was constructed with. The creation is
// recorded last, once name, object and place in the tree are set.
INode* Interface::CreateObjectNode(Object* object) {
    auto* node = new INode;
    if (object) {
        MSTR name;
        object->InitNodeName(name);
        node->SetName(name.c_str());
    }
    node->SetObjectRef(object);
    root_->AttachChild(node);
    host::RecordNodeCreation(this, node);
    return node;
}

// Empties the selection entry and the child list before the node itself is deleted. The loop
// relies on AttachChild taking each child off this list; children are handed over last first.
void Interface::forgetNode(INode* node) {
    std::erase(selection_, node);
    // Children go up to the deleted node's parent, as the host keeps them in the scene.
    INode* parent = node->parent_ ? node->parent_ : root_;
    while (!node->children_.empty())
        parent->AttachChild(node->children_.back());
}

namespace {

// The nodes that go with `node` when it is cloned, deleted, merged or saved: the node itself
// first, then those its system's master names.
INodeTab systemNodes(INode* node, SysNodeContext context) {
    INodeTab nodes;
    nodes.Append(node);
    if (node->HasAssignedTMController())
        if (auto* master =
                static_cast<ReferenceTarget*>(node->GetTMController()->GetInterface(I_MASTER)))
            master->GetSystemNodes(nodes, context);
    return nodes;
}

}  // namespace

// Returns how many nodes went, or 0 for null, the root or a node already being deleted. The group
// is deleted by calling this again with overrideSlaves TRUE, which skips the gathering and so ends
// the recursion. A lamp and a target only it aims at give the list {lamp, target} and a result of
// 2.
int Interface::DeleteNode(INode* node, BOOL redraw, BOOL overrideSlaves) {
    if (!node || node == root_ || node->deleting())
        return 0;
    if (!overrideSlaves) {
        // The nodes are listed before any goes, as deleting one can change what the master
        // would answer. A node's target goes with it unless a node that stays aims at it.
        INodeTab nodes = systemNodes(node, kSNCDelete);
        std::vector<INode*> all;
        for (int i = 0; i < nodes.Count(); ++i)
            if (nodes[i] && std::find(all.begin(), all.end(), nodes[i]) == all.end())
                all.push_back(nodes[i]);
        // n is fixed before targets are appended, so a target's own target is not followed.
        for (std::size_t i = 0, n = all.size(); i < n; ++i) {
            INode* target = all[i]->GetTarget();
            if (!target || !target->IsTarget() ||
                std::find(all.begin(), all.end(), target) != all.end())
                continue;
            bool aimedFromOutside = false;
            for (INode* other : SceneNodes())
                if (other->GetTarget() == target &&
                    std::find(all.begin(), all.end(), other) == all.end())
                    aimedFromOutside = true;
            if (!aimedFromOutside)
                all.push_back(target);
        }
        if (all.size() > 1) {
            int deleted = 0;
            for (INode* n : all)
                deleted += DeleteNode(n, redraw, TRUE);
            return deleted;
        }
    }
    forgetNode(node);
    node->DeleteMe();
    return 1;
}

// The look-at controller starts as a copy of the node's present one, so the copy is taken before
// SetTMController replaces it. If either setter refuses, the new controller is deleted and FALSE
// returned.
BOOL Interface::BindToTarget(INode* node, INode* target) {
    if (!node || !target)
        return FALSE;
    // Follows the aim chain from the target to refuse loops. Binding A to B when B already aims at
    // A visits B, then A, and fails; binding a node to itself fails at the first step.
    for (INode* t = target; t; t = t->GetTarget())
        if (t == node)
            return FALSE;
    Control* lookAt = CreateLookatControl();
    lookAt->Copy(node->GetTMController());
    if (!lookAt->SetTarget(target)) {
        lookAt->DeleteMe();
        return FALSE;
    }
    // The keys stop aiming: the controller does it now.
    if (!node->HasAssignedTMController())
        node->SetTarget(nullptr);
    if (!node->SetTMController(lookAt)) {
        lookAt->DeleteMe();
        return FALSE;
    }
    return TRUE;
}

// Works in passes, with clones[i] the copy of sources[i] throughout: gather, create and map empty
// copies, fill them in, then set controllers or targets. Null entries and the root in the request
// are skipped; false means nothing was left to clone.
bool Interface::CloneNodes(INodeTab& nodes, Point3& offset, bool, CloneType cloneType,
                           INodeTab* resultSource, INodeTab* resultTarget) {
    INodeTab sources;
    for (int i = 0; i < nodes.Count(); ++i) {
        if (!nodes[i] || nodes[i] == root_)
            continue;
        INodeTab group = systemNodes(nodes[i], kSNCClone);
        for (int j = 0; j < group.Count(); ++j)
            if (group[j])
                sources.AppendUnique(group[j]);
    }
    if (sources.Count() == 0)
        return false;
    // An aimed node's target node goes along, so that the copy aims at a target of its own.
    for (int i = 0, n = sources.Count(); i < n; ++i)
        if (INode* target = sources[i]->GetTarget(); target && target->IsTarget())
            sources.AppendUnique(target);
    // Every clone exists before any controller is cloned, so that constraints and holders
    // find the clones of the nodes they name in the map.
    RemapDir remap;
    std::vector<INode*> clones;
    for (int i = 0; i < sources.Count(); ++i) {
        auto* copy = new INode;
        remap.AddEntry(sources[i], copy);
        clones.push_back(copy);
    }
    for (int i = 0; i < sources.Count(); ++i) {
        INode* from = sources[i];
        INode* copy = clones[std::size_t(i)];
        std::string base = from->GetName();
        std::string name = base;
        // Adding 1000 and dropping the first digit pads with zeros: k = 1 gives 1001, then 001, so
        // a copy of Box becomes Box001, or Box002 if that is taken.
        for (int k = 1; GetINodeByName(name.c_str()); ++k)
            name = base + std::to_string(1000 + k).substr(1);
        copy->SetName(name.c_str());
        copy->CopyProperties(from);
        copy->SetGroupHead(from->IsGroupHead());
        INode* parent = from->parent_;
        if (auto* mapped = dynamic_cast<INode*>(remap.FindMapping(parent)))
            parent = mapped;
        (parent ? parent : root_)->AttachChild(copy, 0);
        // Each key is copied before it is moved, so the source's keys stay as they are. With an
        // offset of 10 along x, a child cloned with its parent moves 10 through the parent; adding
        // the offset to its own keys too would give 20.
        for (auto [t, local] : from->keys_) {
            // Only nodes whose parent stays put move by the offset; the others follow theirs.
            if (!remap.FindMapping(from->parent_))
                local.SetTrans(local.GetTrans() + offset);
            copy->keys_.emplace_back(t, local);
        }
        // NODE_COPY gives the clone an object of its own. Other clone types share the source's
        // object, which is what GetInstances looks for.
        if (Object* object = from->GetObjectRef())
            copy->SetObjectRef(cloneType == NODE_COPY ? static_cast<Object*>(remap.CloneRef(object))
                                                      : object);
        copy->SetMtl(from->GetMtl());
        copy->SetIsTarget(from->IsTarget());
    }
    for (int i = 0; i < sources.Count(); ++i) {
        INode* copy = clones[std::size_t(i)];
        if (sources[i]->tmControl_)
            copy->SetTMController(static_cast<Control*>(remap.CloneRef(sources[i]->tmControl_)));
        else if (INode* target = sources[i]->target_)
            copy->SetTarget(static_cast<INode*>(remap.FindMapping(target)));
    }
    // The result tables are appended to, not cleared, and filled in the same order, so sources and
    // clones pair up by position.
    for (int i = 0; i < sources.Count(); ++i) {
        if (resultSource)
            resultSource->Append(sources[i]);
        if (resultTarget)
            resultTarget->Append(clones[std::size_t(i)]);
    }
    return true;
}

// An object that is already a modifier stack takes the modifier directly; any other is wrapped in
// a new stack first. Accepts is asked before the node gets that stack, so a refusal leaves the
// node with its plain object.
bool Interface::AddModifier(INode* node, Modifier* mod, int before) {
    if (!node || !mod || !node->GetObjectRef())
        return false;
    Object* object = node->GetObjectRef();
    if (object->SuperClassID() == GEN_DERIVOB_CLASS_ID)
        return static_cast<IDerivedObject*>(object)->AddModifier(mod, nullptr, before);
    IDerivedObject* stack = CreateDerivedObject(object);
    if (!stack->Accepts(mod)) {
        stack->DeleteMe();  // lets go of the object, which the node still holds
        return false;
    }
    node->SetObjectRef(stack);
    return stack->AddModifier(mod, nullptr, before);
}

void Interface::RemoveMode(CommandMode* mode) {
    CommandMode* current = GetCommandMode();
    if (!mode)
        mode = current;
    if (mode)
        DeleteMode(mode);
}

// Each call that returns a view raises openViewports_ and is balanced by one ReleaseViewport.
// Without an active view nothing is counted.
ViewExp* Interface::GetViewport(HWND) {
    if (activeView_)
        ++openViewports_;
    return activeView_;
}

void Interface::ReleaseViewport(ViewExp* view) {
    if (view && openViewports_ > 0)
        --openViewports_;
}

BOOL Interface::SetActiveViewport(HWND) {
    return FALSE;
}

void Interface::SetNodeTMRelConstPlane(INode* node, const Matrix3& tm) {
    if (node)
        node->SetNodeTM(time_, tm);
}

void Interface::SetupRendParams(RendParams& params, ViewExp*, int type) {
    params = RendParams();
    params.rendType = type;
    params.time = time_;
}

INode* Interface::GetINodeByHandle(ULONG handle) {
    for (INode* n : SceneNodes())
        if (n->GetHandle() == handle)
            return n;
    return nullptr;
}

IInstanceMgr* IInstanceMgr::GetInstanceMgr() {
    static IInstanceMgr manager;
    return &manager;
}

// Replaces the table's contents. Matching is by the node's direct object pointer, so a node with
// its own modifier stack does not match one holding the bare object. A node without an object
// matches itself, not other empty nodes.
unsigned IInstanceMgr::GetInstances(INode& node, INodeTab& instances) {
    instances = INodeTab();
    Object* object = node.GetObjectRef();
    for (INode* n : GetCOREInterface()->SceneNodes())
        if (n == &node || (object && n->GetObjectRef() == object))
            instances.Append(n);
    return unsigned(instances.Count());
}

INode* Interface::GetINodeByName(const char* name) {
    if (!name)
        return nullptr;
    for (INode* n : SceneNodes())
        if (std::string(n->GetName()) == name)
            return n;
    return nullptr;
}

// Lists depth first, parents before children. Children are pushed in reverse so that they pop in
// order: with C under A, and B beside A, the stack goes [B, A], [B, C], [B] and the result is A,
// C, B. The list is a snapshot, so its pointers go stale once nodes are deleted.
std::vector<INode*> Interface::SceneNodes() {
    std::vector<INode*> nodes;
    std::vector<INode*> todo(root_->children_.rbegin(), root_->children_.rend());
    while (!todo.empty()) {
        INode* n = todo.back();
        todo.pop_back();
        nodes.push_back(n);
        todo.insert(todo.end(), n->children_.rbegin(), n->children_.rend());
    }
    return nodes;
}

void Interface::ResetScene() {
    while (!root_->children_.empty())
        DeleteNode(root_->children_.back());
    selection_.clear();
    time_ = 0;
    environment_->DeleteAllRefsFromMe();
    useEnvironmentMap_ = false;
    // The references go before the list is cleared: NumRefs is the list's size, so after clearing
    // there would be none left to release.
    effects_->DeleteAllRefsFromMe();
    effects_->effects.clear();
}

int Interface::NumEffects() {
    return static_cast<int>(effects_->effects.size());
}

Effect* Interface::GetEffect(int i) {
    return i >= 0 && i < NumEffects() ? effects_->effects[std::size_t(i)] : nullptr;
}

void Interface::AddEffect(Effect* effect) {
    auto& all = effects_->effects;
    if (!effect || std::find(all.begin(), all.end(), effect) != all.end())
        return;
    // The empty entry makes room first. With two effects present the new index is 2, and
    // SetReference ignores an index that is not below NumRefs.
    all.push_back(nullptr);
    effects_->ReplaceReference(int(all.size()) - 1, effect);
}

const char* Interface::GetDir(int which) {
    // On the drives of this run (win::setDriveRoot), as the host's own folders are on its
    // installation drive.
    return which == HOST_PLUGCFG_DIR ? "C:\\Lumo Host\\plugcfg" : "";
}

INode* Interface::GetSelNode(int i) {
    return i >= 0 && i < GetSelNodeCount() ? selection_[i] : nullptr;
}

void Interface::SelectNode(INode* node, int clearSel) {
    if (clearSel)
        selection_.clear();
    if (node && node != root_ && !IsSelected(node))
        selection_.push_back(node);
}

void Interface::ClearNodeSelection(BOOL) {
    selection_.clear();
}

bool Interface::IsSelected(INode* node) const {
    return std::find(selection_.begin(), selection_.end(), node) != selection_.end();
}

// The old mode leaves while still on top and the new one enters once it is on top, so
// GetCommandMode names the mode being called in both.
void Interface::PushCommandMode(CommandMode* mode) {
    if (!mode)
        return;
    if (!modes_.empty())
        modes_.back()->ExitMode();
    modes_.push_back(mode);
    mode->EnterMode();
}

void Interface::PopCommandMode() {
    if (modes_.empty())
        return;
    modes_.back()->ExitMode();
    modes_.pop_back();
    if (!modes_.empty())
        modes_.back()->EnterMode();
}

void Interface::SetCommandMode(CommandMode* mode) {
    if (!modes_.empty()) {
        modes_.back()->ExitMode();
        modes_.pop_back();
    }
    if (mode) {
        modes_.push_back(mode);
        mode->EnterMode();
    }
}

CommandMode* Interface::GetCommandMode() {
    return modes_.empty() ? nullptr : modes_.back();
}

// Removes all entries for the mode, but calls ExitMode only if it is on top. Deleting A from [A,
// B, A] exits A, leaves [B] and enters B; deleting B from [B, A] calls neither.
void Interface::DeleteMode(CommandMode* mode) {
    bool current = GetCommandMode() == mode;
    if (current)
        mode->ExitMode();
    std::erase(modes_, mode);
    if (current && !modes_.empty())
        modes_.back()->EnterMode();
}

HWND Interface::AddRollupPage(HINSTANCE module, int dialogId, DLGPROC proc, const char* title,
                              LPARAM param, DWORD flags, int category) {
    return AddRollupPage(module, win::findDialog(module, dialogId), proc, title, param, flags,
                         category);
}

HWND Interface::AddRollupPage(HINSTANCE module, const win::DialogTemplate* dialog, DLGPROC proc,
                              const char* title, LPARAM param, DWORD, int category) {
    return host::addRollupPage(rollups_, module, dialog, proc, title, param, category);
}

void Interface::DeleteRollupPage(HWND page) {
    host::deleteRollupPage(rollups_, page);
}

namespace {
std::mutex coreInterfacesLock;
// Built on first use, so registering from a static initialiser in another source file works
// whatever the start-up order.
std::vector<BaseInterface*>& coreInterfaces() {
    static std::vector<BaseInterface*> published;
    return published;
}
}  // namespace

BaseInterface* GetCOREInterface(Interface_ID id) {
    // The exposure's interface is the host's own, there before anything registers.
    if (id == TONE_OPERATOR_INTERFACE)
        return GetToneOperatorInterface();
    std::lock_guard<std::mutex> guard(coreInterfacesLock);
    for (BaseInterface* fpi : coreInterfaces())
        if (fpi->GetID() == id)
            return fpi;
    return nullptr;
}

namespace host {

// A later registration with the same id replaces the earlier one. GetID runs under a lock that is
// not recursive, so it must not register or look up interfaces itself. The table does not own its
// entries.
void RegisterCOREInterface(BaseInterface* fpi) {
    if (!fpi)
        return;
    std::lock_guard<std::mutex> guard(coreInterfacesLock);
    auto& all = coreInterfaces();
    const Interface_ID id = fpi->GetID();
    all.erase(
        std::remove_if(all.begin(), all.end(), [&](BaseInterface* f) { return f->GetID() == id; }),
        all.end());
    all.push_back(fpi);
}

// Removes by pointer, not by id, so an interface that has been replaced can withdraw without
// taking its replacement along.
void UnregisterCOREInterface(BaseInterface* fpi) {
    std::lock_guard<std::mutex> guard(coreInterfacesLock);
    auto& all = coreInterfaces();
    all.erase(std::remove(all.begin(), all.end(), fpi), all.end());
}

}  // namespace host

Interface* GetCOREInterface() {
    // Never destroyed: at exit the plug-ins whose objects the scene holds may be gone already.
    static Interface* core = new Interface;
    return core;
}
