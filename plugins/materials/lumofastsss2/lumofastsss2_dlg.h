// The material editor's dialog of the Fast SSS 2 material: five rollouts generated from the
// block's maps, two of them with procedures (the scatter-radius label, the prepass file).
#pragma once

#include <host/iparamm2.h>
#include <host/texmap.h>

class IMtlParams;

namespace LumoUtils {

constexpr int kFastSSS2Maps = 5;
constexpr int kScatterRadiusLabelId = 5001;
constexpr int kPrepassBrowseId = 1003;

class SkelTexDlgProc_diffuseSSS : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override {}
};

class SkelTexDlgProc_options : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override {}
};

class FastSSS2ParamDlg : public ParamDlg {
  public:
    FastSSS2ParamDlg(ReferenceTarget* thing, HWND editor, IMtlParams* params);
    Class_ID ClassID() override;
    void SetThing(ReferenceTarget* m) override;
    ReferenceTarget* GetThing() override { return thing_; }
    void DeleteThis() override;
    IParamMap2* map(int i) const { return i >= 0 && i < kFastSSS2Maps ? maps_[i] : nullptr; }

  private:
    ReferenceTarget* thing_;
    IParamMap2* maps_[kFastSSS2Maps] = {};
};

// Shows the prepass file's controls only where a file is used (prepass mode above 0).
void enablePrepassFileControls(IParamMap2* map, IParamBlock2* block);

}  // namespace LumoUtils
