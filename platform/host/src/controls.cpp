/*
 * Implements the default transform controller, the constraints that can sit in its slots, and the
 * node holder. PRSControl evaluates by passing one matrix through its position, rotation and scale
 * parts. Setting goes the other way: ApplyXForm changes the world matrix, the parent is divided
 * out, and Decompose splits the rest among the parts. Constraints take their value from the world
 * transforms of target nodes and ignore what is set. Matrices act on row vectors, so in a product
 * the left factor applies first.
 */
#include "host/control.h"

#include <cmath>
#include <vector>

#include "control_copy.h"
#include "host/builtin_classes.h"
#include "host/inode.h"
#include "host/ioapi.h"

namespace host {

// Normalising the rows removes scale, and a mirrored set is made right-handed by flipping x,
// because QuatFromRotation needs that. A scale of (-2, 1, 1) thus gives the identity rotation.
Quat RotationOf(const Matrix3& tm) {
    Point3 r0 = tm.GetRow(0).Normalize(), r1 = tm.GetRow(1).Normalize(),
           r2 = tm.GetRow(2).Normalize();
    if (DotProd(r0 ^ r1, r2) < 0)
        r0 = -r0;
    return QuatFromRotation(Matrix3(r0, r1, r2, {}));
}

Matrix3 ApplyXForm(const Matrix3& world, const SetXFormPacket& packet) {
    switch (packet.command) {
        case XFORM_MOVE:
            // The translation stands on the right, so the move is along the world's axes and not
            // the node's.
            return world * Matrix3::Translation(packet.p);
        case XFORM_ROTATE: {
            // The rotation is given in the axis system: about its origin, or about the node's
            // own position when localOrigin asks for it.
            Matrix3 axis = packet.tmAxis;
            if (packet.localOrigin)
                axis.SetTrans(world.GetTrans());
            // Read from left to right: the node is taken into the axis system, rotated there and
            // taken back. Without the inverse and the return, it would turn about the world
            // origin.
            return world * Inverse(axis) * RotationFromQuat(packet.q) * axis;
        }
        case XFORM_SCALE: {
            Matrix3 axis = packet.tmAxis;
            if (packet.localOrigin)
                axis.SetTrans(world.GetTrans());
            return world * Inverse(axis) * Matrix3::Scale(packet.p) * axis;
        }
        case XFORM_SET:
            // Here tmAxis is not an axis system but the complete new world transform.
            return packet.tmAxis;
    }
    return world;
}

// The handedness test must match the one in RotationOf. That function flips the x row of a
// mirrored matrix, and the flip is kept here as a negative x scale, so scale and rotation still
// multiply back to the mirrored matrix.
TMParts Decompose(const Matrix3& m) {
    TMParts p;
    p.position = m.GetTrans();
    Point3 rows[3] = {m.GetRow(0), m.GetRow(1), m.GetRow(2)};
    for (int i = 0; i < 3; ++i)
        p.scale[i] = rows[i].Length();
    p.rotation = RotationOf(m);
    if (DotProd(rows[0] ^ rows[1], rows[2]) < 0)
        p.scale.x = -p.scale.x;
    return p;
}

}  // namespace host

namespace {

// Position, rotation and scale: the host's default transform controller.
class PRSControl : public Control {
  public:
    PRSControl() {
        ReplaceReference(0, CreateValueControl(CTRL_POSITION_CLASS_ID));
        ReplaceReference(1, CreateValueControl(CTRL_ROTATION_CLASS_ID));
        ReplaceReference(2, CreateValueControl(CTRL_SCALE_CLASS_ID));
    }
    // Makes a controller with empty slots. Clone uses it so that no default parts are created just
    // to be replaced.
    explicit PRSControl(std::nullptr_t) {}
    SClass_ID SuperClassID() override { return CTRL_MATRIX3_CLASS_ID; }
    Class_ID ClassID() override { return PRS_CONTROL_CLASS_ID; }
    void GetClassName(MSTR& name) override { name = "Position/Rotation/Scale"; }

