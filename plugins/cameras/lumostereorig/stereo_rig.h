// The stereo camera rig: a system of a left and a right camera and a centre node between
// them. The rig computes no transform of its own: the centre's controller wraps a host
// controller constrained to both cameras, and passes the tools' moves and rotations on to
// the cameras.
#pragma once

#include <host/classdesc.h>
#include <host/control.h>
#include <host/fpinterface.h>
#include <host/iparamb2.h>

class INode;

namespace LumoStereoRig {

constexpr Class_ID kRigMasterClassID(0x536f4c6e, 0x402008ec);
constexpr Class_ID kSlaveControlClassID(0x09005057, 0x369f0e90);
constexpr Class_ID kFloatConstraintClassID(0x70590099, 0x2aee7a61);
constexpr SClass_ID kSystemClassID = SYSTEM_CLASS_ID;
constexpr Interface_ID kRigInterfaceID(0x1238123, 0x81233218);
constexpr Class_ID kFreeCameraClassID(0x1001, 0);

enum RigParam : ParamID {
    kLeftInUse = 0,
    kRightInUse = 1,
    kDeleteCameras = 2,
    kNewLeft = 3,
    kNewRight = 4,
    kMoveCameras = 5,
};
// Controls of the rollout.
constexpr int kNewLeftButton = 1024, kNewRightButton = 1025, kRightInUseButton = 1026,
              kLeftInUseButton = 1027, kReplaceButton = 1028;
constexpr int kRigDialog = 101;
constexpr int kRigCursor = 103;

class SlaveControl;

// The system's master: the host finds it through the centre's controller and asks it which
// nodes go together.
class RigMaster : public ReferenceTarget {
  public:
    SClass_ID SuperClassID() override { return kSystemClassID; }
    Class_ID ClassID() override { return kRigMasterClassID; }
    void GetClassName(MSTR& name) override { name = "LumoStereoRig"; }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    ReferenceTarget* Clone(RemapDir& remap) override;
    void GetSystemNodes(INodeTab& nodes, SysNodeContext context) override;

    SlaveControl* slave = nullptr;  // not a reference: the slave refers to the master
};

// The centre node's transform controller.
class SlaveControl : public Control, public FPMixinInterface {
  public:
    SlaveControl();
    ~SlaveControl() override;

    SClass_ID SuperClassID() override { return CTRL_MATRIX3_CLASS_ID; }
    Class_ID ClassID() override { return kSlaveControlClassID; }
    void GetClassName(MSTR& name) override { name = "LumoStereoRigSlaveControl"; }
    using Control::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    void* GetInterface(ULONG id) override;
    FPInterfaceDesc* GetDesc() override;

    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override;
    MSTR SubAnimName(int i) override { return i == 0 ? "LumoStereoRig Params" : ""; }
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return pblock; }
    IParamBlock2* GetParamBlockByID(BlockID id) override;

    int NumRefs() override { return 4; }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                               RefMessage message) override;
    ReferenceTarget* Clone(RemapDir& remap) override;

    // The inner controller does the work.
    void Copy(Control* from) override;
    void CommitValue(TimeValue t) override;
    void RestoreValue(TimeValue t) override;
    INode* GetTarget() override;
    Control* GetPositionController() override;
    Control* GetRotationController() override;
    Control* GetRollController() override;
    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method) override;
    void SetValue(TimeValue t, void* val, int commit, GetSetMethod method) override;
    int GetORT(int type) override;
    void SetORT(int ort, int type) override;
    void EnableORTs(BOOL enable) override;
    BOOL InheritsParentTransform() override { return FALSE; }

    // Builds the rig around two other cameras; with centreOut null only says whether that
    // would succeed.
    bool replaceCameras(INode* left, INode* right, INode** centreOut);
    INode* centreNode();
    // Whether the new cameras of the block could replace the current ones now.
    bool canReplaceWithNewCameras();

    IParamBlock2* pblock = nullptr;
    RigMaster* master = nullptr;
    Control* inner = nullptr;
    INodeHolder* holder = nullptr;

  protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

// The mean of the two cameras' rolls, as the roll of a targeted rig's look-at.
class FloatConstraint : public Control {
  public:
    SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
    Class_ID ClassID() override { return kFloatConstraintClassID; }
    void GetClassName(MSTR& name) override { name = "LumoStereoRigFloatConstraint"; }
    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method) override;
    void SetValue(TimeValue, void*, int, GetSetMethod) override {}
    void Copy(Control*) override {}
    int NumRefs() override { return 2; }
    ReferenceTarget* GetReference(int i) override { return i == 0 || i == 1 ? rolls[i] : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i == 0 || i == 1)
            rolls[i] = dynamic_cast<Control*>(target);
    }
    ReferenceTarget* Clone(RemapDir& remap) override;

    Control* rolls[2] = {nullptr, nullptr};
};

ClassDesc2* GetRigMasterDesc();
ClassDesc2* GetSlaveControlDesc();
ClassDesc2* GetFloatConstraintDesc();
ParamBlockDesc2* GetRigParamsDesc();

}  // namespace LumoStereoRig
