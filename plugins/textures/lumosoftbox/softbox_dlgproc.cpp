// The gradients rollout's procedure: the four gradient windows bound to their tables.
#include "dg_manager.h"
#include "resource.h"
#include "softbox.h"

namespace {

class SoftboxDlgProc : public DGManager {
  public:
    void Bind(IParamMap2*) override {
        SetBinding(IDC_VERT_GRADIENT, sb_vertGradPos, -1);
        SetBinding(IDC_HORIZ_GRADIENT, sb_horizGradPos, -1);
        SetBinding(IDC_RAD_GRADIENT, sb_radGradPos, -1);
        SetBinding(IDC_FRAME_GRADIENT, sb_frameGradPos, -1);
    }
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override {
        DGManager::DlgProc(t, map, hWnd, msg, wParam, lParam);
        return FALSE;
    }
    void DeleteThis() override {}  // the one instance is static
};

}  // namespace

ParamMap2UserDlgProc* softboxDlgProc() {
    static SoftboxDlgProc proc;
    return &proc;
}
