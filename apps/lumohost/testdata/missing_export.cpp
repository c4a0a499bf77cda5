// A library without LibClassDesc: the loader must refuse it before running any of its code.
#include <cstdlib>

#include <windows.h>

LUMO_EXPORT BOOL DllMain(HINSTANCE, DWORD, LPVOID) {
    std::abort();
}
LUMO_EXPORT const char* LibDescription() {
    std::abort();
}
LUMO_EXPORT unsigned long LibVersion() {
    std::abort();
}
LUMO_EXPORT int LibNumberClasses() {
    std::abort();
}
