// The host's lights: an omni light at its node's position and a directional light shining
// along its node's local -Z axis.
#pragma once

#include "host/block_owner.h"
#include "host/builtin_classes.h"
#include "host/object.h"
#include "host/point3.h"

constexpr Class_ID omniLightClassID(0x1011, 0);
constexpr Class_ID dirLightClassID(0x1013, 0);

// GenLight::Type
constexpr int OMNI_LIGHT = 0;
constexpr int DIR_LIGHT = 3;
// GenLight::GetDecayType
constexpr int DECAY_NONE = 0;
constexpr int DECAY_INV = 1;
constexpr int DECAY_INVSQ = 2;

enum LightParam : ParamID {
    light_color,
    light_multiplier,
    light_castShadows,
    light_decay,
    light_on
};

class LightObject : public Object {
  public:
    SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
    // Whether the light is on; a light that is off lights nothing.
    virtual BOOL GetUseLight() { return TRUE; }
    virtual void SetUseLight(int) {}
};

class GenLight : public LightObject {
  public:
    virtual int Type() = 0;
    virtual Color GetRGBColor(TimeValue t, Interval* valid = nullptr) = 0;
    virtual float GetIntensity(TimeValue t, Interval* valid = nullptr) = 0;
    virtual int GetShadow() = 0;
    // How an omni light falls off with distance; directional lights don't.
    virtual int GetDecayType() { return DECAY_NONE; }
};

// Omni and Directional: the same parameters (the omni light adds `decay`), one class each.
class StandardLight : public host::BlockOwner<GenLight> {
  public:
    explicit StandardLight(int type);

    int Type() override { return type_; }
    Color GetRGBColor(TimeValue t, Interval* valid = nullptr) override;
    float GetIntensity(TimeValue t, Interval* valid = nullptr) override;
    int GetShadow() override;
    int GetDecayType() override;
    BOOL GetUseLight() override;
    void SetUseLight(int on) override;

    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    void InitNodeName(MSTR& name) override { GetClassName(name); }
    void GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) override {
        box = Box3(Point3(-1, -1, -1), Point3(1, 1, 1));
    }
    ReferenceTarget* Clone(RemapDir& remap) override {
        return cloneBlockInto(new StandardLight(type_), remap);
    }

  private:
    int type_;
};

ClassDesc2* GetOmniLightDesc();
ClassDesc2* GetDirLightDesc();
