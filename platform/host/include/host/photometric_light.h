// The host's photometric light: intensity in candela, a distribution that may come from a web
// file turned about its axes, a colour temperature and a filter colour. The suite's IES light
// keeps one inside itself to stand for it in the host's own viewport shading; this one keeps
// what it is given, saves it, and answers its light state from it.
#pragma once

#include <string>

#include "host/control.h"
#include "host/lights.h"

constexpr Class_ID PHOTOMETRIC_LIGHT_CLASS_ID(0x658d4f97, 0x72cd4259);
// The two interfaces by which the host's tools reach a photometric light.
constexpr Interface_ID PHOTOMETRIC_LIGHT_INTERFACE(0x1f460c2b, 0xc0614db7);
constexpr Interface_ID PHOTOMETRIC_LIGHT_SHAPE_INTERFACE(0x27ce27ae, 0x376451af);

class PhotometricLight : public GenLight {
  public:
    // Distributions and types as the host numbers them.
    static constexpr int kWebDistribution = 3;
    static constexpr int kTargetedType = 0;

    SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
    Class_ID ClassID() override { return PHOTOMETRIC_LIGHT_CLASS_ID; }
    void GetClassName(MSTR& name) override { name = "Photometric light"; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    using GenLight::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;

    int Type() override { return OMNI_LIGHT; }
    Color GetRGBColor(TimeValue t, Interval* valid = nullptr) override {
        return filterColorAt(t, valid);
    }
    float GetIntensity(TimeValue, Interval* = nullptr) override { return intensity; }
    int GetShadow() override { return shadow; }
    void SetShadow(int on) override { shadow = on; }
    BOOL GetUseLight() override { return useLight; }
    void SetUseLight(int on) override { useLight = on != 0; }
    BOOL GetAffectDiffuse() override { return affectDiffuse; }
    void SetAffectDiffuse(BOOL on) override { affectDiffuse = on != FALSE; }
    BOOL GetAffectSpecular() override { return affectSpecular; }
    void SetAffectSpecular(BOOL on) override { affectSpecular = on != FALSE; }
    float GetTDist(TimeValue, Interval&) override { return targetDistance; }
    void SetTDist(TimeValue, float d) override { targetDistance = d; }
    void SetIntensity(TimeValue, float v) override { intensity = v; }
    ExclList& GetExclusionList() override { return exclList_; }
    // An omni of its intensity and filter colour, on as the light is.
    RefResult EvalLightState(TimeValue t, Interval& valid, LightState* ls) override;

    // The controllers that animate the temperature and the filter colour (references 0 and 1),
    // or none; while one is assigned it gives the value in place of `kelvin` or `filterColor`.
    Control* kelvinControl() const { return refs_[0]; }
    Control* filterControl() const { return refs_[1]; }
    void setKelvinControl(Control* c) { ReplaceReference(0, c); }
    void setFilterControl(Control* c) { ReplaceReference(1, c); }
    float kelvinAt(TimeValue t, Interval* valid = nullptr);
    Color filterColorAt(TimeValue t, Interval* valid = nullptr);

    int NumRefs() override { return 2; }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    bool useLight = true;
    int distribution = 0;
    std::string webFile;
    float webRotation[3] = {0, 0, 0};  // degrees about X, Y and Z
    int type = kTargetedType;
    float intensity = 1500;
    int shadow = 1;
    bool affectDiffuse = true, affectSpecular = true;
    float targetDistance = 0;
    bool useKelvin = false;
    float kelvin = 6500;
    Color filterColor{1, 1, 1};

  private:
    struct Facet : BaseInterface {
        Interface_ID id;
        explicit Facet(Interface_ID i) : id(i) {}
        Interface_ID GetID() override { return id; }
    };
    Facet light_{PHOTOMETRIC_LIGHT_INTERFACE}, shape_{PHOTOMETRIC_LIGHT_SHAPE_INTERFACE};
    Control* refs_[2] = {nullptr, nullptr};
    ExclList exclList_;
};

ClassDesc2* GetPhotometricLightDesc();
