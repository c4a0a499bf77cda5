// The entry code of the softbox library: its one class, and on process attach the window
// class of the gradient control that its gradients rollout shows.
#include <host/custcont.h>
#include <plugin_entry.h>

#include "gradient_control.h"
#include "softbox.h"

HINSTANCE hInstance = nullptr;

namespace {
int controlsInitialised = 0;
}  // namespace

BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    hInstance = module;
    if (!controlsInitialised) {
        controlsInitialised = 1;
        InitCustomControls(hInstance);
        InitCommonControls();
    }
    if (reason == DLL_PROCESS_ATTACH)
        CIWnd::RegisterWindowClass(hInstance, GradientControl::kClassName,
                                   &GradientControl::create);
    return TRUE;
}

const char* LibDescription() {
    return "LumoSoftbox plugin";
}

unsigned long LibVersion() {
    return LumoUtils::kHostSdkVersion;
}

namespace {
ClassDesc* softboxDesc() {
    return GetSoftboxDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(softboxDesc)
