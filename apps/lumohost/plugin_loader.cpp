/*
 * Turns a folder of plug-in files into loaded libraries whose classes the host can look up. The
 * folder scan filters and sorts the candidates, then hands them one at a time to load(), which
 * checks exports, entry routine, version, class count and class identities in that order. A
 * library that passes enters the shared ClassDirectory and loaded_; one that fails is freed and
 * leaves its reason in refused_. Lookups by name or by owner walk loaded_, and the destructor
 * takes the classes out of the directory again.
 */
#include "plugin_loader.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/classdesc.h"

namespace lumohost {

namespace {

using DescriptionProc = const char* (*)();
using VersionProc = unsigned long (*)();
using CountProc = int (*)();
using ClassDescProc = ClassDesc* (*)(int);

// load() tests these in order and reports the first one absent, so a library lacking several is
// refused for the earliest in this list.
const char* const kEntryPoints[] = {"DllMain", "LibDescription", "LibVersion", "LibNumberClasses",
                                    "LibClassDesc"};

// Upper bound on classes per library: a corrupt count must not make us walk wild indices.
constexpr int kMaxClassesPerLibrary = 4096;

// Names a class in refusal messages, e.g. "LumoFur Class_ID(0x527763c6, 0x26b35193)". A class with
// a null name still gets its id printed, after "a class".
std::string classText(ClassDesc* cd) {
    char id[64];
    std::snprintf(id, sizeof id, "Class_ID(0x%08x, 0x%08x)", cd->ClassID().PartA(),
                  cd->ClassID().PartB());
    return std::string(cd->ClassName() ? cd->ClassName() : "a class") + " " + id;
}

}  // namespace

bool isPluginFile(const std::string& path) {
    static const char* const extensions[] = {".dlo", ".dlm", ".dlt", ".dlv", ".dlu",
                                             ".dlr", ".dle", ".dlc", ".gup"};
    // The extension runs from the last dot and is compared exactly as spelled: "a.dlo" passes,
    // "a.dlo.bak" yields ".bak" and does not.
    std::string ext = std::filesystem::path(path).extension().string();
    return std::find(std::begin(extensions), std::end(extensions), ext) != std::end(extensions);
}

PluginSet::~PluginSet() {
    // Unload in reverse order of loading, as the host does at exit.
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
        // The directory must forget the classes while their module is still loaded; after
        // FreeLibrary it would hold pointers handed out by a library that is gone.
        for (ClassDesc* cd : it->classes)
            host::ClassDirectory::instance().remove(cd);
        FreeLibrary(it->module);
    }
}

void PluginSet::loadFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        refused_.push_back({folder, "cannot read the plug-in folder: " + ec.message()});
        return;
    }
    // One entry that can't be looked at (a symlink loop, a file gone or unreadable) is
    // refused on its own; the rest of the folder still loads.
    std::vector<std::string> files;
    // The error_code form of increment does not throw: on failure the iterator becomes the end
    // iterator, so the loop stops and ec is examined below.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        if (!isPluginFile(path))
            continue;
        std::error_code entryError;
        // Symbolic links are followed, so a link to a plug-in counts as a regular file.
        const bool regular = it->is_regular_file(entryError);
        if (entryError)
            refused_.push_back({path, "cannot be read: " + entryError.message()});
        else if (!regular)
            refused_.push_back({path, "is not a file"});
        else
            files.push_back(path);
    }
    if (ec)
        refused_.push_back({folder, "cannot read the rest of the plug-in folder: " + ec.message()});
    // Directory iteration has no defined order. Sorting makes it predictable which of two
    // libraries with the same class loads first and which is refused.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        load(file);
}

