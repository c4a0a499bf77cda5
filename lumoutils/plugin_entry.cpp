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

// A library whose string 1 serves another purpose names its description's id at build time,
// or defines its own description, which takes the place of this weak one.
#ifndef LUMO_DESCRIPTION_STRING
#define LUMO_DESCRIPTION_STRING 1
#endif

__attribute__((weak)) const char* LibDescription() {
    return GetString(LUMO_DESCRIPTION_STRING);
}

unsigned long LibVersion() {
    return LumoUtils::kHostSdkVersion;
}
