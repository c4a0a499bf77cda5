// The IES light: a host light whose intensity over directions comes from an IES profile file,
// optionally with the profile's luminous opening as an area light, a colour or a black-body
// temperature, and its power in lumens.
#pragma once

#include <string>

#include <block_light.h>
#include <host/iparamb2.h>
#include <host/iparamm2.h>
#include <host/mesh.h>
#include <host/photometric_light.h>

#include "ies_profile.h"

namespace LumoUtils {

constexpr Class_ID kLumoIESClassID(0x2eaf2f07, 0x7ec44f31);

enum LumoIESParam : ParamID {
    ies_enabled = 0,
    ies_file = 1,
    ies_shadow_bias = 2,
    ies_cutoff = 3,
    ies_cast_shadows = 4,
    ies_use_light_shape = 5,
    ies_shape_subdivs = 6,
    ies_color_temperature = 7,
    ies_color = 8,
    ies_color_mode = 9,
    ies_power = 10,
    ies_targeted = 11,
    ies_target_distance = 12,
    ies_area_speculars = 13,
    ies_affect_diffuse = 14,
    ies_affect_specular = 15,
    ies_enable_viewport_shading = 16,
    ies_rotation_X = 17,
    ies_rotation_Y = 18,
    ies_rotation_Z = 19,
    ies_show_distribution = 20,
    ies_override_shape = 21,
    ies_shape = 22,
    ies_height = 23,
    ies_width = 24,
    ies_length = 25,
    ies_diameter = 26,
};

// Physical light values render as 1 at this divisor when the scene has no tone operator.
constexpr float kDefaultPhysicalScale = 1500.0f;

ClassDesc2* GetLumoIESDesc();

class LumoIES : public LumoBlockLight {
  public:
    LumoIES();

    void GetClassName(MSTR& name) override { name = "LumoIES"; }
    SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
    Class_ID ClassID() override { return kLumoIESClassID; }
    void InitNodeName(MSTR& name) override { name = "LumoIES"; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    Interval ObjectValidity(TimeValue t) override;

    // 0: the parameter block; 1: the photometric light standing in for this one in the
    // viewports.
    int NumRefs() override { return 2; }
    ReferenceTarget* GetReference(int i) override {
        return i == 1 ? static_cast<ReferenceTarget*>(proxyLight) : LumoBlockLight::GetReference(i);
    }
    void SetReference(int i, ReferenceTarget* t) override {
        if (i == 1)
            proxyLight = dynamic_cast<PhotometricLight*>(t);
        else
            LumoBlockLight::SetReference(i, t);
    }
    // The photometric light's interfaces are the proxy's while there is one.
    using LumoLightBase::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget* target, PartID& part,
                               RefMessage message) override;
    void EnumAuxFiles(AssetEnumCallback& callback, DWORD flags) override;

    RefResult EvalLightState(TimeValue t, Interval& valid, LightState* ls) override;
    ObjLightDesc* CreateLightDesc(INode* node, BOOL forceShadowBuffer = FALSE) override;
    GenLight* NewLight(int) override {
        return static_cast<GenLight*>(GetLumoIESDesc()->Create(FALSE));
    }
    void SetUseLight(int on) override { pblock->SetValue(ies_enabled, 0, on ? 1 : 0); }
    BOOL GetUseLight() override { return pblock->GetInt(ies_enabled, 0); }
    float GetAtten(TimeValue, int, Interval&) override { return 1.0f; }
    int GetDecayType() override { return 2; }
    float GetDecayRadius(TimeValue, Interval&) override { return 1.0f; }
    // The proxy aims the other way: its distance is kept negative.
    void SetTDist(TimeValue t, float d) override {
        pblock->SetValue(ies_target_distance, t, d);
        if (proxyLight)
            proxyLight->SetTDist(t, -d);
    }
    float GetTDist(TimeValue t, Interval&) override {
        return pblock->GetFloat(ies_target_distance, t);
    }
    void SetRayBias(TimeValue t, float b) override { pblock->SetValue(ies_shadow_bias, t, b); }
    float GetRayBias(TimeValue t, Interval&) override {
        return pblock->GetFloat(ies_shadow_bias, t);
    }
    void SetAffectDiffuse(BOOL on) override { pblock->SetValue(ies_affect_diffuse, 0, on); }
    BOOL GetAffectDiffuse() override { return pblock->GetInt(ies_affect_diffuse, 0); }
    void SetAffectSpecular(BOOL on) override { pblock->SetValue(ies_affect_specular, 0, on); }
    BOOL GetAffectSpecular() override { return pblock->GetInt(ies_affect_specular, 0); }

    // Reloads the profile of `ies_file` unless the current file was loaded already; a new file
    // sets `power` to its flux when asked. A file that fails leaves the light uniform.
    void reloadProfile(bool setPowerFromFile);
    // The shape the parameters choose, in place of the file's.
    void applyShapeOverride();
    // `targeted` switched: the nodes showing the light gain or lose their target nodes.
    void switchTarget();
    // Makes or drops the proxy as `enable_viewport_shading` asks; fills in a new one always and
    // an existing one unless `force` (which keeps what a loaded scene saved).
    void syncProxyLight(bool force);
    void fillProxyLight(TimeValue t);
    void fillProxyColour(TimeValue t);
    // Reloads after the scene load, without touching the power.
    void proc(ILoad*) override;
    // The intensity factor of the light at t: lumens to candela scaled for the renderer.
    float intensityFactor(TimeValue t, float totalLumens);

    // The host's default creation: one click places the light.
    CreateMouseCallBack* GetCreateMouseCallBack() override;
    // The viewport: the opening, the arrow, the target line and the distribution web.
    int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
    int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p,
                ViewExp* vpt) override;
    void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
    // The web: 19 x 19 directions scaled by their candela, built once per file.
    void buildDistributionWeb();

    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;

    IESProfile profile;
    Point3 fileShapeDims;  // metres; zero without a loaded file
    int profileLoaded = 0;
    int profileFailed = 0;
    std::string fileBaseName;
    // Set by a load that failed, with its reason, for the render's log.
    std::string loadError;
    PhotometricLight* proxyLight = nullptr;
    Mesh webMesh;
    bool webBuilt = false;
    float webScale = 0;  // 0.05 over the web's diagonal; 0 for a web of no size

  private:
    void draw(TimeValue t, INode* node, ViewExp* vpt);
    bool showsWeb(TimeValue t);
    // The web's rotation and on-screen scale, and with `withNode` the node's unscaled frame.
    Matrix3 webTransform(TimeValue t, INode* node, ViewExp* vpt, bool withNode);
};

ClassDesc2* GetLumoIESDesc();
// The class's create mode, pushed and removed by its descriptor's BeginCreate and EndCreate.
int beginIESCreation(Interface* ip);
int endIESCreation(Interface* ip);
// Which of the rollout's controls the light's switches enable.
void applyIESEnableRules(IParamMap2* map, IParamBlock2* pb, TimeValue t);
ParamBlockDesc2& lumoIESBlock();
// The file's name without its folder (with its extension).
std::string fileBaseNameOf(const char* path);

}  // namespace LumoUtils
