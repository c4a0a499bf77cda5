/*
 * Keeps a centre camera node between a left and a right camera by means of constraints.
 * SlaveControl is the centre's transform controller: it passes evaluation on to an inner
 * controller, and can pass moves and turns of the centre on to both cameras. replaceCameras checks
 * a new pair, rebuilds the inner controller around it and installs this controller on the centre.
 * RigMaster reports the nodes that belong to the rig through a plain back pointer to its
 * SlaveControl, which SetReference sets and the destructor clears. FloatConstraint averages two
 * roll controllers.
 */
#include "stereo_rig.h"

#include <optional>

#include <host/hold.h>
#include <host/inode.h>
#include <host/interface.h>

#include "stereo_rig_ui.h"

namespace LumoStereoRig {

namespace {

// Returns null for a null node or one without an object, so callers need a single check.
Object* baseObject(INode* node) {
    Object* object = node ? node->GetObjectRef() : nullptr;
    return object ? object->FindBaseObject() : nullptr;
}

// The constraint of super class `sc` and class `id` on both cameras, weight 50 each.
Control* constraintOn(SClass_ID sc, Class_ID id, Interface_ID list, INode* a, INode* b) {
    // The cast gives null both when nothing was created and when the result is no Control; callers
    // receive that null.
    auto* c = dynamic_cast<Control*>(CreateInstance(sc, id));
    if (!c)
        return nullptr;
    // Equal weights let neither camera pull harder than the other.
    if (auto* targets = static_cast<IConstraintTargets*>(c->GetInterface(list))) {
        targets->AppendTarget(a, 50);
        targets->AppendTarget(b, 50);
    }
    return c;
}

}  // namespace

Control* positionConstraintOn(INode* a, INode* b) {
    return constraintOn(CTRL_POSITION_CLASS_ID, POSITION_CONSTRAINT_CLASS_ID,
                        POS_CONSTRAINT_INTERFACE, a, b);
}

Control* orientationConstraintOn(INode* a, INode* b) {
    return constraintOn(CTRL_ROTATION_CLASS_ID, ORIENTATION_CONSTRAINT_CLASS_ID,
                        ORIENT_CONSTRAINT_INTERFACE, a, b);
}

// The back pointer is not copied here. It is set when a SlaveControl takes the copy as its
// reference 1.
ReferenceTarget* RigMaster::Clone(RemapDir& remap) {
    auto* copy = new RigMaster;
    BaseClone(this, copy, remap);
    return copy;
}

void RigMaster::GetSystemNodes(INodeTab& nodes, SysNodeContext context) {
    if (context != kSNCClone && context != kSNCDelete && context != kSNCFileMerge &&
        context != kSNCFileSave)
        return;
    // The centre belongs to the rig in each of the four contexts above; any other context leaves
    // the table untouched.
    INode* centre = slave ? slave->centreNode() : nullptr;
    if (centre)
        nodes.AppendUnique(centre);
    // The cameras count as part of the rig only while kDeleteCameras is set. Otherwise deleting
    // the rig leaves them in the scene.
    if (!slave || !slave->pblock || !slave->pblock->GetInt(kDeleteCameras))
        return;
    for (ParamID id : {kLeftInUse, kRightInUse})
        if (INode* camera = slave->pblock->GetINode(id))
            nodes.AppendUnique(camera);
}

SlaveControl::SlaveControl() {
    GetSlaveControlDesc()->MakeAutoParamBlocks(this);
    ReplaceReference(3, dynamic_cast<ReferenceTarget*>(
                            CreateInstance(REF_TARGET_CLASS_ID, NODE_HOLDER_CLASS_ID)));
}

// The master may have been taken over by another SlaveControl, so the back pointer is cleared only
// if it still points here.
SlaveControl::~SlaveControl() {
    if (master && master->slave == this)
        master->slave = nullptr;
}

BaseInterface* SlaveControl::GetInterface(Interface_ID id) {
    if (id == kRigInterfaceID)
        return static_cast<FPMixinInterface*>(this);
    return ReferenceTarget::GetInterface(id);
}

// A void pointer loses its type, so the cast to ReferenceTarget comes first and the receiver must
// cast back to that same type.
void* SlaveControl::GetInterface(ULONG id) {
    return id == I_MASTER ? static_cast<ReferenceTarget*>(master) : Control::GetInterface(id);
}

Animatable* SlaveControl::SubAnim(int i) {
    return i == 0 ? pblock : nullptr;
}

IParamBlock2* SlaveControl::GetParamBlockByID(BlockID id) {
    return pblock && pblock->ID() == id ? pblock : nullptr;
}

void SlaveControl::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    // Set before the description opens its interface, so that the dialog code can already find the
    // object being edited. EndEditParams clears it after closing for the same reason.
    rigDlgProc().editing = this;
    GetSlaveControlDesc()->BeginEditParams(ip, this, flags, prev);
}

