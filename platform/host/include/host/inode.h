// Scene nodes: a named place in the scene hierarchy with a transform and an object.
#pragma once

#include <string>
#include <vector>

#include "host/matrix3.h"
#include "host/object.h"

class INode : public ReferenceTarget {
  public:
    ~INode() override;

    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(BASENODE_CLASS_ID, 0); }
    void GetClassName(MSTR& name) override { name = "Node"; }
    bool DeleteWhenUnreferenced() override { return false; }

    const char* GetName() const { return name_.c_str(); }
    void SetName(const char* name) { name_ = name ? name : ""; }

    Object* GetObjectRef() { return object_; }
    void SetObjectRef(Object* object) { ReplaceReference(0, object); }
    // The object at time t; an empty state when the node holds none.
    ObjectState EvalWorldState(TimeValue t, BOOL evalHidden = TRUE);

    // The node's transform; one for all times in this host.
    Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr);
    void SetNodeTM(TimeValue t, const Matrix3& tm);
    // The object's transform: the node's, as objects here have no offset of their own.
    Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr) { return GetNodeTM(t, valid); }
    Matrix3 GetObjTMAfterWSM(TimeValue t, Interval* valid = nullptr) { return GetNodeTM(t, valid); }

    INode* GetParentNode() { return parent_; }
    int NumberOfChildren() const { return static_cast<int>(children_.size()); }
    INode* GetChildNode(int i);
    // Makes `child` a child of this node (taking it from its old parent). Transforms are
    // world transforms here, so keeping the transform needs nothing further.
    void AttachChild(INode* child, int keepTM = 1);
    void Detach(TimeValue t, int keepTM = 1);
    BOOL IsRootNode() const { return isRoot_ ? TRUE : FALSE; }
    int Selected();

    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

  private:
    friend class Interface;
    std::string name_;
    Object* object_ = nullptr;
    Matrix3 tm_;
    INode* parent_ = nullptr;
    std::vector<INode*> children_;
    bool isRoot_ = false;
    friend class SceneLoader;
    int loadedParentId_ = -1;  // the parent's scene id while a scene loads
};
