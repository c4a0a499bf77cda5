// Controllers: the animatables that give a node its transform. A matrix controller composes
// the node's transform from position, rotation and scale controllers (the PRS controller);
// constraints make a position or an orientation from other nodes; a node without a
// controller of its own is driven by its keys, through the controller GetTMController makes.
#pragma once

#include "host/matrix3.h"
#include "host/ref.h"
#include "host/transform_keys.h"

class INode;

// How a value is read or set: CTRL_ABSOLUTE gives or takes the value itself; CTRL_RELATIVE
// applies it to what the caller passes (a matrix controller's parent transform, a float
// added to).
enum GetSetMethod { CTRL_RELATIVE = 0, CTRL_ABSOLUTE = 1 };

// What a transform controller is told to do by the move, rotate and scale tools.
enum SetXFormCommand { XFORM_MOVE = 0, XFORM_ROTATE = 1, XFORM_SCALE = 2, XFORM_SET = 3 };

struct SetXFormPacket {
    SetXFormCommand command = XFORM_SET;
    Matrix3 tmParent;          // the node's parent transform
    Matrix3 tmAxis;            // the axis system of the move, rotation or scale (world)
    Point3 p;                  // move: the world offset; scale: the factors
    host::Quat q;              // rotate: the rotation in the axis system
    BOOL localOrigin = FALSE;  // rotate and scale about the node's own origin, not tmAxis's
    SetXFormPacket() = default;
    SetXFormPacket(const Point3& offset, const Matrix3& parent, const Matrix3& axis)
        : command(XFORM_MOVE), tmParent(parent), tmAxis(axis), p(offset) {}
    SetXFormPacket(const host::Quat& rotation, BOOL local, const Matrix3& parent,
                   const Matrix3& axis)
        : command(XFORM_ROTATE), tmParent(parent), tmAxis(axis), q(rotation), localOrigin(local) {}
    // XFORM_SET: the node's new world transform.
    SetXFormPacket(const Matrix3& world, const Matrix3& parent)
        : command(XFORM_SET), tmParent(parent), tmAxis(world) {}
};

// The numeric interface id by which a controller of a system's node answers the system's
// master object.
constexpr ULONG I_MASTER = 0x1010;

// Out-of-range types (GetORT): what a controller does before its first and after its last key.
constexpr int ORT_BEFORE = 1;
constexpr int ORT_AFTER = 2;
constexpr int ORT_CONSTANT = 1;

constexpr Class_ID PRS_CONTROL_CLASS_ID(0x2005, 0);
constexpr Class_ID LOOKAT_CONTROL_CLASS_ID(0x2009, 0);
constexpr Class_ID POSITION_CONSTRAINT_CLASS_ID(0x2019, 0);
constexpr Class_ID ORIENTATION_CONSTRAINT_CLASS_ID(0x2020, 0);
constexpr Class_ID NODE_HOLDER_CLASS_ID(0x28de7aca, 0x78236a6f);
// Controllers that only hold a value: position, rotation, scale, float and point (a colour).
constexpr Class_ID VALUE_POSITION_CLASS_ID(0x2002, 0);
constexpr Class_ID VALUE_POINT3_CLASS_ID(0x2004, 0);
constexpr Class_ID VALUE_ROTATION_CLASS_ID(0x2012, 0);
constexpr Class_ID VALUE_SCALE_CLASS_ID(0x2010, 0);
constexpr Class_ID VALUE_FLOAT_CLASS_ID(0x2007, 0);
constexpr SClass_ID CTRL_SCALE_CLASS_ID = 0x900d;

// The constraints' target lists.
constexpr Interface_ID POS_CONSTRAINT_INTERFACE(0x32040779, 0x794a1278);
constexpr Interface_ID ORIENT_CONSTRAINT_INTERFACE(0x71e2231b, 0x72522ab2);