bool PluginSet::load(const std::string& path) {
    // Shared exit for every failed check: unloads the module if there is one, records the reason
    // and yields false for load() to return. Nothing has been added to the directory by then, so
    // there is nothing to take back.
    auto refuse = [&](HMODULE module, std::string reason) {
        if (module)
            FreeLibrary(module);
        refused_.push_back({path, std::move(reason)});
        return false;
    };
    // Look at the exports before running any of the library's code.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!module)
        return refuse(nullptr, std::string("cannot be loaded: ") + LumoLastLoadError());
    for (const char* name : kEntryPoints)
        if (!GetProcAddress(module, name))
            return refuse(module, std::string("lacks the entry point ") + name);

    // Opening with DONT_RESOLVE_DLL_REFERENCES does not run the entry routine, so it is called
    // here, before any of the Lib functions.
    if (!win::callEntryRoutine(module, DLL_PROCESS_ATTACH))
        return refuse(module, "its entry routine refused process attach");
    auto description = reinterpret_cast<DescriptionProc>(GetProcAddress(module, "LibDescription"));
    auto version = reinterpret_cast<VersionProc>(GetProcAddress(module, "LibVersion"));
    auto count = reinterpret_cast<CountProc>(GetProcAddress(module, "LibNumberClasses"));
    auto classDesc = reinterpret_cast<ClassDescProc>(GetProcAddress(module, "LibClassDesc"));

    LoadedLibrary lib;
    lib.path = path;
    lib.module = module;
    const char* text = description();
    lib.description = text ? text : "";
    lib.version = version();
    // The match is exact: a newer version is refused just like an older one.
    if (lib.version != kHostSdkVersion)
        return refuse(module, "LibVersion answers " + std::to_string(lib.version) + ", not " +
                                  std::to_string(kHostSdkVersion));
    int n = count();
    // Zero is accepted and gives a library without classes; 4096 is the highest count that passes.
    if (n < 0 || n > kMaxClassesPerLibrary)
        return refuse(module, "LibNumberClasses answers " + std::to_string(n));
    for (int i = 0; i < n; ++i) {
        ClassDesc* cd = classDesc(i);
        if (!cd)
            return refuse(module, "LibClassDesc(" + std::to_string(i) + ") answers no class");
        lib.classes.push_back(cd);
    }
    // Two classes under one identity would make every scene that names it ambiguous: the
    // library that comes second is refused, naming the one that registered it first.
    for (std::size_t i = 0; i < lib.classes.size(); ++i) {
        ClassDesc* cd = lib.classes[i];
        std::string first;
        // Identity is the pair of super class and class id; names play no part. The directory
        // covers the host's own classes and those of libraries accepted earlier.
        if (ClassDesc* known =
                host::ClassDirectory::instance().find(cd->SuperClassID(), cd->ClassID()))
            first = libraryOf(known);
        // This library's classes are not in the directory yet, so repeats inside it need their own
        // search. With classes A, B, A the third (i = 2) matches k = 0 and the library is refused.
        for (std::size_t k = 0; k < i && first.empty(); ++k)
            if (lib.classes[k]->SuperClassID() == cd->SuperClassID() &&
                lib.classes[k]->ClassID() == cd->ClassID())
                first = "an earlier class of the same library";
        if (!first.empty())
            return refuse(module,
                          "registers " + classText(cd) + ", which " + first + " already registers");
    }
    // Only a library accepted whole makes its classes known to the host.
    for (ClassDesc* cd : lib.classes)
        host::ClassDirectory::instance().add(cd);
    loaded_.push_back(std::move(lib));
    return true;
}

// Compares descriptor pointers, not ids. A class found in the directory but in no loaded library
// is credited to the host.
std::string PluginSet::libraryOf(ClassDesc* cd) const {
    for (const auto& lib : loaded_)
        if (std::find(lib.classes.begin(), lib.classes.end(), cd) != lib.classes.end())
            return lib.path;
    return "the host";
}

// The first match in load order wins, since two classes with different ids may share a name. The
// host's own classes are not searched.
ClassDesc* PluginSet::findClass(const std::string& className) const {
    for (const auto& lib : loaded_)
        for (ClassDesc* cd : lib.classes)
            if (cd->ClassName() && className == cd->ClassName())
                return cd;
    return nullptr;
}

void printRefusals(const PluginSet& plugins, std::ostream& err) {
    for (const auto& refused : plugins.refused())
        err << "lumohost: refused " << refused.path << ": " << refused.reason << "\n";
}

namespace {

// A folder beside lumohost's own bin/ folder.
std::string besideBin(const char* name) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return name;
    return (exe.parent_path().parent_path() / name).string();
}

}  // namespace

std::string defaultPluginFolder() {
    return besideBin("plugins");
}

std::string defaultOutsideFolder() {
    return besideBin("outside");
}

}  // namespace lumohost