void SlaveControl::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    GetSlaveControlDesc()->EndEditParams(ip, this, flags, next);
    rigDlgProc().editing = nullptr;
    rigDlgProc().window = nullptr;
}

// These numbers are a contract with SetReference, Clone, the constructor's slot 3 and
// replaceCameras' slot 2; change them together.
ReferenceTarget* SlaveControl::GetReference(int i) {
    switch (i) {
        case 0:
            return pblock;
        case 1:
            return master;
        case 2:
            return inner;
        case 3:
            return holder;
        default:
            return nullptr;
    }
}

// A null target, or one of the wrong type, leaves the member null, which the other methods check
// for.
void SlaveControl::SetReference(int i, ReferenceTarget* target) {
    switch (i) {
        case 0:
            pblock = dynamic_cast<IParamBlock2*>(target);
            break;
        case 1:
            master = dynamic_cast<RigMaster*>(target);
            if (master)
                master->slave = this;
            break;
        case 2:
            inner = dynamic_cast<Control*>(target);
            break;
        case 3:
            holder = dynamic_cast<INodeHolder*>(target);
            break;
        default:
            break;
    }
}

RefResult SlaveControl::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                         RefMessage message) {
    if (message == REFMSG_CHANGE && target == pblock && pblock) {
        // Only a new left or right camera can change whether a replacement is possible, so other
        // parameters do not touch the button.
        ParamID changed = pblock->LastNotifyParamID();
        RigDlgProc& proc = rigDlgProc();
        if ((changed == kNewLeft || changed == kNewRight) && proc.window && proc.editing)
            proc.updateReplaceButton();
    }
    return REF_SUCCEED;
}

// Replaces the parameter block and node holder that the constructor made. Setting reference 1 also
// points the cloned master at this copy. One remap serves all four references, so the clones stay
// linked to each other.
ReferenceTarget* SlaveControl::Clone(RemapDir& remap) {
    auto* copy = new SlaveControl;
    copy->ReplaceReference(0, remap.CloneRef(pblock));
    copy->ReplaceReference(1, remap.CloneRef(master));
    copy->ReplaceReference(2, remap.CloneRef(inner));
    copy->ReplaceReference(3, remap.CloneRef(holder));
    BaseClone(this, copy, remap);
    return copy;
}

void SlaveControl::Copy(Control* from) {
    if (inner)
        inner->Copy(from);
}
void SlaveControl::CommitValue(TimeValue t) {
    if (inner)
        inner->CommitValue(t);
}
void SlaveControl::RestoreValue(TimeValue t) {
    if (inner)
        inner->RestoreValue(t);
}
INode* SlaveControl::GetTarget() {
    return inner ? inner->GetTarget() : nullptr;
}
Control* SlaveControl::GetPositionController() {
    return inner ? inner->GetPositionController() : nullptr;
}
Control* SlaveControl::GetRotationController() {
    return inner ? inner->GetRotationController() : nullptr;
}
Control* SlaveControl::GetRollController() {
    return inner ? inner->GetRollController() : nullptr;
}
// Until replaceCameras has supplied an inner controller, val and valid are left as they came in.
void SlaveControl::GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method) {
    if (inner)
        inner->GetValue(t, val, valid, method);
}
int SlaveControl::GetORT(int type) {
    return inner ? inner->GetORT(type) : Control::GetORT(type);
}
void SlaveControl::SetORT(int ort, int type) {
    if (inner)
        inner->SetORT(ort, type);
}
void SlaveControl::EnableORTs(BOOL enable) {
    if (inner)
        inner->EnableORTs(enable);
}

