// LumoSun: the sun of the daylight model as a host light with a target. Its parameters
// describe the atmosphere and the disc; its light state gives the viewport the sun's colour,
// and its render descriptor lights the scene through its own set-up of the model.
#pragma once

#include <block_light.h>
#include <host/iparamb2.h>
#include <host/iparamm2.h>

#include "sun_params.h"
#include "sun_sky.h"

class GraphicsWindow;

namespace LumoUtils {

class LumoSun : public LumoBlockLight {
  public:
    LumoSun();
    ~LumoSun() override;

    void GetClassName(MSTR& name) override { name = "LumoSun"; }
    SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
    Class_ID ClassID() override { return LUMOSUN_CLASS_ID; }
    void InitNodeName(MSTR& name) override { name = "LumoSun"; }
    const char* GetObjectName() { return "LumoSun"; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    Interval ObjectValidity(TimeValue) override { return FOREVER; }

    ReferenceTarget* Clone(RemapDir& remap) override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget* target, PartID& part,
                               RefMessage message) override;

    RefResult EvalLightState(TimeValue t, Interval& valid, LightState* ls) override;
    ObjLightDesc* CreateLightDesc(INode* node, BOOL forceShadowBuffer = FALSE) override;
    GenLight* NewLight(int) override { return new LumoSun; }
    void SetUseLight(int on) override { pblock->SetValue(sun_enabled, 0, on ? 1 : 0); }
    BOOL GetUseLight() override { return pblock->GetInt(sun_enabled, 0); }
    void SetAffectDiffuse(BOOL on) override { pblock->SetValue(sun_affect_diffuse, 0, on); }
    BOOL GetAffectDiffuse() override { return pblock->GetInt(sun_affect_diffuse, 0); }
    void SetAffectSpecular(BOOL on) override { pblock->SetValue(sun_affect_specular, 0, on); }
    BOOL GetAffectSpecular() override { return pblock->GetInt(sun_affect_specular, 0); }
    void SetRayBias(TimeValue t, float b) override { pblock->SetValue(sun_shadow_bias, t, b); }
    float GetRayBias(TimeValue t, Interval&) override {
        return pblock->GetFloat(sun_shadow_bias, t);
    }

    // Viewport: the disc's icon at the distance of the target, the target line and, for a
    // selected sun, the cylinder photons leave through.
    int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
    int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p,
                ViewExp* vpt) override;
    void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
    void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
    CreateMouseCallBack* GetCreateMouseCallBack() override;

    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;

    // Scenes saved before the version chunk: the two switches of that layout.
    void proc(ILoad*) override;

    SunSkyParams params;  // refilled by each light-state query
    SunSkyContext* context = nullptr;

  private:
    // Draws (or in pick mode tests) the icon and target line; answers whether it hit.
    bool drawIcon(TimeValue t, INode* node, GraphicsWindow* gw, bool hitTest);
};

ClassDesc2* GetLumoSunDesc();
ParamBlockDesc2& lumoSunBlock();
// The "indirect_horiz_illum" spinner is live only for the CIE skies.
void applySunEnableRules(IParamMap2* map, IParamBlock2* pb);

}  // namespace LumoUtils
