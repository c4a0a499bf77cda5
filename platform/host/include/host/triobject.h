// The host's editable triangle mesh object: what other geometry converts to for rendering.
#pragma once

#include "host/mesh.h"
#include "host/object.h"

constexpr Class_ID triObjectClassID(0x0009, 0);

class TriObject : public GeomObject {
  public:
    Mesh& GetMesh() { return mesh_; }

    Class_ID ClassID() override { return triObjectClassID; }
    void GetClassName(MSTR& name) override { name = "Mesh"; }
    void InitNodeName(MSTR& name) override { name = "Mesh"; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    int CanConvertToType(Class_ID id) override { return id == triObjectClassID ? 1 : 0; }
    Object* ConvertToType(TimeValue, Class_ID id) override {
        return id == triObjectClassID ? this : nullptr;
    }
    Mesh* GetRenderMesh(TimeValue, INode*, BOOL& needDelete) override {
        needDelete = FALSE;
        return &mesh_;
    }
    void GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) override {
        box = mesh_.getBoundingBox();
    }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

  private:
    Mesh mesh_;
};

// A new TriObject holding a copy of `mesh`.
TriObject* CreateNewTriObject();
class ClassDesc2;
// The class a saved TriObject is loaded back through.
ClassDesc2* GetTriObjectDesc();
