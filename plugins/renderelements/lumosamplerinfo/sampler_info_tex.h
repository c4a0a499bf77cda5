// LumoSamplerInfoTex: a texture whose colour is a geometric quantity of the shaded point
// (position, normal, reflection or refraction direction, texture coordinates), so shading
// networks can drive other maps with geometry.
#pragma once

#include <skel_tex_param_dlg.h>
#include <skeleton_texmap.h>

#include "sampler_info_vector.h"

namespace LumoUtils {

constexpr Class_ID kSamplerInfoTexClassID(0x61881068, 0x398f5bf8);

SkeletonClassDesc* GetSamplerInfoTexDesc();

// The rollout's procedure: one per library, working on the texture it was given last.
class SamplerInfoTexDlgProc : public SkelTexDlgProc {
  public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND, UINT msg, WPARAM, LPARAM) override;
    void SetThing(ReferenceTarget* thing) override;
    ReferenceTarget* texture = nullptr;
};

class LumoSamplerInfoTex : public SkeletonTexture {
  public:
    LumoSamplerInfoTex();

    void GetClassName(MSTR& name) override { name = "LumoSamplerInfoTex"; }
    MSTR SubAnimName(int i) override { return i == 0 ? "Params" : "???"; }
    RefResult NotifyRefChanged(Interval, ReferenceTarget* target, PartID&, RefMessage msg) override;
    void Update(TimeValue t, Interval& valid) override;
    ParamDlg* CreateParamDlg(HWND editor, IMtlParams* params) override;
    ParamMap2UserDlgProc* userDlgProc() override;
    AColor EvalColor(ShadeContext& sc) override;

    const SamplerInfoSettings& settings() const { return cached; }

  private:
    SamplerInfoSettings cached;
};

}  // namespace LumoUtils
