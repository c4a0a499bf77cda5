// The rig's class descriptors, its parameter block and rollout, the scripting interface and
// the rollout's procedure and validator.
#include <plugin_entry.h>

#include <host/inode.h>
#include <host/interface.h>

#include "stereo_rig_create.h"
#include "stereo_rig_ui.h"

namespace LumoStereoRig {

namespace {

// Describes the rig's classes to the host and ties its parameters, rollout and script function to
// SlaveControl. The template supplies the descriptor calls and creates a T on request. Both ways
// to replace the cameras, the rollout's button and the script function, end in
// SlaveControl::replaceCameras. Nodes picked as new cameras pass CameraValidator first, while a
// script's nodes go straight to replaceCameras, which makes its own checks.
template <class T>
class RigClassDesc : public ClassDesc2 {
  public:
    RigClassDesc(const char* name, SClass_ID sc, Class_ID id, int isPublic)
        : name_(name), sc_(sc), id_(id), public_(isPublic) {}
    int IsPublic() override { return public_; }
    Animatable* Create(BOOL) override { return new T; }
    const char* ClassName() override { return name_; }
    const char* InternalName() override { return name_; }
    SClass_ID SuperClassID() override { return sc_; }
    Class_ID ClassID() override { return id_; }
    const char* Category() override { return "Lumo"; }
    HINSTANCE HInstance() override { return hInstance; }

