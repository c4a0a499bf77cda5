// The Fast SSS material: the older subsurface material, a shallow, a deep and a back scattering
// layer over a rough diffuse reflection. The host object holds the block and caches its values
// in Update; its renderer part hands out one pooled BSDF per shading point.
#pragma once

#include <host/iparamm2.h>

#include "fastsss_params.h"
#include "fastsss_shading.h"
#include "lumorender/render_mtl.h"
#include "skeleton_texmap.h"

namespace LumoUtils {

ClassDesc2* GetFastSSSDesc();
ParamBlockDesc2* fastSSSBlockDesc();

constexpr int kFastSSSAlgorithmComboId = 1000;

// The rollout procedure of this library (the skeleton's default one has the same name).
namespace fastsss {
// Fills the combo box of the algorithm, where the rollout has one.
class SkelTexDlgProc : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override {}
};
}  // namespace fastsss

class LumoFastSSS : public SkeletonMaterial, public LumoRenderMtl {
  public:
    LumoFastSSS();
    ~LumoFastSSS() override;

    void* GetInterface(ULONG id) override;
    void Update(TimeValue t, Interval& valid) override;
    void Shade(ShadeContext& sc) override;
    ParamDlg* CreateParamDlg(HWND editor, IMtlParams* params) override;
    Color GetDiffuse(int = 0, BOOL = FALSE) override;
    ULONG Requirements(int n) override;
    ULONG LocalRequirements(int) override { return 0; }
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& part,
                               RefMessage message) override;
    int NumSubs() override { return 1 + kFastSSSSlots; }
    Animatable* SubAnim(int i) override;
    MSTR SubAnimName(int i) override;
    int NumSubTexmaps() override { return kFastSSSSlots; }
    Texmap* GetSubTexmap(int i) override;
    void SetSubTexmap(int i, Texmap* map) override;
    MSTR GetSubTexmapSlotName(int i) override;
    ParamMap2UserDlgProc* userDlgProc() override;

    // The renderer's material interface.
    void renderBegin(TimeValue t, LumoCore* core) override;
    void renderEnd(LumoCore* core) override;
    BSDFSampler* newBSDF(LumoContext& ctx, bool anySide) override;
    void deleteBSDF(LumoContext& ctx, BSDFSampler* bsdf) override;
    void addRenderChannel(int index) override { shading_.addRenderChannel(index); }

    const FastSSSParams& cached() const { return params_; }
    FastSSSShading& shading() { return shading_; }

  private:
    void settleSlot(int slot, TimeValue t, ParamID on, ParamID multiplier, ParamID texmap);

    FastSSSParams params_;
    FastSSSShading shading_;
    CRITICAL_SECTION lock_;  // initialised and deleted with the material, never entered
};

}  // namespace LumoUtils
