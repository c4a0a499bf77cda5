/*
 * Loads plug-in modules through dlopen behind the Windows loader calls, and serves the strings,
 * dialogs and bitmaps a module publishes. A load settles the path, checks the ELF headers, maps
 * the file, puts its two tables into a HINSTANCE__ record, lists the record and then calls
 * DllMain; a failing step leaves its reason in a per-thread string. FreeLibrary undoes these steps
 * in reverse. Later lookups use the table pointers kept in the record, so they need a handle that
 * has not been freed. Separate mutexes guard the loaded modules and the search folders.
 */
#include "win/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The loader's record of one module. A handle stays valid until FreeLibrary.
struct HINSTANCE__ {
    // Null only in the main program's record, when that could not be opened; the calls that use
    // dlsym test for it.
    void* dl = nullptr;
    std::string path;
    // Both tables are looked up once, at load, and stay null if the module has no accessor for
    // them.
    const win::ResourceTable* resources = nullptr;
    const win::ExportTable* exports = nullptr;
    bool attached = false;  // its entry routine has seen process attach
};

namespace {

// Per thread, so a failed load on one thread does not overwrite the reason another is about to
// read.
thread_local std::string lastLoadError;

template <typename Table>
const Table* lookUpTable(void* dl, const char* symbol) {
    using Accessor = const Table* (*)();
    // The symbol names a function that returns the table, not the table itself. A module without
    // it is still loaded.
    auto fn = reinterpret_cast<Accessor>(dlsym(dl, symbol));
    return fn ? fn() : nullptr;
}

#if defined(__x86_64__)
// A build for any other machine stops at the use of kMachine, which then has no definition.
constexpr Elf64_Half kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kMachine = EM_AARCH64;
#endif

// A range [offset, offset + size) that lies inside a file of `fileSize` bytes.
bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    // Subtracting avoids the overflow that offset + size could have. Offset 90 with size 20 in a
    // file of 100 fails, as 20 > 10; the first test keeps the subtraction from going below zero.
    return offset <= fileSize && size <= fileSize - offset;
}

// The system loader maps a module's segments as its program headers place them, and a file
// shorter than they say faults on first touch (SIGBUS) instead of failing to open. So the file
// is read and its headers checked against its size first; the empty string means it holds.
std::string checkModuleFile(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string("cannot be opened: ") + std::strerror(errno);
    // Closes the descriptor on every return path below.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    // A directory can be opened for reading too, and st_size is the length of the contents only
    // for a regular file.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return "is not a regular file";
    const auto size = static_cast<std::uint64_t>(st.st_size);
    Elf64_Ehdr eh{};
    // The header takes 64 bytes, so an empty file or one of 40 bytes gives a short read and ends
    // here.
    if (pread(fd, &eh, sizeof eh, 0) != static_cast<ssize_t>(sizeof eh) ||
        std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
        return "is not a shared library (no ELF header)";
    // The entry size is checked as well, because the program headers are read below straight into
    // an array of Elf64_Phdr.
    if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
        eh.e_type != ET_DYN || eh.e_machine != kMachine || eh.e_phentsize != sizeof(Elf64_Phdr))
        return "is not a shared library of this machine";
    // Widened before multiplying. With 13 headers of 56 bytes at offset 64, the file must hold at
    // least 64 + 728 = 792 bytes.
    const std::uint64_t phBytes = std::uint64_t(eh.e_phnum) * sizeof(Elf64_Phdr);
    if (eh.e_phnum == 0 || !inside(eh.e_phoff, phBytes, size))
        return "is cut short or damaged: its program headers lie outside the file";
    // Linkers usually put this table at the end, so it reveals a file short by one byte whose
    // segments are still whole. A count of 0 is allowed, as running the module does not need
    // sections.
    if (eh.e_shnum != 0 && !inside(eh.e_shoff, std::uint64_t(eh.e_shnum) * eh.e_shentsize, size))
        return "is cut short: its section headers end past its " + std::to_string(size) + " bytes";
    std::vector<Elf64_Phdr> ph(eh.e_phnum);
    if (pread(fd, ph.data(), phBytes, static_cast<off_t>(eh.e_phoff)) !=
        static_cast<ssize_t>(phBytes))
        return "cannot be read";
    // p_filesz is compared, not p_memsz: what a segment has beyond its file bytes is filled with
    // zeros and needs nothing from the file.
    for (const Elf64_Phdr& p : ph)
        if ((p.p_type == PT_LOAD || p.p_type == PT_DYNAMIC) &&
            !inside(p.p_offset, p.p_filesz, size))
            return "is cut short: a segment ends at byte " +
                   std::to_string(p.p_offset + p.p_filesz) + " of its " + std::to_string(size);
    return {};
}

HINSTANCE__* newModule(void* dl, std::string path) {
    // The values follow the field order of HINSTANCE__; `attached` is left out and starts as
    // false.
    return new HINSTANCE__{dl, std::move(path),
                           lookUpTable<win::ResourceTable>(dl, LUMO_RESOURCE_SYMBOL),
                           lookUpTable<win::ExportTable>(dl, LUMO_EXPORT_TABLE_SYMBOL)};
}

// Modules open now, in load order, so that a module can be found by its file name.
std::mutex loadedLock;
// Each load adds an entry, even for a file already open, and each needs its own FreeLibrary. The
// main program's record is not listed.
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
    // Either slash ends a folder, so "plug\Probe.dlo" gives "Probe.dlo". A path that ends in a
    // slash gives an empty name.
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool sameNameAnyCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters for bytes above 127: std::tolower is undefined for the negative
               // values a signed char would pass.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR path) {
    return LoadLibraryExA(path, nullptr, 0);
}