    // The method is ignored: val must come in holding the parent's matrix, or the identity, since
    // the parts multiply onto it. The order of the slots matters, as position, rotation and scale
    // in turn build S * R * T * parent. Each part can also narrow valid.
    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod) override {
        // Pre-multiplied in turn, so a point is scaled, then rotated, then placed.
        for (Control* c : parts_)
            if (c)
                c->GetValue(t, val, valid, CTRL_RELATIVE);
    }
    void SetValue(TimeValue t, void* val, int commit, GetSetMethod) override {
        auto& packet = *static_cast<SetXFormPacket*>(val);
        Interval valid = FOREVER;
        Matrix3 world = packet.tmParent;
        GetValue(t, &world, valid, CTRL_RELATIVE);
        // The edit is made in world space, then the parent is divided out, because the parts store
        // local values. With a parent at x = 10 and the node at 5 within it, a move by 2 gives
        // world 17 and so local 7.
        Matrix3 local = host::ApplyXForm(world, packet) * Inverse(packet.tmParent);
        // Position is written for a rotation too, because turning about a distant axis moves the
        // node: (10, 0, 0) turned 90 degrees about the world's z axis lands on the y axis.
        host::TMParts parts = host::Decompose(local);
        // Constraints in a slot take no value: only the parts the user drives change.
        if (parts_[0] && packet.command != XFORM_SCALE)
            parts_[0]->SetValue(t, &parts.position, commit, CTRL_ABSOLUTE);
        // A move or scale leaves the rotation controller alone, so it gains no keys from them.
        // XFORM_SET writes all three parts.
        if (parts_[1] && packet.command != XFORM_MOVE && packet.command != XFORM_SCALE)
            parts_[1]->SetValue(t, &parts.rotation, commit, CTRL_ABSOLUTE);
        if (parts_[2] && (packet.command == XFORM_SCALE || packet.command == XFORM_SET))
            parts_[2]->SetValue(t, &parts.scale, commit, CTRL_ABSOLUTE);
    }
    // Takes over another transform controller's position, rotation and scale, with their keys.
    void Copy(Control* from) override {
        // Copying from itself would replace the parts with their own clones, so it does nothing.
        if (!from || from == this)
            return;
        RemapDir remap;
        Control* theirs[3] = {from->GetPositionController(), from->GetRotationController(),
                              from->GetScaleController()};
        const host::TMPart which[3] = {host::TMPart::Position, host::TMPart::Rotation,
                                       host::TMPart::Scale};
        for (int i = 0; i < 3; ++i) {
            // A part that the other controller lacks is sampled from its whole transform into the
            // controller already in this slot. If this slot is empty as well, it stays empty.
            if (theirs[i])
                ReplaceReference(i, remap.CloneRef(theirs[i]));
            else if (parts_[i])
                host::SampleInto(parts_[i], from, which[i]);
        }
    }
    Control* GetPositionController() override { return parts_[0]; }
    Control* GetRotationController() override { return parts_[1]; }
    Control* GetScaleController() override { return parts_[2]; }
    BOOL SetPositionController(Control* c) override {
        return ReplaceReference(0, c) == REF_SUCCEED;
    }
    BOOL SetRotationController(Control* c) override {
        return ReplaceReference(1, c) == REF_SUCCEED;
    }

    int NumRefs() override { return 3; }
    ReferenceTarget* GetReference(int i) override { return i >= 0 && i < 3 ? parts_[i] : nullptr; }
    // A null target, or one that is no controller, empties the slot. This is why the other methods
    // test the parts before use.
    void SetReference(int i, ReferenceTarget* target) override {
        if (i >= 0 && i < 3)
            parts_[i] = dynamic_cast<Control*>(target);
    }
    ReferenceTarget* Clone(RemapDir& remap) override {
        auto* copy = new PRSControl(nullptr);
        for (int i = 0; i < 3; ++i)
            copy->ReplaceReference(i, remap.CloneRef(parts_[i]));
        BaseClone(this, copy, remap);
        return copy;
    }

  private:
    Control* parts_[3] = {nullptr, nullptr, nullptr};
};

// What the constraints share: weighted target nodes, referred to so that a deleted target
// drops out of the list.
class TargetList : public IConstraintTargets {
  public:
    explicit TargetList(Interface_ID id, ReferenceMaker* owner) : id_(id), owner_(owner) {}
    Interface_ID GetID() override { return id_; }
    // The slot is added before the reference is made, because the owner's SetReference accepts
    // just indexes that already exist. If the reference is refused, both vectors are cut back so
    // that they stay equally long.
    BOOL AppendTarget(INode* target, float weight) override {
        if (!target)
            return FALSE;
        nodes.push_back(nullptr);
        weights.push_back(weight);
        if (owner_->ReplaceReference(int(nodes.size()) - 1, target) != REF_SUCCEED) {
            nodes.pop_back();
            weights.pop_back();
            return FALSE;
        }
        return TRUE;
    }
    int GetNumTargets() override { return int(nodes.size()); }
    INode* GetNode(int i) override {
        return i >= 0 && i < GetNumTargets() ? nodes[std::size_t(i)] : nullptr;
    }
    float GetTargetWeight(int i) override {
        return i >= 0 && i < GetNumTargets() ? weights[std::size_t(i)] : 0.0f;
    }

