// The host's camera: it looks down its node's local -Z axis with +Y up.
#pragma once

#include "host/block_owner.h"
#include "host/builtin_classes.h"
#include "host/object.h"

constexpr Class_ID targetCameraClassID(0x1001, 0);

enum CameraParam : ParamID { camera_fov };

class CameraObject : public Object {
  public:
    SClass_ID SuperClassID() override { return CAMERA_CLASS_ID; }
};

class GenCamera : public CameraObject {
  public:
    // The horizontal field of view, in radians.
    virtual float GetFOV(TimeValue t, Interval* valid = nullptr) = 0;
    virtual void SetFOV(TimeValue t, float radians) = 0;
};

// "TargetCamera": its `fov` parameter is in degrees; the scene aims its node at the target.
class TargetCamera : public host::BlockOwner<GenCamera> {
  public:
    TargetCamera();

    float GetFOV(TimeValue t, Interval* valid = nullptr) override;
    void SetFOV(TimeValue t, float radians) override;

    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    void InitNodeName(MSTR& name) override { name = "Camera"; }
    void GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) override {
        box = Box3(Point3(-1, -1, -1), Point3(1, 1, 1));
    }
    ReferenceTarget* Clone(RemapDir& remap) override {
        return cloneBlockInto(new TargetCamera, remap);
    }
};

ClassDesc2* GetTargetCameraDesc();
