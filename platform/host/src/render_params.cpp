/*
 * Connects render dialog pages and their parameter maps to the shared panel code, and holds the
 * replaceable handler behind the exclusion list dialog. The handler is shared by the whole
 * process, so it is read and written only under handlerMutex.
 */
#include "host/render_params.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "host/exclusion.h"
#include "rollup_pages.h"

namespace {

std::mutex handlerMutex;
host::ExclusionDialogHandler& exclusionHandler() {
    static host::ExclusionDialogHandler handler;
    return handler;
}

}  // namespace

HWND IRendParams::AddRollupPage(HINSTANCE module, int dialogId, DLGPROC proc, const char* title,
                                LPARAM param, DWORD flags, int category) {
    // Looks the template up by its id, then leaves the page to the overload that takes a template.
    return AddRollupPage(module, win::findDialog(module, dialogId), proc, title, param, flags,
                         category);
}

IParamMap2* CreateRParamMap2(MapID mapId, IParamBlock2* block, IRendParams* rendParams,
                             HINSTANCE module, const win::DialogTemplate* dialog, const char* title,
                             DWORD flags, ParamMap2UserDlgProc* proc, int category) {
    return host::openPanelMap(mapId, block, rendParams, module, dialog, title, flags, proc,
                              category);
}

void DestroyRParamMap2(IParamMap2* map) {
    host::closePanelMap(map);
}

namespace host {

void setExclusionListDialogHandler(ExclusionDialogHandler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex);
    exclusionHandler() = std::move(handler);
}

bool DoExclusionListDialog(ExclList* list, bool shadowOptions) {
    // The handler is copied under the lock and called after its release. Otherwise a handler that
    // installs another one would deadlock, and an open dialog would block other threads.
    ExclusionDialogHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        handler = exclusionHandler();
    }
    return list && handler && handler(*list, shadowOptions);
}

}  // namespace host