    // The two vectors run in parallel, and index i in both is the owner's reference i. A target
    // that goes away leaves a null in its slot, so the later indexes and weights keep their
    // places; GetNumTargets still counts that slot and weightedTargets skips it.
    std::vector<INode*> nodes;
    std::vector<float> weights;

  private:
    Interface_ID id_;
    // The owner is the constraint that holds this list as a member, so the pointer stays valid for
    // the list's whole life.
    ReferenceMaker* owner_;
};

class Constraint : public Control {
  public:
    Constraint(SClass_ID superClass, Class_ID id, Interface_ID listId)
        : superClass_(superClass), id_(id), targets_(listId, this) {}
    SClass_ID SuperClassID() override { return superClass_; }
    Class_ID ClassID() override { return id_; }
    using Control::GetInterface;
    // The list is returned by address and is part of the constraint, so callers must not keep it
    // longer than the constraint.
    BaseInterface* GetInterface(Interface_ID id) override {
        return id == targets_.GetID() ? &targets_ : Control::GetInterface(id);
    }
    // A constraint's value comes from its targets; the tools can't set it.
    void SetValue(TimeValue, void*, int, GetSetMethod) override {}

    // The number of references grows with the targets, and lost targets still count.
    int NumRefs() override { return int(targets_.nodes.size()); }
    ReferenceTarget* GetReference(int i) override { return targets_.GetNode(i); }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i >= 0 && i < NumRefs())
            targets_.nodes[std::size_t(i)] = dynamic_cast<INode*>(target);
    }
    // Targets are looked up in the remap and never cloned. A target copied in the same operation
    // is replaced by its copy, and one outside it stays shared. Empty slots are refused by
    // AppendTarget, so the copy's list can be shorter.
    ReferenceTarget* Clone(RemapDir& remap) override {
        auto* copy = make();
        for (int i = 0; i < NumRefs(); ++i) {
            INode* node = targets_.nodes[std::size_t(i)];
            auto* mapped = dynamic_cast<INode*>(remap.FindMapping(node));
            copy->targets_.AppendTarget(mapped ? mapped : node, targets_.weights[std::size_t(i)]);
        }
        BaseClone(this, copy, remap);
        return copy;
    }

  protected:
    virtual Constraint* make() = 0;
    // The targets' world transforms with their weights normalised; empty when no target
    // is left or the weights sum to zero.
    std::vector<std::pair<Matrix3, float>> weightedTargets(TimeValue t, Interval& valid) {
        // Lost targets are left out of the total as well: with weights 1, 1 and 2 and the third
        // node gone, the others get 0.5 each. The validity is narrowed by each target read, even
        // when the result is then empty.
        std::vector<std::pair<Matrix3, float>> out;
        float total = 0;
        for (std::size_t i = 0; i < targets_.nodes.size(); ++i)
            if (INode* n = targets_.nodes[i]) {
                out.emplace_back(n->GetNodeTM(t, &valid), targets_.weights[i]);
                total += targets_.weights[i];
            }
        if (total == 0)
            return {};
        for (auto& entry : out)
            entry.second /= total;
        return out;
    }

  private:
    SClass_ID superClass_;
    Class_ID id_;
    TargetList targets_;
};

// The weighted mean of the targets' world positions.
class PositionConstraint : public Constraint {
  public:
    PositionConstraint()
        : Constraint(CTRL_POSITION_CLASS_ID, POSITION_CONSTRAINT_CLASS_ID,
                     POS_CONSTRAINT_INTERFACE) {}
    void GetClassName(MSTR& name) override { name = "Position Constraint"; }
    // In relative mode val is a matrix whose translation is replaced, while its rotation and scale
    // rows stay; otherwise val is a plain point. Targets at x = 0 and x = 8 with weights 1 and 3
    // give x = 6. Without targets the matrix keeps its position, and a point becomes the origin.
    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method) override {
        Matrix3* tm = method == CTRL_RELATIVE ? static_cast<Matrix3*>(val) : nullptr;
        Point3 p = tm ? tm->GetTrans() : Point3();
        auto targets = weightedTargets(t, valid);
        if (!targets.empty()) {
            // The point may hold the incoming matrix's translation, which has to be cleared or it
            // would be added to the mean.
            p = {};
            for (const auto& [world, w] : targets)
                p += world.GetTrans() * w;
        }
        if (tm)
            tm->SetTrans(p);
        else
            *static_cast<Point3*>(val) = p;
    }

  protected:
    Constraint* make() override { return new PositionConstraint; }
};

