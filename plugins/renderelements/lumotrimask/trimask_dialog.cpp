/*
 * Builds the matte element's dialog and handles its three list buttons. One static procedure and
 * one set of static button objects serve every open dialog; the element being edited is found from
 * the parameter map each time a message arrives. A button press hands that element's own list to
 * the host's list dialog, so the edit is made in place.
 */
#include "trimask_dialog.h"

#include <windows.h>

#include "resource.h"
#include "trimask.h"

namespace LumoUtils {

namespace {

// Keeps the caption pointer without copying it; the string literals passed below last as long as
// the program.
class IncludeButton : public Pb2ButtonControl {
  public:
    IncludeButton(const char* caption, int id) : caption_(caption), id_(id) {}
    const char* getCaption() override { return caption_; }
    int getID() override { return id_; }

  private:
    const char* caption_;
    int id_;
};

IncludeButton redIncludeButton("Red include/exclude...", kRedIncludeButtonID);
IncludeButton greenIncludeButton("Green include/exclude...", kGreenIncludeButtonID);
IncludeButton blueIncludeButton("Blue include/exclude...", kBlueIncludeButtonID);
// The order must match sel: the dialog procedure uses one index for the button and for the list it
// opens.
Pb2ExtraControl* includeButtons[] = {&redIncludeButton, &greenIncludeButton, &blueIncludeButton};

class TriMaskElementParamDlgProc : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue, IParamMap2* map, HWND, UINT msg, WPARAM wParam, LPARAM) override {
        auto* element = map && map->GetParamBlock()
                            ? dynamic_cast<TriMask*>(map->GetParamBlock()->GetOwner())
                            : nullptr;
        if (!element)
            return FALSE;
        if (msg == WM_INITDIALOG) {
            element->updateUI();
            return TRUE;
        }
        if (msg == WM_COMMAND)
            for (int c = 0; c < 3; ++c)
                if (LOWORD(wParam) == includeButtons[c]->getID())
                    host::DoExclusionListDialog(&element->sel[c].list, false);
        return FALSE;
    }
    // Does nothing, because the object is static and must not be deleted.
    void DeleteThis() override {}
};

TriMaskElementParamDlgProc triMaskDlgProc;

}  // namespace

TriMaskElementParamDlg::TriMaskElementParamDlg(TriMask* element, IRendParams* rendParams)
    : LumoRenderElementParamDlg(element, rendParams, "LumoMtlID parameters", &triMaskDlgProc,
                                includeButtons, 3),
      rendParams_(rendParams) {
    // Without a main rollout no "About" page is added either, and CreateParamDialog discards the
    // dialog.
    if (!map() || !rendParams_)
        return;
    // Static texts only: no parameter map of its own.
    HINSTANCE module = element->classDesc ? element->classDesc->HInstance() : nullptr;
    about_ = rendParams_->AddRollupPage(module, IDD_TRIMASK_ABOUT, nullptr, "About", 0,
                                        APPENDROLL_CLOSED, ROLLUP_CAT_STANDARD);
}

TriMaskElementParamDlg::~TriMaskElementParamDlg() {
    // This class added the page itself, so it removes it itself.
    if (about_ && rendParams_)
        rendParams_->DeleteRollupPage(about_);
}

SFXParamDlg* TriMask::CreateParamDialog(IRendParams* rendParams) {
    auto* dlg = new TriMaskElementParamDlg(this, rendParams);
    // The caller gets null instead of a dialog with no rollout.
    if (!dlg->map()) {
        dlg->DeleteThis();
        return nullptr;
    }
    return dlg;
}

}  // namespace LumoUtils
