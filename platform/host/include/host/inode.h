// Scene nodes: a named place in the scene hierarchy with a transform and an object.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/matrix3.h"
#include "host/object.h"

class Mtl;
class Control;

// The node's published interface, which tells a scene node from other dependents.
constexpr Interface_ID NODE_INTERFACE(0x67b113ca, 0x34204b2b);

class INode : public ReferenceTarget {
  public:
    ~INode() override;

    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(BASENODE_CLASS_ID, 0); }
    void GetClassName(MSTR& name) override { name = "Node"; }
    bool DeleteWhenUnreferenced() override { return false; }
    using ReferenceTarget::GetInterface;
    // The node's own interface, and its bake properties (made on first use).
    BaseInterface* GetInterface(Interface_ID id) override;

    const char* GetName() const { return name_.c_str(); }
    void SetName(const char* name) { name_ = name ? name : ""; }

    Object* GetObjectRef() { return object_; }
    void SetObjectRef(Object* object) { ReplaceReference(0, object); }
    // The object at time t, through its modifier stack when it has one; an empty state when
    // the node holds none.
    ObjectState EvalWorldState(TimeValue t, BOOL evalHidden = TRUE);

    // The node's world transform at t. Keys hold the transform relative to the parent, so a
    // child follows its parent; between keys translation and scale are interpolated linearly
    // and rotation by quaternion slerp. One key holds for all times; none is the identity.
    Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr);
    // Sets a key at t so that the node's world transform there is `tm`.
    void SetNodeTM(TimeValue t, const Matrix3& tm);
    int NumTMKeys() const { return static_cast<int>(keys_.size()); }
    // The transform controller: the one assigned (reference 2), else the node's keys as a
    // PRS controller that the node owns. Never null.
    Control* GetTMController();
    // Assigns the controller (null: back to the node's keys). False when it would close a
    // cycle of references.
    BOOL SetTMController(Control* control);
    // Whether a controller is assigned, not the node's keys.
    bool HasAssignedTMController() const { return tmControl_ != nullptr; }

    // The material the node renders with (reference 1), or null.
    Mtl* GetMtl() { return mtl_; }
    void SetMtl(Mtl* mtl);
    BOOL Renderable() { return renderable_ ? TRUE : FALSE; }
    void SetRenderable(BOOL on) { renderable_ = on != FALSE; }
    // How visible the node is to a render, 0 to 1: a node of visibility 0 neither shows,
    // blocks light nor reflects it.
    float GetVisibility(TimeValue) const { return visibility_; }
    void SetVisibility(TimeValue, float v) { visibility_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    // The id the renderer gives the node for a render, and the node's object (G-buffer) id.
    int GetRenderID() const { return renderID_; }
    void SetRenderID(int id) { renderID_ = id; }
    ULONG GetGBufID() const { return gbufID_; }
    void SetGBufID(ULONG id) { gbufID_ = id; }
    // A group head stands for its children; it renders nothing itself.
    BOOL IsGroupHead() const { return groupHead_ ? TRUE : FALSE; }
    void SetGroupHead(BOOL on) { groupHead_ = on != FALSE; }
    // Hidden nodes (checkFrozen: also counting frozen ones) are left out of renders and lists.
    BOOL IsNodeHidden(BOOL checkFrozen = FALSE) const {
        return (hidden_ || (checkFrozen && frozen_)) ? TRUE : FALSE;
    }
    void Hide(BOOL on) { hidden_ = on != FALSE; }
    void Freeze(BOOL on) { frozen_ = on != FALSE; }
    BOOL IsFrozen() const { return frozen_ ? TRUE : FALSE; }
    // The colour of the node's wireframe, 0x00BBGGRR.
    DWORD GetWireColor() const { return wireColor_; }
    void SetWireColor(DWORD color) { wireColor_ = color; }
    // Takes the other node's properties: renderable, object id and wire colour (not its
    // name, transform, object, material or place in the hierarchy).
    void CopyProperties(INode* from);
    // The object's transform: the node's, as objects here have no offset of their own.
    Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr) { return GetNodeTM(t, valid); }
    Matrix3 GetObjTMAfterWSM(TimeValue t, Interval* valid = nullptr) { return GetNodeTM(t, valid); }

    // Target nodes: a node bound to a target looks at it, keeping its own position and scale:
    // its local -Z points at the target's position and its +Y stays as near the world's up
    // (+Z) as it can (host::AimedAt). A node driven by its keys aims through them (its
    // controller then answers as a look-at controller); one with an assigned controller
    // aims through a look-at controller, which replaces any other, taking over its position
    // and scale. Binding a node to a target that looks back at it, directly or through
    // others, is refused (false). A target that goes away frees the nodes aimed at it;
    // deleting a node deletes its target node when no other node aims at it.
    INode* GetTarget();
    bool SetTarget(INode* target);
    // Marks the node as some node's target (the host draws and selects those apart).
    BOOL IsTarget() const { return isTarget_ ? TRUE : FALSE; }
    void SetIsTarget(BOOL on) { isTarget_ = on != FALSE; }
    // Said by an object's HitTest when what it hit is the line to its target: the pick then
    // takes the node and its target together (host::HitTestNodes clears it before asking).
    void SetTargetNodePair(int on) { targetPair_ = on != 0; }
    int GetTargetNodePair() const { return targetPair_ ? 1 : 0; }

    INode* GetParentNode() { return parent_; }
    int NumberOfChildren() const { return static_cast<int>(children_.size()); }
    INode* GetChildNode(int i);
    // Makes `child` a child of this node (taking it from its old parent). With keepTM the
    // child keeps its world transform at every key; without, it keeps its transform relative
    // to its parent and moves with the new one.
    void AttachChild(INode* child, int keepTM = 1);
    void Detach(TimeValue t, int keepTM = 1);
    BOOL IsRootNode() const { return isRoot_ ? TRUE : FALSE; }
    int Selected();

    int NumRefs() override { return 3; }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* target) override;
    // Answers the node-handle query (REFMSG_GET_NODE_HANDLE, the part a pointer to a ULONG)
    // with its handle, so that an object finds the node that shows it.
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID& part,
                               RefMessage message) override;
    // The node's handle: unique for the session, never 0.
    ULONG GetHandle() const { return handle_; }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

  private:
    struct NodeInterface : BaseInterface {
        Interface_ID GetID() override { return NODE_INTERFACE; }
    };
    friend class Interface;
    NodeInterface nodeInterface_;
    std::string name_;
    Matrix3 localTM(TimeValue t, Interval* valid) const;
    Matrix3 parentTM(TimeValue t, Interval* valid);
    void setKey(TimeValue t, const Matrix3& local);
    friend class NodeKeysControl;
    Control* tmControl_ = nullptr;
    ULONG handle_ = nextHandle();
    static ULONG nextHandle();
    Control* keysControl_ = nullptr;  // owned; made on first use
    BaseInterface* bake_ = nullptr;   // owned; made on first use

    Object* object_ = nullptr;
    Mtl* mtl_ = nullptr;
    bool renderable_ = true;
    float visibility_ = 1;
    int renderID_ = -1;
    ULONG gbufID_ = 0;
    bool groupHead_ = false;
    bool hidden_ = false;
    bool frozen_ = false;
    DWORD wireColor_ = 0x00808080;
    std::vector<std::pair<TimeValue, Matrix3>> keys_;  // sorted by time
    INode* parent_ = nullptr;
    std::vector<INode*> children_;
    INode* target_ = nullptr;
    std::vector<INode*> aimedBy_;  // the nodes whose target this node is
    bool isTarget_ = false;
    bool targetPair_ = false;
    bool isRoot_ = false;
    friend class SceneLoader;
    int loadedParentId_ = -1;  // the parent's scene id while a scene loads
    int loadedTargetId_ = -1;  // the target's scene id while a scene loads
};
