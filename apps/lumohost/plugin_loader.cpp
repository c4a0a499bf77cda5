#include "plugin_loader.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "host/classdesc.h"

namespace lumohost {

namespace {

using DescriptionProc = const char* (*)();
using VersionProc = unsigned long (*)();
using CountProc = int (*)();
using ClassDescProc = ClassDesc* (*)(int);

const char* const kEntryPoints[] = {"DllMain", "LibDescription", "LibVersion", "LibNumberClasses",
                                    "LibClassDesc"};

// Upper bound on classes per library: a corrupt count must not make us walk wild indices.
constexpr int kMaxClassesPerLibrary = 4096;

}  // namespace

bool isPluginFile(const std::string& path) {
    static const char* const extensions[] = {".dlo", ".dlm", ".dlt", ".dlv", ".dlu",
                                             ".dlr", ".dle", ".dlc", ".gup"};
    std::string ext = std::filesystem::path(path).extension().string();
    return std::find(std::begin(extensions), std::end(extensions), ext) != std::end(extensions);
}

PluginSet::~PluginSet() {
    // Unload in reverse order of loading, as the host does at exit.
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
        for (ClassDesc* cd : it->classes)
            host::ClassDirectory::instance().remove(cd);
        FreeLibrary(it->module);
    }
}

void PluginSet::loadFolder(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && isPluginFile(entry.path().string()))
            files.push_back(entry.path().string());
    if (ec) {
        refused_.push_back({folder, "cannot read the plug-in folder: " + ec.message()});
        return;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        load(file);
}

bool PluginSet::load(const std::string& path) {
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
    if (lib.version != kHostSdkVersion)
        return refuse(module, "LibVersion answers " + std::to_string(lib.version) + ", not " +
                                  std::to_string(kHostSdkVersion));
    int n = count();
    if (n < 0 || n > kMaxClassesPerLibrary)
        return refuse(module, "LibNumberClasses answers " + std::to_string(n));
    for (int i = 0; i < n; ++i) {
        ClassDesc* cd = classDesc(i);
        if (!cd)
            return refuse(module, "LibClassDesc(" + std::to_string(i) + ") answers no class");
        lib.classes.push_back(cd);
    }
    // Only a library accepted whole makes its classes known to the host.
    for (ClassDesc* cd : lib.classes)
        host::ClassDirectory::instance().add(cd);
    loaded_.push_back(std::move(lib));
    return true;
}

ClassDesc* PluginSet::findClass(const std::string& className) const {
    for (const auto& lib : loaded_)
        for (ClassDesc* cd : lib.classes)
            if (cd->ClassName() && className == cd->ClassName())
                return cd;
    return nullptr;
}

std::string defaultPluginFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "plugins";
    return (exe.parent_path().parent_path() / "plugins").string();
}

}  // namespace lumohost
