// The look-at controller: the transform of a node aimed at another. Its position and scale
// are controllers of their own, as a PRS controller's are; its rotation is no value of its own
// but follows the target node, turned by the roll controller.
#include <cmath>

#include "control_copy.h"
#include "host/builtin_classes.h"
#include "host/control.h"
#include "host/inode.h"

namespace host {

Matrix3 AimedAt(const Matrix3& tm, const Point3& target, float roll) {
    const Point3 eye = tm.GetTrans();
    Point3 z = (eye - target).Normalize();
    if (z.LengthSquared() == 0)
        z = Point3(0, 0, 1);
    const Point3 up = std::abs(z.z) > 0.999f ? Point3(0, 1, 0) : Point3(0, 0, 1);
    Point3 x = (up ^ z).Normalize();
    Point3 y = z ^ x;
    if (roll != 0) {
        const float c = std::cos(roll), s = std::sin(roll);
        const Point3 rx = x * c + y * s;
        y = y * c - x * s;
        x = rx;
    }
    return Matrix3(x * tm.GetRow(0).Length(), y * tm.GetRow(1).Length(), z * tm.GetRow(2).Length(),
                   eye);
}

}  // namespace host

namespace {

enum LookAtRef { kPosition, kRoll, kScale, kTarget, kLookAtRefs };

class LookAtControl : public Control {
  public:
    LookAtControl() {
        ReplaceReference(kPosition, CreateValueControl(CTRL_POSITION_CLASS_ID));
        ReplaceReference(kRoll, CreateValueControl(CTRL_FLOAT_CLASS_ID));
        ReplaceReference(kScale, CreateValueControl(CTRL_SCALE_CLASS_ID));
    }
    explicit LookAtControl(std::nullptr_t) {}
    SClass_ID SuperClassID() override { return CTRL_MATRIX3_CLASS_ID; }
    Class_ID ClassID() override { return LOOKAT_CONTROL_CLASS_ID; }
    void GetClassName(MSTR& name) override { name = "LookAt"; }

    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod) override {
        Matrix3& tm = *static_cast<Matrix3*>(val);
        // Pre-multiplied as a PRS controller does, so a point is scaled, then placed.
        if (refs_[kPosition])
            control(kPosition)->GetValue(t, &tm, valid, CTRL_RELATIVE);
        if (refs_[kScale])
            control(kScale)->GetValue(t, &tm, valid, CTRL_RELATIVE);
        INode* target = GetTarget();
        if (!target)
            return;
        float roll = 0;
        if (refs_[kRoll])
            control(kRoll)->GetValue(t, &roll, valid, CTRL_ABSOLUTE);
        tm = host::AimedAt(tm, target->GetNodeTM(t, &valid).GetTrans(), roll);
    }
    // The tools move and scale the node; a rotation would be undone by the aim at once, so
    // it changes nothing.
    void SetValue(TimeValue t, void* val, int commit, GetSetMethod) override {
        auto& packet = *static_cast<SetXFormPacket*>(val);
        if (packet.command == XFORM_ROTATE)
            return;
        Interval valid = FOREVER;
        Matrix3 world = packet.tmParent;
        GetValue(t, &world, valid, CTRL_RELATIVE);
        host::TMParts parts =
            host::Decompose(host::ApplyXForm(world, packet) * Inverse(packet.tmParent));
        if (refs_[kPosition] && packet.command != XFORM_SCALE)
            control(kPosition)->SetValue(t, &parts.position, commit, CTRL_ABSOLUTE);
        if (refs_[kScale] && packet.command != XFORM_MOVE)
            control(kScale)->SetValue(t, &parts.scale, commit, CTRL_ABSOLUTE);
    }
    // Takes over the other controller's position, scale and roll: its own controllers of them
    // cloned when it has them, else sampled from its transform, keys included.
    void Copy(Control* from) override {
        if (!from || from == this)
            return;
        RemapDir remap;
        if (Control* theirs = from->GetPositionController())
            ReplaceReference(kPosition, remap.CloneRef(theirs));
        else
            host::SampleInto(control(kPosition), from, host::TMPart::Position);
        if (Control* theirs = from->GetScaleController())
            ReplaceReference(kScale, remap.CloneRef(theirs));
        else
            host::SampleInto(control(kScale), from, host::TMPart::Scale);
        if (Control* theirs = from->GetRollController())
            ReplaceReference(kRoll, remap.CloneRef(theirs));
    }

    INode* GetTarget() override { return static_cast<INode*>(refs_[kTarget]); }
    BOOL SetTarget(INode* target) override {
        for (INode* t = target; t; t = t->GetTarget())
            if (t->GetTMController() == this)
                return FALSE;
        return ReplaceReference(kTarget, target) == REF_SUCCEED ? TRUE : FALSE;
    }
    Control* GetPositionController() override { return control(kPosition); }
    Control* GetScaleController() override { return control(kScale); }
    Control* GetRollController() override { return control(kRoll); }
    BOOL SetPositionController(Control* c) override {
        return ReplaceReference(kPosition, c) == REF_SUCCEED ? TRUE : FALSE;
    }
    BOOL SetRollController(Control* c) override {
        return ReplaceReference(kRoll, c) == REF_SUCCEED ? TRUE : FALSE;
    }

    int NumRefs() override { return kLookAtRefs; }
    ReferenceTarget* GetReference(int i) override {
        return i >= 0 && i < kLookAtRefs ? refs_[i] : nullptr;
    }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i == kTarget)
            refs_[i] = dynamic_cast<INode*>(target);
        else if (i >= 0 && i < kLookAtRefs)
            refs_[i] = dynamic_cast<Control*>(target);
    }
    // A copy aims at the copy of the target when the target is copied with it.
    ReferenceTarget* Clone(RemapDir& remap) override {
        auto* copy = new LookAtControl(nullptr);
        for (int i = 0; i < kTarget; ++i)
            copy->ReplaceReference(i, remap.CloneRef(refs_[i]));
        ReferenceTarget* mapped = remap.FindMapping(refs_[kTarget]);
        copy->ReplaceReference(kTarget, mapped ? mapped : refs_[kTarget]);
        BaseClone(this, copy, remap);
        return copy;
    }

  private:
    Control* control(int slot) { return dynamic_cast<Control*>(refs_[slot]); }
    ReferenceTarget* refs_[kLookAtRefs] = {nullptr, nullptr, nullptr, nullptr};
};

}  // namespace

Control* CreateLookatControl() {
    return new LookAtControl;
}

namespace host {

void registerLookAtControl() {
    static BuiltinClassDesc desc("LookAt", CTRL_MATRIX3_CLASS_ID, LOOKAT_CONTROL_CLASS_ID,
                                 "Controllers", []() -> Animatable* { return new LookAtControl; });
    ClassDirectory::instance().add(&desc);
}

}  // namespace host
