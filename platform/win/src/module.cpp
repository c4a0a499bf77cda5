#include "win/module.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

// The loader's record of one module. A handle stays valid until FreeLibrary.
struct HINSTANCE__ {
    void* dl = nullptr;
    std::string path;
    const win::ResourceTable* resources = nullptr;
    bool attached = false;  // its entry routine has seen process attach
};

namespace {

thread_local std::string lastLoadError;

const win::ResourceTable* lookUpResources(void* dl) {
    using Accessor = const win::ResourceTable* (*)();
    auto fn = reinterpret_cast<Accessor>(dlsym(dl, LUMO_RESOURCE_SYMBOL));
    return fn ? fn() : nullptr;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR path) {
    return LoadLibraryExA(path, nullptr, 0);
}

HMODULE LoadLibraryExA(LPCSTR path, HANDLE, DWORD flags) {
    lastLoadError.clear();
    if (!path || !*path) {
        lastLoadError = "no file name";
        return nullptr;
    }
    // RTLD_LOCAL keeps each module's copies of shared code (its own entry points and
    // statics) apart, as separate plug-in libraries are.
    void* dl = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        const char* err = dlerror();
        lastLoadError = err ? err : "cannot open";
        return nullptr;
    }
    auto* module = new HINSTANCE__{dl, path, lookUpResources(dl)};
    if (flags & DONT_RESOLVE_DLL_REFERENCES)
        return module;
    module->attached = true;
    if (auto entry = reinterpret_cast<DllEntryProc>(dlsym(dl, "DllMain"))) {
        if (!entry(module, DLL_PROCESS_ATTACH, nullptr)) {
            lastLoadError = "its entry routine refused process attach";
            dlclose(dl);
            delete module;
            return nullptr;
        }
    }
    return module;
}

BOOL FreeLibrary(HMODULE module) {
    if (!module || !module->dl)
        return FALSE;
    if (module->attached)
        if (auto entry = reinterpret_cast<DllEntryProc>(dlsym(module->dl, "DllMain")))
            entry(module, DLL_PROCESS_DETACH, nullptr);
    dlclose(module->dl);
    delete module;
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module || !module->dl || !name)
        return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module->dl, name));
}

HMODULE GetModuleHandleA(LPCSTR name) {
    if (name)
        return nullptr;  // only the main program is asked for by the suite
    static HINSTANCE__* self = [] {
        void* dl = dlopen(nullptr, RTLD_NOW);
        return new HINSTANCE__{dl, "", dl ? lookUpResources(dl) : nullptr};
    }();
    return self;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (!module || !buffer || size == 0)
        return 0;
    DWORD n = static_cast<DWORD>(std::min<std::size_t>(module->path.size(), size - 1));
    std::memcpy(buffer, module->path.data(), n);
    buffer[n] = '\0';
    return n;
}

namespace win {

BOOL callEntryRoutine(HMODULE module, DWORD reason) {
    if (!module || !module->dl)
        return FALSE;
    auto entry = reinterpret_cast<DllEntryProc>(dlsym(module->dl, "DllMain"));
    if (!entry)
        return TRUE;
    if (reason == DLL_PROCESS_ATTACH)
        module->attached = true;
    if (reason == DLL_PROCESS_DETACH)
        module->attached = false;
    return entry(module, reason, nullptr);
}

}  // namespace win

BOOL DisableThreadLibraryCalls(HMODULE module) {
    return module ? TRUE : FALSE;
}

const char* LumoLastLoadError() {
    return lastLoadError.c_str();
}

namespace win {

const ResourceTable* moduleResources(HINSTANCE module) {
    return module ? module->resources : nullptr;
}

const DialogTemplate* findDialog(HINSTANCE module, int dialogId) {
    const ResourceTable* table = moduleResources(module);
    if (!table)
        return nullptr;
    for (int i = 0; i < table->numDialogs; ++i)
        if (table->dialogs[i].id == dialogId)
            return &table->dialogs[i];
    return nullptr;
}

}  // namespace win

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    const win::ResourceTable* table = win::moduleResources(module);
    if (!table)
        return 0;
    for (int i = 0; i < table->numStrings; ++i) {
        if (table->strings[i].id != id)
            continue;
        const char* text = table->strings[i].text;
        int n = static_cast<int>(std::min<std::size_t>(std::strlen(text), size - 1));
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
        return n;
    }
    return 0;
}
