// A tiny module for the loader tests: it records the entry calls it receives.
#include <windows.h>

namespace {

const win::StringResource strings[] = {{1, "Probe module"}, {7, "seven"}};
// Bitmap 5 is 3 x 2 pixels; bitmap 6 claims pixels it doesn't have.
const DWORD pixels[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                        RGB(1, 2, 3),   RGB(4, 5, 6),   RGB(7, 8, 9)};
const win::BitmapResource bitmaps[] = {{5, 3, 2, pixels}, {6, 0, 2, pixels}};
// Dialog 9: a picture of bitmap 5, one of the broken bitmap 6 and one of a missing bitmap.
const win::ControlTemplate pictureControls[] = {
    {1, win::ControlKind::Picture, "", false, false, {}, nullptr, 0, 5},
    {2, win::ControlKind::Picture, "", false, false, {}, nullptr, 0, 6},
    {3, win::ControlKind::Picture, "", false, false, {}, nullptr, 0, 99}};
const win::DialogTemplate dialogs[] = {{9, "Pictures", pictureControls, 3}};
const win::ResourceTable resources = {strings, 2, dialogs, 1, bitmaps, 2};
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
