#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/imtl_params.h"
#include "host/imtlrender_compat.h"
#include "host/mparammap2.h"
#include "rollup_pages.h"

IMtlParams::~IMtlParams() {
    for (const RollupPage& r : rollups_)
        DestroyWindow(r.window);
}

HWND IMtlParams::AddRollupPage(HINSTANCE module, const win::DialogTemplate* dialog, DLGPROC proc,
                               const char* title, LPARAM param, DWORD, int category) {
    return host::addRollupPage(rollups_, module, dialog, proc, title, param, category);
}

void IMtlParams::DeleteRollupPage(HWND page) {
    host::deleteRollupPage(rollups_, page);
}

namespace {

// The editor each open material-editor map belongs to, so closing it removes its page there.
std::vector<std::pair<IParamMap2*, IMtlParams*>>& openEditorMaps() {
    static std::vector<std::pair<IParamMap2*, IMtlParams*>> maps;
    return maps;
}

struct Compatibility {
    ClassDesc* cd;
    std::string name;
    IMtlRender_Compatibility_MtlBase* compat;
};
std::vector<Compatibility>& compatibilities() {
    static std::vector<Compatibility> all;
    return all;
}

}  // namespace

IParamMap2* CreateMParamMap2(MapID mapId, IParamBlock2* block, IMtlParams* mtlParams,
                             HINSTANCE module, HWND, TexDADMgr*, MtlDADMgr*,
                             const win::DialogTemplate* dialog, const char* title, DWORD flags,
                             ParamMap2UserDlgProc* proc, HWND, int category) {
    if (!block || !mtlParams || !dialog)
        return nullptr;
    auto* map = new IParamMap2(block, proc, mapId);
    block->SetMap(map, mapId);
    HWND page = mtlParams->AddRollupPage(module, dialog, &IParamMap2::DialogProc, title,
                                         reinterpret_cast<LPARAM>(map), flags, category);
    if (!page) {
        delete map;
        return nullptr;
    }
    openEditorMaps().emplace_back(map, mtlParams);
    return map;
}

void DestroyMParamMap2(IParamMap2* map) {
    if (!map)
        return;
    auto& maps = openEditorMaps();
    auto it = std::find_if(maps.begin(), maps.end(), [&](const auto& e) { return e.first == map; });
    if (it != maps.end()) {
        if (map->GetHWnd())
            it->second->DeleteRollupPage(map->GetHWnd());
        maps.erase(it);
    }
    delete map;
}

IMtlRender_Compatibility_MtlBase::~IMtlRender_Compatibility_MtlBase() = default;

void LoadDescriptor(Interface_ID, const char* name, int, ClassDesc* cd,
                    IMtlRender_Compatibility_MtlBase* compat) {
    UnloadDescriptor(cd);
    compatibilities().push_back({cd, name ? name : "", compat});
}

IMtlRender_Compatibility_MtlBase* GetMtlRenderCompatibility(ClassDesc* cd) {
    for (const Compatibility& c : compatibilities())
        if (c.cd == cd)
            return c.compat;
    return nullptr;
}

void UnloadDescriptor(ClassDesc* cd) {
    auto& all = compatibilities();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& c) { return c.cd == cd; }),
              all.end());
}
