// The rollup pages a panel (the command panel, the material editor) keeps: made from a dialog
// template, listed with their title and category, destroyed when deleted.
#pragma once

#include <algorithm>
#include <vector>

#include "host/interface.h"

namespace host {

// The new page, or null when there is no dialog or its window cannot be made.
inline HWND addRollupPage(std::vector<RollupPage>& pages, HINSTANCE module,
                          const win::DialogTemplate* dialog, DLGPROC proc, const char* title,
                          LPARAM param, int category) {
    if (!dialog)
        return nullptr;
    HWND page = CreateDialogIndirectParamA(module, dialog, nullptr, proc, param);
    if (page)
        pages.push_back({page, title ? title : "", category});
    return page;
}

// A page the list does not hold is left alone.
inline void deleteRollupPage(std::vector<RollupPage>& pages, HWND page) {
    auto it = std::find_if(pages.begin(), pages.end(),
                           [&](const RollupPage& r) { return r.window == page; });
    if (it == pages.end())
        return;
    pages.erase(it);
    DestroyWindow(page);
}

}  // namespace host

class RollupPanel;
class IParamBlock2;
class IParamMap2;
class ParamMap2UserDlgProc;

namespace host {

// A parameter map on a page of the panel (material editor, render dialog), bound to map
// `mapId` of the block; null when anything is missing. closePanelMap removes the page from
// the panel it was opened on, unless that panel is gone, and frees the map.
IParamMap2* openPanelMap(int mapId, IParamBlock2* block, RollupPanel* panel, HINSTANCE module,
                         const win::DialogTemplate* dialog, const char* title, DWORD flags,
                         ParamMap2UserDlgProc* proc, int category);
void closePanelMap(IParamMap2* map);
// A panel going away: its maps no longer remove pages from it.
void forgetPanel(RollupPanel* panel);

}  // namespace host
