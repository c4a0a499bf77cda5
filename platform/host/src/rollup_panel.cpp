/*
 * Manages the rollup pages of a panel and the parameter maps shown on them. A list outside the
 * panels records which panel each open map belongs to, so a map can be closed before or after its
 * panel goes away. The list owns neither side: maps are freed by closePanelMap, and pages by their
 * panel.
 */
#include "host/rollup_panel.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "host/iparamm2.h"
#include "rollup_pages.h"

namespace {

// The panel each open map's page is on.
std::vector<std::pair<IParamMap2*, RollupPanel*>>& openMaps() {
    static std::vector<std::pair<IParamMap2*, RollupPanel*>> maps;
    return maps;
}

}  // namespace

RollupPanel::~RollupPanel() {
    // Comes first so that a later closePanelMap finds no entry and only frees the map, without
    // touching the destroyed panel.
    host::forgetPanel(this);
    for (const RollupPage& r : rollups_)
        DestroyWindow(r.window);
}

HWND RollupPanel::AddRollupPage(HINSTANCE module, const win::DialogTemplate* dialog, DLGPROC proc,
                                const char* title, LPARAM param, DWORD, int category) {
    return host::addRollupPage(rollups_, module, dialog, proc, title, param, category);
}

void RollupPanel::DeleteRollupPage(HWND page) {
    host::deleteRollupPage(rollups_, page);
}

namespace host {

IParamMap2* openPanelMap(int mapId, IParamBlock2* block, RollupPanel* panel, HINSTANCE module,
                         const win::DialogTemplate* dialog, const char* title, DWORD flags,
                         ParamMap2UserDlgProc* proc, int category) {
    if (!block || !panel || !dialog)
        return nullptr;
    // The map must exist before the page, because its address is handed to the dialog procedure
    // while the window is being created.
    auto* map = new IParamMap2(block, proc, MapID(mapId));
    block->SetMap(map, MapID(mapId));
    HWND page = panel->AddRollupPage(module, dialog, &IParamMap2::DialogProc, title,
                                     reinterpret_cast<LPARAM>(map), flags, category);
    if (!page) {
        delete map;  // which unbinds it from the block
        return nullptr;
    }
    openMaps().emplace_back(map, panel);
    return map;
}

void closePanelMap(IParamMap2* map) {
    if (!map)
        return;
    auto& maps = openMaps();
    auto it = std::find_if(maps.begin(), maps.end(), [&](const auto& e) { return e.first == map; });
    if (it != maps.end()) {
        // The page goes before the map, since its dialog procedure was given the map's address.
        if (map->GetHWnd())
            it->second->DeleteRollupPage(map->GetHWnd());
        maps.erase(it);
    }
    delete map;
}

void forgetPanel(RollupPanel* panel) {
    auto& maps = openMaps();
    maps.erase(
        std::remove_if(maps.begin(), maps.end(), [&](const auto& e) { return e.second == panel; }),
        maps.end());
}

}  // namespace host
