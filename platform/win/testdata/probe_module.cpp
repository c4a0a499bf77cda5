// A tiny module for the loader tests: it records the entry calls it receives.
#include <windows.h>

namespace {

const win::StringResource strings[] = {{1, "Probe module"}, {7, "seven"}};
const win::ResourceTable resources = {strings, 2, nullptr, 0};
int attachCalls = 0;
int detachCalls = 0;
HINSTANCE stored = nullptr;

// Stands for a C++ member exported under its decorated name.
float halve(float x) {
    return x / 2;
}
const win::ExportEntry decorated[] = {
    {"?Halve@Probe@@QEAAMM@Z", reinterpret_cast<void (*)()>(&halve)}};
const win::ExportTable exports = {decorated, 1};

}  // namespace

LUMO_RESOURCE_TABLE(resources)
LUMO_EXPORT_TABLE(exports)

LUMO_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    stored = module;
    if (reason == DLL_PROCESS_ATTACH)
        ++attachCalls;
    if (reason == DLL_PROCESS_DETACH)
        ++detachCalls;
    return TRUE;
}

LUMO_EXPORT int ProbeAttachCalls() {
    return attachCalls;
}
LUMO_EXPORT HINSTANCE ProbeStoredHandle() {
    return stored;
}
