// The host's lights: an omni light at its node's position and a directional light shining
// along its node's local -Z axis.
#pragma once

#include "host/block_owner.h"
#include "host/builtin_classes.h"
#include "host/exclusion.h"
#include "host/light_desc.h"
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

class Texmap;
class ShadowType;
class ExclList;

// Which attenuation range GetAtten answers.
constexpr int ATTEN1_START = 0;
constexpr int ATTEN1_END = 1;
constexpr int ATTEN_START = 2;
constexpr int ATTEN_END = 3;

// The host's light object: its state for renderers, a render-time descriptor per node, and
// the queries of the light's panel and of scripts. Only the first four are every light's own;
// the rest answer as a light that has no such feature.
class GenLight : public LightObject {
  public:
    virtual int Type() = 0;
    virtual Color GetRGBColor(TimeValue t, Interval* valid = nullptr) = 0;
    virtual float GetIntensity(TimeValue t, Interval* valid = nullptr) = 0;
    virtual int GetShadow() = 0;
    // How an omni light falls off with distance; directional lights don't.
    virtual int GetDecayType() { return DECAY_NONE; }
    virtual float GetDecayRadius(TimeValue, Interval& = FOREVER_VALID()) { return 0; }

    // What renderers see of the light at t; the validity is narrowed to where it holds.
    virtual RefResult EvalLightState(TimeValue, Interval&, LightState*) { return REF_FAIL; }
    // The light's render-time descriptor for a node, owned by the renderer (DeleteThis); null
    // when the light has none.
    virtual ObjLightDesc* CreateLightDesc(INode*, BOOL /*forceShadowBuffer*/ = FALSE) {
        return nullptr;
    }
    virtual ObjLightDesc* CreateLightDesc(RenderGlobalContext*, INode* node,
                                          BOOL forceShadowBuffer) {
        return CreateLightDesc(node, forceShadowBuffer);
    }
    virtual GenLight* NewLight(int /*type*/) { return nullptr; }

    virtual void Enable(int onOff) { SetUseLight(onOff); }
    virtual Point3 GetHSVColor(TimeValue, Interval& = FOREVER_VALID()) { return {}; }
    virtual void SetRGBColor(TimeValue, const Point3&) {}
    virtual void SetHSVColor(TimeValue, const Point3&) {}
    virtual void SetIntensity(TimeValue, float) {}
    virtual float GetShadMult(TimeValue, Interval& = FOREVER_VALID()) { return 1; }
    virtual void SetShadMult(TimeValue, float) {}
    virtual Color GetShadColor(TimeValue, Interval& = FOREVER_VALID()) { return {}; }
    virtual void SetShadColor(TimeValue, const Point3&) {}
    virtual void SetShadow(int) {}
    virtual int GetShadowType() { return 0; }
    virtual void SetShadowType(int) {}
    virtual int GetShadowMethod() { return 0; }
    virtual BOOL GetLightAffectsShadow() { return FALSE; }
    virtual void SetLightAffectsShadow(BOOL) {}
    virtual int GetOvershoot() { return 0; }
    virtual void SetOvershoot(int) {}
    virtual BOOL IsSpot() { return FALSE; }
    virtual BOOL IsDir() { return FALSE; }
    virtual int GetSpotShape() { return 0; }
    virtual void SetSpotShape(int) {}
    virtual float GetHotspot(TimeValue, Interval& = FOREVER_VALID()) { return 0; }
    virtual void SetHotspot(TimeValue, float) {}
    virtual float GetFallsize(TimeValue, Interval& = FOREVER_VALID()) { return 0; }
    virtual void SetFallsize(TimeValue, float) {}
    virtual float GetAspect(TimeValue, Interval& = FOREVER_VALID()) { return 0; }
    virtual void SetAspect(TimeValue, float) {}
    virtual float GetAtten(TimeValue, int /*which*/, Interval& = FOREVER_VALID()) { return 0; }
    virtual void SetAtten(TimeValue, int /*which*/, float) {}
    virtual BOOL GetUseAtten() { return FALSE; }
    virtual void SetUseAtten(int) {}
    virtual BOOL GetAttenDisplay() { return FALSE; }
    virtual void SetAttenDisplay(int) {}
    virtual BOOL GetUseAttenNear() { return FALSE; }
    virtual void SetUseAttenNear(int) {}
    virtual BOOL GetAttenNearDisplay() { return FALSE; }
    virtual void SetAttenNearDisplay(int) {}
    virtual float GetTDist(TimeValue, Interval& = FOREVER_VALID()) { return 0; }
    virtual void SetTDist(TimeValue, float) {}
    virtual BOOL GetConeDisplay() { return FALSE; }
    virtual void SetConeDisplay(int, int = TRUE) {}
    virtual float GetContrast(TimeValue, Interval& = FOREVER_VALID()) { return 0; }
    virtual void SetContrast(TimeValue, float) {}
    virtual float GetDiffuseSoft(TimeValue, Interval& = FOREVER_VALID()) { return 0; }
    virtual void SetDiffuseSoft(TimeValue, float) {}
    virtual float GetMapBias(TimeValue, Interval& = FOREVER_VALID()) { return 0; }
    virtual void SetMapBias(TimeValue, float) {}
    virtual float GetMapRange(TimeValue, Interval& = FOREVER_VALID()) { return 0; }
    virtual void SetMapRange(TimeValue, float) {}
    virtual int GetMapSize(TimeValue, Interval& = FOREVER_VALID()) { return 0; }
    virtual void SetMapSize(TimeValue, int) {}
    virtual float GetRayBias(TimeValue, Interval& = FOREVER_VALID()) { return 0; }
    virtual void SetRayBias(TimeValue, float) {}
    virtual int GetUseGlobal() { return 0; }
    virtual void SetUseGlobal(int) {}
    virtual int GetAbsMapBias() { return 0; }
    virtual void SetAbsMapBias(int) {}
    virtual BOOL GetProjector() { return FALSE; }
    virtual void SetProjector(int) {}
    virtual Texmap* GetProjMap() { return nullptr; }
    virtual void SetProjMap(Texmap*) {}
    virtual Texmap* GetShadowProjMap() { return nullptr; }
    virtual void SetShadowProjMap(Texmap*) {}
    virtual BOOL GetAffectDiffuse() { return TRUE; }
    virtual void SetAffectDiffuse(BOOL) {}
    virtual BOOL GetAffectSpecular() { return TRUE; }
    virtual void SetAffectSpecular(BOOL) {}
    virtual BOOL GetAmbientOnly() { return FALSE; }
    virtual void SetAmbientOnly(BOOL) {}

    // The nodes the light leaves out (or, with Include, the only ones it lights); null when
    // the light keeps no list.
    virtual ExclList* GetExclList() { return nullptr; }
    virtual ExclList& GetExclusionList() = 0;
    virtual void SetExclusionList(ExclList&) {}
    virtual BOOL Include() { return FALSE; }

  private:
    // A validity for callers that don't ask for one.
    static Interval& FOREVER_VALID() {
        thread_local Interval scratch;
        scratch = FOREVER;
        return scratch;
    }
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
    ExclList* GetExclList() override { return &exclList_; }
    ExclList& GetExclusionList() override { return exclList_; }
    void SetExclusionList(ExclList& list) override { exclList_ = list; }
    BOOL Include() override { return exclList_.TestFlag(NT_INCLUDE); }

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
    ExclList exclList_;
};

ClassDesc2* GetOmniLightDesc();
ClassDesc2* GetDirLightDesc();