namespace {

std::mutex searchLock;
std::vector<std::string> searchFolders;

std::string applicationFolder() {
    char buffer[4096];
    // readlink writes no terminator, so the string is built from the returned length. On failure
    // the folder is empty and findModuleFile skips it.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string exe(buffer, std::size_t(n));
    std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

bool regularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

namespace win {

void addModuleSearchFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(searchLock);
    // The order of adding is the order of searching; an empty or repeated folder is ignored.
    if (!folder.empty() &&
        std::find(searchFolders.begin(), searchFolders.end(), folder) == searchFolders.end())
        searchFolders.push_back(folder);
}

void clearModuleSearchFolders() {
    std::lock_guard<std::mutex> guard(searchLock);
    searchFolders.clear();
}

std::string findModuleFile(const char* name) {
    // The application's folder comes first, so a module there wins over one of the same name in an
    // added folder.
    std::vector<std::string> folders{applicationFolder()};
    {
        // The list is copied under the lock, and the disk is searched after its release.
        std::lock_guard<std::mutex> guard(searchLock);
        folders.insert(folders.end(), searchFolders.begin(), searchFolders.end());
    }
    for (const std::string& folder : folders)
        if (!folder.empty() && regularFile(folder + "/" + name))
            return folder + "/" + name;
    return {};
}

}  // namespace win

HMODULE LoadLibraryExA(LPCSTR path, HANDLE, DWORD flags) {
    lastLoadError.clear();
    if (!path || !*path) {
        lastLoadError = "no file name";
        return nullptr;
    }
    // Declared out here because `path` may point into it until the load is done.
    std::string found;
    // A bare name is looked for only in our own folders; handed to dlopen as it is, it would be
    // searched for in the system's library folders. A name with either slash is used as given.
    if (!std::strchr(path, '/') && !std::strchr(path, '\\')) {
        found = win::findModuleFile(path);
        if (found.empty()) {
            lastLoadError = "not in the application's folder or a plug-in folder";
            return nullptr;
        }
        path = found.c_str();
    }
    if (std::string why = checkModuleFile(path); !why.empty()) {
        lastLoadError = why;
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
    // Listed before DllMain runs, so that the module can already be found by name from its entry
    // routine. No lock is held during that call, so it may load further modules.
    remember(module);
    // `attached` stays false here, so FreeLibrary sends no detach unless callEntryRoutine has sent
    // an attach in between.
    if (flags & DONT_RESOLVE_DLL_REFERENCES)
        return module;
    module->attached = true;
    if (auto entry = reinterpret_cast<DllEntryProc>(dlsym(dl, "DllMain"))) {
        // On refusal the record leaves the list before its code is unmapped and its memory freed.
        // No detach follows.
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
    // Detach goes only to a module that saw attach, and has to run before dlclose, which may unmap
    // its code.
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
    // The table comes first because it can hold decorated names with an '@', which are kept from
    // dlsym below. A name not found here is still tried there if it has none.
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
        // Built on the first call and kept for the whole run. Its path is empty, so
        // GetModuleFileNameA returns 0 for it.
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
    // If two modules share a file name, the one loaded first is returned.
    std::lock_guard lock(loadedLock);
    for (HINSTANCE__* module : loaded)
        if (sameNameAnyCase(fileNameOf(module->path), wanted))
            return module;
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (!module || !buffer || size == 0)
        return 0;
    // A path of 20 characters with size 8 is cut to 7 plus the terminator, and 7 is returned.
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
    // Keeps FreeLibrary in step: after an attach sent here it will send detach, and after a detach
    // sent here it will not send a second one.
    if (reason == DLL_PROCESS_ATTACH)
        module->attached = true;
    if (reason == DLL_PROCESS_DETACH)
        module->attached = false;
    return entry(module, reason, nullptr);
}

}  // namespace win

// LoadLibraryExA and FreeLibrary send no thread notices, so there is nothing to switch off.
BOOL DisableThreadLibraryCalls(HMODULE module) {
    return module ? TRUE : FALSE;
}

// The pointer is good until the next load on the same thread, which clears the string. It is empty
// after a success.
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

const BitmapResource* findBitmap(HINSTANCE module, int bitmapId) {
    const ResourceTable* table = moduleResources(module);
    if (!table)
        return nullptr;
    for (int i = 0; i < table->numBitmaps; ++i) {
        const BitmapResource& b = table->bitmaps[i];
        // The first entry with the id decides: if it has no pixels or a side outside 1 to 16384,
        // the answer is null and later entries are not tried.
        if (b.id == bitmapId)
            return b.pixels && b.width > 0 && b.height > 0 && b.width <= (1 << 14) &&
                           b.height <= (1 << 14)
                       ? &b
                       : nullptr;
    }
    return nullptr;
}

}  // namespace win

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Emptied first, so that an unknown id or a module without a table leaves an empty string.
    buffer[0] = '\0';
    const win::ResourceTable* table = win::moduleResources(module);
    if (!table)
        return 0;
    for (int i = 0; i < table->numStrings; ++i) {
        if (table->strings[i].id != id)
            continue;
        const char* text = table->strings[i].text;
        // "Probe module" has 12 characters; with size 4 the smaller of 12 and 3 is taken, giving
        // "Pro" and 3.
        int n = static_cast<int>(std::min<std::size_t>(std::strlen(text), size - 1));
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
        return n;
    }
    return 0;
}
