// Exposure control: the tone operator of the scene, and the core interface that holds it. A
// physical quantity (candela, lux) becomes a render value by dividing it by the operator's
// physical unit, the physical value that renders as 1.
#pragma once

#include "host/ref.h"

constexpr SClass_ID TONE_OPERATOR_CLASS_ID = 0xd10;
constexpr Interface_ID TONE_OPERATOR_INTERFACE(0x1563269c, 0x7ec41d84);

class ToneOperator : public ReferenceTarget {
  public:
    explicit ToneOperator(float physicalUnit = 1500.0f) : physicalUnit_(physicalUnit) {}
    SClass_ID SuperClassID() override { return TONE_OPERATOR_CLASS_ID; }
    void GetClassName(MSTR& name) override { name = "Physical Scale"; }

    // The physical value that renders as 1 at t.
    virtual float GetPhysicalUnit(TimeValue /*t*/, Interval& /*valid*/) const {
        return physicalUnit_;
    }
    virtual void SetPhysicalUnit(float unit, TimeValue /*t*/) { physicalUnit_ = unit; }
    // Physical energy to render values, in place and for one value.
    virtual void ScalePhysical(float energy[3]) const {
        for (int i = 0; i < 3; ++i)
            energy[i] /= physicalUnit_;
    }
    virtual float ScalePhysical(float energy) const { return energy / physicalUnit_; }
    // Whether the operator maps the render's colours; one switched off leaves them linear.
    virtual BOOL Active(TimeValue) const { return active_ ? TRUE : FALSE; }
    virtual void SetActive(bool on, TimeValue) { active_ = on; }

  private:
    float physicalUnit_;
    bool active_ = true;
};

// The core interface of the scene's tone operator.
class ToneOperatorInterface : public BaseInterface {
  public:
    Interface_ID GetID() override { return TONE_OPERATOR_INTERFACE; }
    // The scene's operator, or null when the scene has none; not owned.
    virtual ToneOperator* GetToneOperator() const { return op_; }
    virtual void SetToneOperator(ToneOperator* op) { op_ = op; }

  private:
    ToneOperator* op_ = nullptr;
};

// The running host's tone-operator interface (the core interface of id
// TONE_OPERATOR_INTERFACE).
ToneOperatorInterface* GetToneOperatorInterface();

namespace host {
// The divisor that turns physical values into render values at t: the scene's tone operator's
// physical unit, or `fallback` without an operator.
float physicalScale(TimeValue t, float fallback = 1500.0f);
}  // namespace host
