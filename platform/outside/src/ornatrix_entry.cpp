// The Ornatrix plug-in module: its two hair classes, and its core library OrnaCore.dll, which
// it loads from its own folder when it is loaded and frees when it goes.
#include <windows.h>

#include "beside_self.h"
#include "ornatrix_hair.h"

namespace {
HMODULE core = nullptr;
}

LUMO_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH && !core)
        core = outside::loadBesideSelf(module, kOrnaCoreModule);
    if (reason == DLL_PROCESS_DETACH && core) {
        FreeLibrary(core);
        core = nullptr;
    }
    return TRUE;
}

LUMO_EXPORT const char* LibDescription() {
    return "Ornatrix (stand-in)";
}
LUMO_EXPORT unsigned long LibVersion() {
    return 779886080;
}
LUMO_EXPORT int LibNumberClasses() {
    return 2;
}
LUMO_EXPORT ClassDesc* LibClassDesc(int i) {
    return i == 0   ? outside::GetOrnatrixHairDesc()
           : i == 1 ? outside::GetOrnatrixMeshHairDesc()
                    : nullptr;
}
