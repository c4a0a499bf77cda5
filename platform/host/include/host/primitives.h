// The host's basic geometric primitives: parametric objects that build their mesh on demand
// and convert to a TriObject for rendering.
#pragma once

#include "host/block_owner.h"
#include "host/builtin_classes.h"
#include "host/polyobj.h"
#include "host/triobject.h"

constexpr Class_ID boxClassID(0x0010, 0);
constexpr Class_ID sphereClassID(0x0011, 0);
constexpr Class_ID planeClassID(0x0081, 0x0017);

enum SphereParam : ParamID { sphere_radius, sphere_segs };
enum BoxParam : ParamID { box_length, box_width, box_height };
enum PlaneParam : ParamID { plane_length, plane_width, plane_lengthsegs, plane_widthsegs };

class PrimitiveObject : public host::BlockOwner<GeomObject> {
  public:
    using BlockOwner::BlockOwner;

    // The primitive's mesh at t, built from its parameters.
    virtual void BuildMesh(TimeValue t, Mesh& mesh) = 0;

    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    Interval ObjectValidity(TimeValue t) override;
    void InitNodeName(MSTR& name) override { GetClassName(name); }
    int CanConvertToType(Class_ID id) override {
        return id == triObjectClassID || id == polyObjectClassID ? 1 : 0;
    }
    // A new TriObject (the caller deletes it) holding the mesh at t, or a new PolyObject
    // with one quad per triangle pair of that mesh, in the mesh's order.
    Object* ConvertToType(TimeValue t, Class_ID id) override;
    Mesh* GetRenderMesh(TimeValue t, INode* node, BOOL& needDelete) override;
    void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vp, Box3& box) override;
};

class SphereObject : public PrimitiveObject {
  public:
    SphereObject();
    void BuildMesh(TimeValue t, Mesh& mesh) override;
    ReferenceTarget* Clone(RemapDir& remap) override {
        return cloneBlockInto(new SphereObject, remap);
    }
};

class BoxObject : public PrimitiveObject {
  public:
    BoxObject();
    void BuildMesh(TimeValue t, Mesh& mesh) override;
    ReferenceTarget* Clone(RemapDir& remap) override {
        return cloneBlockInto(new BoxObject, remap);
    }
};

class PlaneObject : public PrimitiveObject {
  public:
    PlaneObject();
    void BuildMesh(TimeValue t, Mesh& mesh) override;
    ReferenceTarget* Clone(RemapDir& remap) override {
        return cloneBlockInto(new PlaneObject, remap);
    }
};

ClassDesc2* GetSphereDesc();
ClassDesc2* GetBoxDesc();
ClassDesc2* GetPlaneDesc();