class Control : public ReferenceTarget {
  public:
    // The value at t, narrowing `valid`. Matrix controllers take the parent transform in
    // *(Matrix3*)val and leave the node's world transform there (CTRL_RELATIVE); position
    // controllers give a Point3 (absolute) or pre-translate a Matrix3 (relative), rotation
    // controllers a host::Quat or a pre-rotated Matrix3, scale controllers a Point3 or a
    // pre-scaled Matrix3, float controllers a float (relative: added to it).
    virtual void GetValue(TimeValue t, void* val, Interval& valid,
                          GetSetMethod method = CTRL_ABSOLUTE) = 0;
    // Matrix controllers take a SetXFormPacket*; the others their value type.
    virtual void SetValue(TimeValue t, void* val, int commit = 1,
                          GetSetMethod method = CTRL_ABSOLUTE) = 0;
    // Takes over what the other controller holds, keys included.
    virtual void Copy(Control*) {}
    // Animated controllers: their keys' times, in order; none for a value that holds for all
    // time.
    virtual int NumKeys() { return 0; }
    virtual TimeValue GetKeyTime(int) { return 0; }
    virtual void CommitValue(TimeValue) {}
    virtual void RestoreValue(TimeValue) {}

    // Look-at controllers: the node they aim at, and aiming them elsewhere (false when the
    // controller aims at nothing, or the new target would look back at its aimer).
    virtual INode* GetTarget() { return nullptr; }
    virtual BOOL SetTarget(INode*) { return FALSE; }
    virtual Control* GetPositionController() { return nullptr; }
    virtual Control* GetRotationController() { return nullptr; }
    virtual Control* GetScaleController() { return nullptr; }
    virtual Control* GetRollController() { return nullptr; }
    virtual BOOL SetPositionController(Control*) { return FALSE; }
    virtual BOOL SetRotationController(Control*) { return FALSE; }
    virtual BOOL SetRollController(Control*) { return FALSE; }

    virtual int GetORT(int type) { return type == ORT_BEFORE ? ortBefore_ : ortAfter_; }
    virtual void SetORT(int ort, int type) { (type == ORT_BEFORE ? ortBefore_ : ortAfter_) = ort; }
    virtual void EnableORTs(BOOL enable) { ortsEnabled_ = enable != FALSE; }
    bool ORTsEnabled() const { return ortsEnabled_; }
    // Whether the node's parent transform is applied; a controller that gives world
    // transforms (a system's centre) answers false.
    virtual BOOL InheritsParentTransform() { return TRUE; }

    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

  private:
    int ortBefore_ = ORT_CONSTANT;
    int ortAfter_ = ORT_CONSTANT;
    bool ortsEnabled_ = true;
};

// The target lists of the position and orientation constraints.
class IConstraintTargets : public BaseInterface {
  public:
    virtual BOOL AppendTarget(INode* target, float weight = 50.0f) = 0;
    virtual int GetNumTargets() = 0;
    virtual INode* GetNode(int i) = 0;
    virtual float GetTargetWeight(int i) = 0;
};

// The host reference target that keeps a node for a plug-in without referring to it, so that
// a node's own controller can keep it without closing a cycle. A deleted node reads as null.
class INodeHolder : public ReferenceTarget {
  public:
    virtual INode* GetNode(int index = 0) = 0;
    virtual void SetNode(INode* node, int index = 0) = 0;
};

// A new PRS controller holding value controllers for position, rotation and scale.
Control* CreatePRSControl();
// A new look-at controller: position, roll and scale controllers of its own, its rotation
// aimed at the target node. It aims nowhere (the rotation stays unturned) until SetTarget.
Control* CreateLookatControl();
// A new value controller of super class CTRL_FLOAT/POINT3/POSITION/ROTATION/SCALE_CLASS_ID.
Control* CreateValueControl(SClass_ID superClass);

namespace host {
// Registers the controller and node-holder classes with the class directory.
void registerControlClasses();
void registerLookAtControl();
// The world rotation of a transform, scale taken out (rows normalised).
Quat RotationOf(const Matrix3& tm);
// `world` after the move, rotation, scale or set of the packet.
Matrix3 ApplyXForm(const Matrix3& world, const SetXFormPacket& packet);
struct TMParts {
    Point3 position;
    Quat rotation;
    Point3 scale{1, 1, 1};
};
TMParts Decompose(const Matrix3& tm);
// `tm` turned to look at `target` (a world point), keeping its position and the length of each
// axis: local -Z points at the target, +X stays level and +Y as near the world's up (+Z) as it
// can, then the frame turns by `roll` radians about Z. A target at the position itself leaves
// the frame aimed straight down.
Matrix3 AimedAt(const Matrix3& tm, const Point3& target, float roll = 0);
}  // namespace host