// Passes the change to both cameras first, when that is switched on, and then to the inner
// controller in any case.
void SlaveControl::SetValue(TimeValue t, void* val, int commit, GetSetMethod method) {
    INode* left = pblock ? pblock->GetINode(kLeftInUse) : nullptr;
    INode* right = pblock ? pblock->GetINode(kRightInUse) : nullptr;
    Interface* ip = GetCOREInterface();
    // A selected camera moves by the tool itself; passing the packet on would move it twice.
    if (left && right && pblock->GetInt(kMoveCameras) && !ip->IsSelected(left) &&
        !ip->IsSelected(right)) {
        // This branch relies on val being a transform packet. Commands other than move and rotate
        // do not reach the cameras.
        auto* packet = static_cast<SetXFormPacket*>(val);
        if (packet->command == XFORM_MOVE) {
            left->GetTMController()->SetValue(t, packet, commit, method);
            right->GetTMController()->SetValue(t, packet, commit, method);
        } else if (packet->command == XFORM_ROTATE) {
            // Both cameras turn about the rig's centre, not each about its own origin.
            SetXFormPacket about = *packet;
            about.localOrigin = FALSE;
            // The change is made on a copy, so the inner controller still receives the caller's
            // packet as it was.
            left->GetTMController()->SetValue(t, &about, commit, method);
            right->GetTMController()->SetValue(t, &about, commit, method);
        }
    }
    if (inner)
        inner->SetValue(t, val, commit, method);
}

INode* SlaveControl::centreNode() {
    return holder ? holder->GetNode(0) : nullptr;
}

// The null last argument makes replaceCameras stop after its checks, so nothing in the scene
// changes.
bool SlaveControl::canReplaceWithNewCameras() {
    return pblock &&
           replaceCameras(pblock->GetINode(kNewLeft), pblock->GetINode(kNewRight), nullptr);
}

