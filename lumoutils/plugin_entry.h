// The entry code every deliverable shares: the module handle, string-table lookups and the
// host's library exports. A deliverable compiles plugin_entry.cpp in (entry.cmake) and names
// its classes once with LUMO_PLUGIN_CLASSES.
#pragma once

#include <windows.h>

class ClassDesc;

// The module handle, stored by every call of the entry routine; null before the first.
extern HINSTANCE hInstance;

// The text of string `id` of the module's table, or null when there is no module handle yet
// or no such string. The text stays valid until the next call.
const char* GetString(int id);

namespace LumoUtils {
// The host SDK version every library answers from LibVersion.
constexpr unsigned long kHostSdkVersion = 779886080;
}  // namespace LumoUtils

LUMO_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
LUMO_EXPORT const char* LibDescription();
LUMO_EXPORT unsigned long LibVersion();
LUMO_EXPORT int LibNumberClasses();
LUMO_EXPORT ClassDesc* LibClassDesc(int i);

// Defines LibNumberClasses and LibClassDesc from the functions that answer the library's
// class descriptors, in index order:  LUMO_PLUGIN_CLASSES(GetLumoFurDesc)
#define LUMO_PLUGIN_CLASSES(...)                                                   \
    namespace {                                                                    \
    ClassDesc* (*const lumoClassDescs[])() = {__VA_ARGS__};                        \
    }                                                                              \
    LUMO_EXPORT int LibNumberClasses() {                                           \
        return static_cast<int>(sizeof lumoClassDescs / sizeof lumoClassDescs[0]); \
    }                                                                              \
    LUMO_EXPORT ClassDesc* LibClassDesc(int i) {                                   \
        return i >= 0 && i < LibNumberClasses() ? lumoClassDescs[i]() : nullptr;   \
    }
