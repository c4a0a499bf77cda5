// The material editor's dialog of the multi-sub texture: dialog 103, its first five
// parameters bound by the parameter map, its twenty slot rows driven by the procedure.
#pragma once

#include <host/iparamm2.h>

#include "multimap.h"

namespace LumoMultiSub {

// Control ids of dialog 103.
enum MultiControl {
    idc_from_id = 1001,
    idc_default_color = 1002,
    idc_default_mult_edit = 1003,
    idc_default_mult_spin = 1004,
    idc_default_texmap = 1005,
    idc_default_texmap_on = 1006,
    idc_count_edit = 1007,
    idc_count_spin = 1008,
    idc_delete_unused = 1009,
    idc_scroll = 1010,
    // Row r (0 to 19) adds r to each.
    idc_row_on = 1101,
    idc_row_id_edit = 1201,
    idc_row_id_spin = 1301,
    idc_row_color = 1401,
    idc_row_texmap = 1501,
    idc_row_mult_edit = 1601,
    idc_row_mult_spin = 1701,
    idc_row_map_on = 1801,
};
constexpr int kMultiDialogID = 103;
// The material editor's message for a click on a sub-texture button.
constexpr UINT kTexButtonMessage = 0x4402;

class SkelTexDlgProc : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override {}
    void SetThing(ReferenceTarget*) override {}
    void Update(TimeValue) override {}
    void Update(TimeValue, Interval&, IParamMap2*) override {}
    void SetParamBlock(IParamBlock2*) override {}
};

class SkelTexParamDlg : public ParamDlg {
  public:
    SkelTexParamDlg(LumoMultiMap* tex, HWND editor, IMtlParams* params);
    Class_ID ClassID() override { return kMultiMapClassID; }
    void SetThing(ReferenceTarget* m) override;
    ReferenceTarget* GetThing() override { return thing_; }
    void DeleteThis() override;
    // The sub-texture number of the slot a row's texture button shows; -1 for other controls.
    int FindSubTexFromHWND(HWND window) override;
    IParamMap2* paramMap() const { return paramMap_; }

  private:
    ~SkelTexParamDlg() override = default;
    LumoMultiMap* thing_;
    IParamMap2* paramMap_ = nullptr;
};

}  // namespace LumoMultiSub