// The weighted mean of the targets' world orientations.
class OrientationConstraint : public Constraint {
  public:
    OrientationConstraint()
        : Constraint(CTRL_ROTATION_CLASS_ID, ORIENTATION_CONSTRAINT_CLASS_ID,
                     ORIENT_CONSTRAINT_INTERFACE) {}
    void GetClassName(MSTR& name) override { name = "Orientation Constraint"; }
    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method) override {
        auto targets = weightedTargets(t, valid);
        Matrix3* tm = method == CTRL_RELATIVE ? static_cast<Matrix3*>(val) : nullptr;
        host::Quat q = tm ? host::RotationOf(*tm) : host::Quat{};
        if (!targets.empty()) {
            // Blending pairwise by slerp keeps the mean on the rotations' shortest arcs.
            q = host::RotationOf(targets[0].first);
            float sum = targets[0].second;
            // Each step blends in the next rotation by its share of the weight so far. Three equal
            // weights use fractions 1/2 and then 1/3, which leaves each with a third. The test on
            // the sum avoids dividing by zero when the first weights are zero.
            for (std::size_t i = 1; i < targets.size(); ++i) {
                sum += targets[i].second;
                if (sum > 0)
                    q = host::Slerp(q, host::RotationOf(targets[i].first), targets[i].second / sum);
            }
        }
        if (!tm) {
            *static_cast<host::Quat*>(val) = q;
            return;
        }
        // The rows are replaced outright, so the parent's rotation and scale are dropped. The
        // translation is kept because the position part has already written it into the same
        // matrix.
        Matrix3 r = host::RotationFromQuat(q);
        r.SetTrans(tm->GetTrans());
        *tm = r;
    }

  protected:
    Constraint* make() override { return new OrientationConstraint; }
};

// Keeps one node through a reference of its own watcher, which is no reference target: the
// holder itself refers to nothing, so whoever the node depends on may keep the holder.
class NodeHolder : public INodeHolder {
  public:
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return NODE_HOLDER_CLASS_ID; }
    void GetClassName(MSTR& name) override { name = "NodeHolder"; }
    INode* GetNode(int index) override { return index == 0 ? watcher_.node : nullptr; }
    // There is one node, at index 0; other indexes are ignored. It is set through
    // ReplaceReference, so that the watcher is registered as depending on the node and can be told
    // when it goes.
    void SetNode(INode* node, int index) override {
        if (index == 0)
            watcher_.ReplaceReference(0, node);
    }
    // As with the constraints, a node copied in the same operation is replaced by its copy;
    // otherwise both holders keep the same node.
    ReferenceTarget* Clone(RemapDir& remap) override {
        auto* copy = new NodeHolder;
        auto* mapped = dynamic_cast<INode*>(remap.FindMapping(watcher_.node));
        copy->SetNode(mapped ? mapped : watcher_.node, 0);
        BaseClone(this, copy, remap);
        return copy;
    }

  private:
    struct Watcher : ReferenceMaker {
        INode* node = nullptr;
        SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
        int NumRefs() override { return 1; }
        ReferenceTarget* GetReference(int i) override { return i == 0 ? node : nullptr; }
        void SetReference(int i, ReferenceTarget* target) override {
            if (i == 0)
                node = dynamic_cast<INode*>(target);
        }
        // The message ends here, so a change of the node is not passed on to whatever refers to
        // the holder.
        RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
            return REF_SUCCEED;
        }
    } watcher_;
};

// The static exists once per controller type, so the arguments count just on the first call for a
// type. One type can't be registered under two ids this way.
template <class T>
host::BuiltinClassDesc* controlDesc(const char* name, SClass_ID superClass, Class_ID id) {
    static host::BuiltinClassDesc desc(name, superClass, id, "Controllers",
                                       []() -> Animatable* { return new T; });
    return &desc;
}

}  // namespace

Control* CreatePRSControl() {
    return new PRSControl;
}

namespace host {

// Adding a descriptor the directory already has changes nothing, so this may be called more than
// once for the controllers listed here.
void registerControlClasses() {
    auto& directory = ClassDirectory::instance();
    directory.add(controlDesc<PRSControl>("PRS", CTRL_MATRIX3_CLASS_ID, PRS_CONTROL_CLASS_ID));
    directory.add(controlDesc<PositionConstraint>("Position_Constraint", CTRL_POSITION_CLASS_ID,
                                                  POSITION_CONSTRAINT_CLASS_ID));
    directory.add(controlDesc<OrientationConstraint>(
        "Orientation_Constraint", CTRL_ROTATION_CLASS_ID, ORIENTATION_CONSTRAINT_CLASS_ID));
    directory.add(controlDesc<NodeHolder>("NodeHolder", REF_TARGET_CLASS_ID, NODE_HOLDER_CLASS_ID));
    registerLookAtControl();
    // Value controllers, so that a saved PRS or look-at controller finds its parts again.
    registerValueControls();
}

}  // namespace host
