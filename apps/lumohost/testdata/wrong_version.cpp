// A library built against another host SDK: the loader must stop at LibVersion.
#include <cstdlib>

#include <windows.h>

class ClassDesc;

LUMO_EXPORT BOOL DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
LUMO_EXPORT const char* LibDescription() {
    return "Library of another host version";
}
LUMO_EXPORT unsigned long LibVersion() {
    return 12345;
}
// Reaching either of these means the loader called into a library it should have refused.
LUMO_EXPORT int LibNumberClasses() {
    std::abort();
}
LUMO_EXPORT ClassDesc* LibClassDesc(int) {
    std::abort();
}
