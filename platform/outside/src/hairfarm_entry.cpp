// The Hair Farm plug-in module.
#include <windows.h>

#include "hairfarm_object.h"

// No load or unload work is needed.
LUMO_EXPORT BOOL DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
LUMO_EXPORT const char* LibDescription() {
    return "Hair Farm (stand-in)";
}
LUMO_EXPORT unsigned long LibVersion() {
    return 779886080;
}
LUMO_EXPORT int LibNumberClasses() {
    return 1;
}
// Index 0 is the single class LibNumberClasses announces; another index answers null.
LUMO_EXPORT ClassDesc* LibClassDesc(int i) {
    return i == 0 ? outside::GetHairFarmDesc() : nullptr;
}
