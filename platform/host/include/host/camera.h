// The host's camera: it looks down its node's local -Z axis with +Y up.
#pragma once

#include "host/block_owner.h"
#include "host/builtin_classes.h"
#include "host/object.h"

constexpr Class_ID targetCameraClassID(0x1001, 0);

enum CameraParam : ParamID { camera_fov };

class INode;
class Control;

// What a camera shows at a time, as the viewports and the scanline renderer read it.
struct CameraState {
    BOOL isOrtho = FALSE;
    float fov = 0;  // horizontal, radians
    float tdist = 0;
    BOOL horzLine = FALSE;
    int manualClip = 0;
    float hither = 0, yon = 0;
    float nearRange = 0, farRange = 0;
};

// The camera queries; a camera without clipping, ranges or a target answers the defaults.
class CameraObject : public Object {
  public:
    SClass_ID SuperClassID() override { return CAMERA_CLASS_ID; }

    virtual RefResult EvalCameraState(TimeValue, Interval&, CameraState*) { return REF_FAIL; }
    virtual void SetOrtho(BOOL) {}
    virtual BOOL IsOrtho() { return FALSE; }
    virtual void SetTDist(TimeValue, float) {}
    virtual float GetTDist(TimeValue, Interval* = nullptr) { return 0; }
    virtual int GetManualClip() { return 0; }
    virtual void SetManualClip(int) {}
    // which: 1 the near plane (hither), else the far one (yon).
    virtual float GetClipDist(TimeValue, int, Interval* = nullptr) { return 0; }
    virtual void SetClipDist(TimeValue, int, float) {}
    // which: 0 the near range, else the far one.
    virtual void SetEnvRange(TimeValue, int, float) {}
    virtual float GetEnvRange(TimeValue, int, Interval* = nullptr) { return 0; }
    virtual void SetEnvDisplay(BOOL, int = TRUE) {}
    virtual BOOL GetEnvDisplay() { return FALSE; }
    virtual void RenderApertureChanged(TimeValue) {}
    // The host calls this as it evaluates the camera's node, which may have a target.
    virtual void UpdateTargDistance(TimeValue, INode*) {}
};

class GenCamera : public CameraObject {
  public:
    // The horizontal field of view, in radians.
    virtual float GetFOV(TimeValue t, Interval* valid = nullptr) = 0;
    virtual void SetFOV(TimeValue t, float radians) = 0;

    virtual GenCamera* NewCamera(int) { return nullptr; }
    virtual void SetConeState(int) {}
    virtual int GetConeState() { return 0; }
    virtual void SetHorzLineState(int) {}
    virtual int GetHorzLineState() { return 0; }
    virtual void Enable(int) {}
    virtual BOOL SetFOVControl(Control*) { return FALSE; }
    virtual Control* GetFOVControl() { return nullptr; }
    virtual void SetFOVType(int) {}
    virtual int GetFOVType() { return 0; }
    // 1: a targeted camera, 0: a free one.
    virtual int Type() { return 0; }
    virtual void SetType(int) {}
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
