/*
 * Opens and closes material-editor parameter maps through the host's panel maps, and keeps one
 * list that ties class descriptors to their compatibility objects. Loading a descriptor removes
 * its earlier entry first, so a class has at most one.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/imtl_params.h"
#include "host/imtlrender_compat.h"
#include "host/mparammap2.h"
#include "rollup_pages.h"

namespace {

// The pointers are not owned: dropping an entry deletes neither object.
struct Compatibility {
    ClassDesc* cd;
    std::string name;
    IMtlRender_Compatibility_MtlBase* compat;
};
// Built on first use, so a registration made during static initialisation still finds a
// constructed list.
std::vector<Compatibility>& compatibilities() {
    static std::vector<Compatibility> all;
    return all;
}

}  // namespace

IParamMap2* CreateMParamMap2(MapID mapId, IParamBlock2* block, IMtlParams* mtlParams,
                             HINSTANCE module, HWND, TexDADMgr*, MtlDADMgr*,
                             const win::DialogTemplate* dialog, const char* title, DWORD flags,
                             ParamMap2UserDlgProc* proc, HWND, int category) {
    return host::openPanelMap(mapId, block, mtlParams, module, dialog, title, flags, proc,
                              category);
}

void DestroyMParamMap2(IParamMap2* map) {
    host::closePanelMap(map);
}

IMtlRender_Compatibility_MtlBase::~IMtlRender_Compatibility_MtlBase() = default;

void LoadDescriptor(Interface_ID, const char* name, int, ClassDesc* cd,
                    IMtlRender_Compatibility_MtlBase* compat) {
    UnloadDescriptor(cd);
    // A null name is stored as an empty string, since std::string cannot be built from null.
    compatibilities().push_back({cd, name ? name : "", compat});
}

IMtlRender_Compatibility_MtlBase* GetMtlRenderCompatibility(ClassDesc* cd) {
    for (const Compatibility& c : compatibilities())
        if (c.cd == cd)
            return c.compat;
    return nullptr;
}

// Does nothing if the class has no entry, which LoadDescriptor relies on.
void UnloadDescriptor(ClassDesc* cd) {
    auto& all = compatibilities();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& c) { return c.cd == cd; }),
              all.end());
}