  private:
    // The pointer is kept and the text is not copied, so the name must live as long as the
    // descriptor; string literals do.
    const char* name_;
    SClass_ID sc_;
    Class_ID id_;
    int public_;
};

// The master's descriptor also runs the create mode.
class RigMasterClassDesc : public RigClassDesc<RigMaster> {
  public:
    RigMasterClassDesc() : RigClassDesc("LumoStereoRig", kSystemClassID, kRigMasterClassID, 1) {}
    int BeginCreate(Interface* ip) override { return beginRigCreation(ip); }
    int EndCreate(Interface* ip) override { return endRigCreation(ip); }
};

RigMasterClassDesc masterDesc;
// Defined ahead of rigParams and rigInterface, which take its address: objects in one source file
// are constructed in the order of their definitions.
RigClassDesc<SlaveControl> slaveDesc("LumoStereoRigSlaveControl", CTRL_MATRIX3_CLASS_ID,
                                     kSlaveControlClassID, 1);
RigClassDesc<FloatConstraint> floatDesc("LumoStereoRigFloatConstraint", CTRL_FLOAT_CLASS_ID,
                                        kFloatConstraintClassID, 0);

CameraValidator cameraValidator;
// The host's tag that the "in use" buttons carry, with value 0.
constexpr int kInUseTag = static_cast<int>(0xC000000D);

// The block is built along with its owner and shows its own rollout. Only the two new cameras
// carry a validator. The delete and move flags have no control in the rollout, so they are set
// through the block itself.
ParamBlockDesc2 rigParams(
    0, "Lumo StereoRig Parameters", 0, &slaveDesc, P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
    Rollout{kRigDialog, 102, 0, 0, &rigDlgProc()},
    {Param(kLeftInUse, "left_camera_in_use", TYPE_INODE, 0, 0)
         .pickNodeButton(kLeftInUseButton)
         .uiTag(kInUseTag, 0),
     Param(kRightInUse, "right_camera_in_use", TYPE_INODE, 0, 0)
         .pickNodeButton(kRightInUseButton)
         .uiTag(kInUseTag, 0),
     Param(kNewLeft, "new_left_camera", TYPE_INODE, 0, 0)
         .pickNodeButton(kNewLeftButton)
         .pValidator(&cameraValidator),
     Param(kNewRight, "new_right_camera", TYPE_INODE, 0, 0)
         .pickNodeButton(kNewRightButton)
         .pValidator(&cameraValidator),
     // Scripts that create a rig keep their cameras unless they ask: their default is 0.
     Param(kDeleteCameras, "delete_cameras", TYPE_INT, P_RESET_DEFAULT, 0).def(1),
     Param(kMoveCameras, "move_cameras", TYPE_INT, P_RESET_DEFAULT, 0).def(1)});

// Function 0, "replaceCameras" (left_camera, right_camera: nodes), returns the centre node.
FPInterfaceDesc rigInterface(kRigInterfaceID, "interface_name", 0, &slaveDesc, FP_MIXIN, {},
                             {{0,
                               "replaceCameras",
                               TYPE_INODE,
                               0,
                               {{"left_camera", TYPE_INODE}, {"right_camera", TYPE_INODE}}}});

using win::ControlKind;
const win::StringResource strings[] = {
    {1, "Lumo 'Stereo Rig' example"},
    {102, "LumoSterorig parameters"},
};
// The ids here must match those bound to the parameters above, or a pick button loses its
// parameter. Group boxes use -1 because no code looks them up. The replace button has no
// parameter; RigDlgProc handles its click.
const win::ControlTemplate rigControls[] = {
    {-1, ControlKind::GroupBox, "left/right camera in use", false, false, {4, 2, 100, 30}},
    {kLeftInUseButton, ControlKind::CustomButton, "None", false, false, {8, 12, 44, 14}},
    {kRightInUseButton, ControlKind::CustomButton, "None", false, false, {56, 12, 44, 14}},
    {-1, ControlKind::GroupBox, "new left/right camera", false, false, {4, 34, 100, 30}},
    {kNewLeftButton, ControlKind::CustomButton, "None", false, false, {8, 44, 44, 14}},
    {kNewRightButton, ControlKind::CustomButton, "None", false, false, {56, 44, 44, 14}},
    {kReplaceButton, ControlKind::Button, "replace", false, false, {30, 66, 48, 12}},
};
// The last number of the resource table counts the dialogs by hand, so it has to grow with this
// array.
const win::DialogTemplate dialogs[] = {
    {kRigDialog, "", rigControls, int(std::size(rigControls)), 108, 80}};
const win::ResourceTable resources = {strings, int(std::size(strings)), dialogs, 1};

}  // namespace

ClassDesc2* GetRigMasterDesc() {
    return &masterDesc;
}
ClassDesc2* GetSlaveControlDesc() {
    return &slaveDesc;
}
ClassDesc2* GetFloatConstraintDesc() {
    return &floatDesc;
}
ParamBlockDesc2* GetRigParamsDesc() {
    return &rigParams;
}

FPInterfaceDesc* SlaveControl::GetDesc() {
    return &rigInterface;
}

// An argument that was not passed counts as null, which replaceCameras refuses. A refusal still
// answers FPS_OK and shows only as a null node: passing the same camera twice gives FPS_OK and no
// centre.
FPStatus SlaveControl::_dispatch_fn(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    if (fid != 0)
        return FPS_NO_SUCH_FUNCTION;
    INode* centre = nullptr;
    INode* left = p && p->Count() > 0 ? p->params[0].n : nullptr;
    INode* right = p && p->Count() > 1 ? p->params[1].n : nullptr;
    replaceCameras(left, right, &centre);
    result = FPValue::Node(centre);
    return FPS_OK;
}

// Built on first use, because rigParams asks for it while the file's static objects are still
// being constructed.
RigDlgProc& rigDlgProc() {
    static RigDlgProc proc;
    return proc;
}

void RigDlgProc::updateReplaceButton() {
    if (window && editing)
        EnableWindow(GetDlgItem(window, kReplaceButton),
                     editing->canReplaceWithNewCameras() ? TRUE : FALSE);
}

// The centre is asked for although nobody reads it here: with a null third argument replaceCameras
// would only check the pair and change nothing. The window is stored before the first button
// update, which does nothing without it.
INT_PTR RigDlgProc::DlgProc(TimeValue, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        window = hWnd;
        updateReplaceButton();
    } else if (msg == WM_COMMAND && LOWORD(wParam) == kReplaceButton && editing &&
               editing->pblock) {
        INode* centre = nullptr;
        editing->replaceCameras(editing->pblock->GetINode(kNewLeft),
                                editing->pblock->GetINode(kNewRight), &centre);
    }
    return FALSE;
}

// The centre has to be ruled out by name, since it carries a camera object too and would pass the
// type test. A null node, a node without an object and an owner other than SlaveControl are
// refused as well.
BOOL CameraValidator::Validate(PB2Value& v, ReferenceMaker* owner, ParamID, int) {
    auto* slave = dynamic_cast<SlaveControl*>(owner);
    auto* node = dynamic_cast<INode*>(v.r);
    if (!slave || !node || node == slave->centreNode() || !node->GetObjectRef())
        return FALSE;
    // The type is asked of the base object, so a camera with modifiers on it still counts as a
    // camera.
    Object* base = node->GetObjectRef()->FindBaseObject();
    return base && base->SuperClassID() == CAMERA_CLASS_ID ? TRUE : FALSE;
}

const win::ResourceTable& rigResources() {
    return resources;
}

}  // namespace LumoStereoRig

LUMO_RESOURCE_TABLE(LumoStereoRig::rigResources())
