// The Particle Flow plug-in module: the source a scene lists and the groups that hold its
// particles, and Particle Flow's library ParticleFlow.dll, which it is linked with: loaded from
// its own folder when the module is loaded, freed when it goes.
#include <windows.h>

#include "beside_self.h"
#include "particle_flow.h"

namespace {
HMODULE library = nullptr;
}

LUMO_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH && !library)
        library = outside::loadBesideSelf(module, kParticleFlowModule);
    if (reason == DLL_PROCESS_DETACH && library) {
        FreeLibrary(library);
        library = nullptr;
    }
    return TRUE;
}

LUMO_EXPORT const char* LibDescription() {
    return "Particle Flow (stand-in)";
}
LUMO_EXPORT unsigned long LibVersion() {
    return 779886080;
}
LUMO_EXPORT int LibNumberClasses() {
    return 2;
}
LUMO_EXPORT ClassDesc* LibClassDesc(int i) {
    return i == 0   ? outside::GetParticleFlowSourceDesc()
           : i == 1 ? outside::GetParticleGroupDesc()
                    : nullptr;
}
