// Simple objects: parametric objects that keep one mesh, built from their parameters on
// demand, and (SimpleObject2) one parameter block as reference 0.
#pragma once

#include "host/iparamb2.h"
#include "host/mesh.h"
#include "host/object.h"

class SimpleObject : public GeomObject {
  public:
    Mesh mesh;
    Interval ivalid;  // the time the mesh holds for; empty until built

    // Builds `mesh` for time t.
    virtual void BuildMesh(TimeValue t) = 0;
    // Whether the object is shown (a degenerate one may say no) and rendered.
    virtual BOOL OKtoDisplay(TimeValue) { return TRUE; }
    virtual int IsRenderable() { return 1; }

    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    // The object's own mesh, built at t.
    Mesh* GetRenderMesh(TimeValue t, INode*, BOOL& needDelete) override {
        BuildMesh(t);
        needDelete = FALSE;
        return &mesh;
    }
    void GetLocalBoundBox(TimeValue t, INode*, ViewExp*, Box3& box) override {
        BuildMesh(t);
        box = mesh.getBoundingBox();
    }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
};

class SimpleObject2 : public SimpleObject {
  public:
    IParamBlock2* pblock2 = nullptr;

    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? pblock2 : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i == 0)
            pblock2 = dynamic_cast<IParamBlock2*>(target);
    }
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override { return i == 0 ? pblock2 : nullptr; }
    MSTR SubAnimName(int i) override { return i == 0 ? "Parameters" : ""; }
};
