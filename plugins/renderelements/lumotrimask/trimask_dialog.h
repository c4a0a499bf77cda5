// The three-channel matte's own dialog in the render dialog: the rollout laid out from its
// block with a Red, a Green and a Blue include/exclude button, each opening the host's list
// dialog on that colour's node list, and a closed "About" rollout.
#pragma once

#include <element_param_dlg.h>

namespace LumoUtils {

class TriMask;

constexpr Class_ID kTriMaskParamDlgClassID(0x2fbc1433, 0x275c59e3);
// The buttons take the first ids of the deliverable's control counter.
constexpr int kRedIncludeButtonID = 100;
constexpr int kGreenIncludeButtonID = 101;
constexpr int kBlueIncludeButtonID = 102;
// Rollup flag of a page that opens closed.
constexpr DWORD APPENDROLL_CLOSED = 1;

class TriMaskElementParamDlg : public LumoRenderElementParamDlg {
  public:
    TriMaskElementParamDlg(TriMask* element, IRendParams* rendParams);
    ~TriMaskElementParamDlg() override;
    Class_ID ClassID() override { return kTriMaskParamDlgClassID; }
    HWND aboutPage() const { return about_; }

  private:
    IRendParams* rendParams_;
    HWND about_ = nullptr;
};

}  // namespace LumoUtils