// Returns false before touching anything if the pair is unsuitable. With a null centreOut it only
// tests; otherwise it does the replacement and returns the centre node there.
bool SlaveControl::replaceCameras(INode* left, INode* right, INode** centreOut) {
    INode* centre = centreNode();
    if (!left || !right || left == right || left == centre || right == centre)
        return false;
    Object* leftObject = baseObject(left);
    Object* rightObject = baseObject(right);
    // The centre is given the left camera's object to stand for both, so the two must be of the
    // same class.
    if (!leftObject || !rightObject || leftObject->ClassID() != rightObject->ClassID() ||
        leftObject->SuperClassID() != rightObject->SuperClassID())
        return false;
    INode* leftTarget = cameraTarget(left);
    INode* rightTarget = cameraTarget(right);
    // Either both cameras have targets or neither has, and the two targets must be different
    // nodes.
    if ((leftTarget != nullptr) != (rightTarget != nullptr) ||
        (leftTarget && leftTarget == rightTarget))
        return false;
    if (!centreOut)
        return true;

    // Joins an undo step the caller already has open. Only a step begun here is accepted below.
    const bool opened = !theHold.Holding();
    if (opened)
        theHold.Begin();
    // Binding a targeted centre gives its node a look-at controller for a while, in place of
    // this one: this controller lives on until it takes the node back.
    KeepAlive keepSelf(this);
    Interface* ip = GetCOREInterface();
    Object* previous = nullptr;
    // The previous object is told of the change at the end; deleting the old cameras may
    // have dropped its last user by then.
    std::optional<KeepAlive> keepPrevious;
    if (centre) {
        previous = centre->GetObjectRef();
        keepPrevious.emplace(previous);
        centre->SetObjectRef(leftObject);
    } else {
        centre = ip->CreateObjectNode(leftObject);
        holder->SetNode(centre);
    }
    Control* newInner = nullptr;
    Control* targetPRS = nullptr;
    if (leftTarget) {
        newInner = bindTargetedCentre(centre, left, right, leftTarget, rightTarget, &targetPRS);
    } else {
        // The centre may still have a target from an earlier, targeted pair; free cameras have no
        // use for it.
        if (INode* oldTarget = cameraTarget(centre))
            ip->DeleteNode(oldTarget, FALSE, TRUE);
        newInner = CreatePRSControl();
        newInner->SetRotationController(orientationConstraintOn(left, right));
    }
    if (newInner)
        newInner->SetPositionController(positionConstraintOn(left, right));
    if (pblock->GetInt(kDeleteCameras)) {
        // Runs before the new pair is stored, while the in-use parameters still name the old one.
        // Replacing A and B by B and C deletes only A, because B is used again.
        for (ParamID id : {kLeftInUse, kRightInUse}) {
            INode* old = pblock->GetINode(id);
            if (old && old != left && old != right)
                ip->DeleteNode(old, FALSE, TRUE);
        }
        // Cleared so that the new pair is not deleted with the rig or at the next replacement.
        pblock->SetValue(kDeleteCameras, 0, 0);
    }
    pblock->SetValue(kMoveCameras, 0, 0);
    // The cast chooses the node form of SetValue. With these two empty, canReplaceWithNewCameras
    // returns false until a new pair is picked.
    pblock->SetValue(kNewLeft, 0, static_cast<INode*>(nullptr));
    pblock->SetValue(kNewRight, 0, static_cast<INode*>(nullptr));
    pblock->SetValue(kLeftInUse, 0, left);
    pblock->SetValue(kRightInUse, 0, right);
    // The inner controller goes in before the node takes this controller, so the node's first
    // evaluation already finds it.
    ReplaceReference(2, newInner);
    centre->SetTMController(this);
    if (opened)
        theHold.Accept("Replace Cams");
    // Dependents are told last, when the nodes, parameters and controllers all agree. targetPRS
    // stays null for free cameras.
    if (targetPRS)
        targetPRS->NotifyDependents(FOREVER, 0x800037FF, REFMSG_CHANGE);
    // The keeper's target is checked first because the object may have gone in spite of it;
    // previous would then dangle.
    if (previous && keepPrevious->target)
        previous->NotifyDependents(FOREVER, 0x800037FF, REFMSG_CHANGE);
    keepPrevious.reset();
    *centreOut = centre;
    return true;
}

void FloatConstraint::GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method) {
    float v[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        if (rolls[i]) {
            // Each roll narrows an interval of its own, starting from FOREVER, which is then
            // intersected with the caller's.
            Interval local = FOREVER;
            rolls[i]->GetValue(t, &v[i], local, CTRL_ABSOLUTE);
            // The mean holds only while both rolls do.
            valid &= local;
        }
    float mean = (v[0] + v[1]) * 0.5f;
    float& out = *static_cast<float*>(val);
    // A relative request adds the mean to what val already holds, so val must be initialised in
    // that case.
    out = method == CTRL_ABSOLUTE ? mean : out + mean;
}

ReferenceTarget* FloatConstraint::Clone(RemapDir& remap) {
    auto* copy = new FloatConstraint;
    copy->ReplaceReference(0, remap.CloneRef(rolls[0]));
    copy->ReplaceReference(1, remap.CloneRef(rolls[1]));
    BaseClone(this, copy, remap);
    return copy;
}

}  // namespace LumoStereoRig
