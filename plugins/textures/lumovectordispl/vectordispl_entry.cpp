// The entry code of the library holding the bake material and the normal map. It keeps no
// string table of its own, and takes no thread notifications.
#include <host/custcont.h>
#include <plugin_entry.h>

#include "normal_map.h"
#include "vector_displ_bake.h"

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
        DisableThreadLibraryCalls(hInstance);
    return TRUE;
}

const char* LibDescription() {
    return "LumoVectorDisplBake and LumoNormalMap plugins";
}

unsigned long LibVersion() {
    return LumoUtils::kHostSdkVersion;
}

namespace {
ClassDesc* bakeDesc() {
    return GetVectorDisplBakeDesc();
}
ClassDesc* normalMapDesc() {
    return GetLumoNormalMapDesc();
}
}  // namespace

LUMO_PLUGIN_CLASSES(bakeDesc, normalMapDesc)
