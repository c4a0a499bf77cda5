#include "plugin_entry.h"

#include <host/custcont.h>

HINSTANCE hInstance = nullptr;

namespace {
int controlsInitialised = 0;
char stringBuffer[256];
}  // namespace

BOOL DllMain(HINSTANCE module, DWORD, LPVOID) {
    // Whatever the reason: a host may call with thread notifications before process attach.
    hInstance = module;
    if (!controlsInitialised) {
        controlsInitialised = 1;
        InitCustomControls(hInstance);
        InitCommonControls();
    }
    return TRUE;
}

const char* GetString(int id) {
    if (!hInstance)
        return nullptr;
    return LoadStringA(hInstance, static_cast<UINT>(id), stringBuffer, sizeof stringBuffer)
               ? stringBuffer
               : nullptr;
}

// Weak: a library whose string 1 is something else gives its description as a constant.
__attribute__((weak)) const char* LibDescription() {
    return GetString(1);
}

unsigned long LibVersion() {
    return LumoUtils::kHostSdkVersion;
}
