#include "win/module.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The loader's record of one module. A handle stays valid until FreeLibrary.
struct HINSTANCE__ {
    void* dl = nullptr;
    std::string path;
    const win::ResourceTable* resources = nullptr;
    const win::ExportTable* exports = nullptr;
    bool attached = false;  // its entry routine has seen process attach
};

namespace {

thread_local std::string lastLoadError;

template <typename Table>
const Table* lookUpTable(void* dl, const char* symbol) {
    using Accessor = const Table* (*)();
    auto fn = reinterpret_cast<Accessor>(dlsym(dl, symbol));
    return fn ? fn() : nullptr;
}

HINSTANCE__* newModule(void* dl, std::string path) {
    return new HINSTANCE__{dl, std::move(path),
                           lookUpTable<win::ResourceTable>(dl, LUMO_RESOURCE_SYMBOL),
                           lookUpTable<win::ExportTable>(dl, LUMO_EXPORT_TABLE_SYMBOL)};
}

// Modules open now, in load order, so that a module can be found by its file name.
std::mutex loadedLock;
std::vector<HINSTANCE__*> loaded;

void remember(HINSTANCE__* module) {
    std::lock_guard lock(loadedLock);
    loaded.push_back(module);
}

void forget(HINSTANCE__* module) {
    std::lock_guard lock(loadedLock);
    std::erase(loaded, module);
}

std::string_view fileNameOf(std::string_view path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool sameNameAnyCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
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
    auto* module = newModule(dl, path);
    remember(module);
    if (flags & DONT_RESOLVE_DLL_REFERENCES)
        return module;
    module->attached = true;
    if (auto entry = reinterpret_cast<DllEntryProc>(dlsym(dl, "DllMain"))) {
        if (!entry(module, DLL_PROCESS_ATTACH, nullptr)) {
            lastLoadError = "its entry routine refused process attach";
            forget(module);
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
    forget(module);
    dlclose(module->dl);
    delete module;
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module || !module->dl || !name)
        return nullptr;
    if (const win::ExportTable* table = module->exports)
        for (int i = 0; i < table->numEntries; ++i)
            if (std::strcmp(table->entries[i].name, name) == 0)
                return table->entries[i].address;
    // The system loader would read everything after an '@' as a symbol version.
    if (std::strchr(name, '@'))
        return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module->dl, name));
}

HMODULE GetModuleHandleA(LPCSTR name) {
    if (!name) {
        static HINSTANCE__* self = [] {
            void* dl = dlopen(nullptr, RTLD_NOW);
            return dl ? newModule(dl, "") : new HINSTANCE__{};
        }();
        return self;
    }
    // A module that is already loaded, found by its file name in any case; nothing is loaded.
    std::string_view wanted = fileNameOf(name);
    if (wanted.empty())
        return nullptr;
    std::lock_guard lock(loadedLock);
    for (HINSTANCE__* module : loaded)
        if (sameNameAnyCase(fileNameOf(module->path), wanted))
            return module;
    return nullptr;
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
