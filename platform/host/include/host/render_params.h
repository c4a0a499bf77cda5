// The render dialog's side of a render element's rollouts: the dialog's time and the rollup
// pages it shows for the element being edited. Element dialogs open their parameter maps here.
#pragma once

#include <functional>

#include "host/iparamm2.h"
#include "host/rollup_panel.h"

class ExclList;

class IRendParams : public RollupPanel {
  public:
    using RollupPanel::AddRollupPage;
    // A page from a dialog resource of the module.
    HWND AddRollupPage(HINSTANCE module, int dialogId, DLGPROC proc, const char* title,
                       LPARAM param = 0, DWORD flags = 0, int category = ROLLUP_CAT_STANDARD);
};

// Opens a rollout from `dialog` (generated at run time) bound to map `mapId` of `block` in the
// render dialog; null when the block, the dialog or the template is missing.
IParamMap2* CreateRParamMap2(MapID mapId, IParamBlock2* block, IRendParams* rendParams,
                             HINSTANCE module, const win::DialogTemplate* dialog, const char* title,
                             DWORD flags, ParamMap2UserDlgProc* proc = nullptr,
                             int category = ROLLUP_CAT_STANDARD);
// Closes the rollout and frees the map.
void DestroyRParamMap2(IParamMap2* map);

namespace host {
// The host's include/exclude dialog is a window of its own; headless, a handler installed by
// the caller (a test, a script) plays the user and edits the list. Without one the dialog is
// cancelled and the list is left as it was. Answers whether the list was accepted.
using ExclusionDialogHandler = std::function<bool(ExclList& list, bool shadowOptions)>;
void setExclusionListDialogHandler(ExclusionDialogHandler handler);
bool DoExclusionListDialog(ExclList* list, bool shadowOptions = true);
}  // namespace host
