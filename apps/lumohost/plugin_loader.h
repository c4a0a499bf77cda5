// Loads the deliverables of a plug-in folder the way the host does at start-up.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

class ClassDesc;

namespace lumohost {

// The host SDK version a library must answer from LibVersion.
constexpr unsigned long kHostSdkVersion = 779886080;

struct LoadedLibrary {
    std::string path;
    HMODULE module = nullptr;
    std::string description;
    unsigned long version = 0;
    std::vector<ClassDesc*> classes;
};

struct RefusedLibrary {
    std::string path;
    std::string reason;
};

// The file extensions of host plug-in libraries.
bool isPluginFile(const std::string& path);

class PluginSet {
  public:
    PluginSet() = default;
    PluginSet(const PluginSet&) = delete;
    PluginSet& operator=(const PluginSet&) = delete;
    ~PluginSet();

    // Loads every plug-in file of the folder, in name order. An entry that can't be read, a
    // library that can't be opened, lacks an entry point, answers the wrong version or
    // registers a class another library already registered is refused with its reason and
    // nothing more of it is called; the others still load.
    void loadFolder(const std::string& folder);
    // Loads one library; false (with the reason in refused()) when it is refused.
    bool load(const std::string& path);

    const std::vector<LoadedLibrary>& libraries() const { return loaded_; }
    const std::vector<RefusedLibrary>& refused() const { return refused_; }
    // The class registered under this name by any loaded library, or null.
    ClassDesc* findClass(const std::string& className) const;

  private:
    // The path of the loaded library that registered `cd`, or "the host".
    std::string libraryOf(ClassDesc* cd) const;

    std::vector<LoadedLibrary> loaded_;
    std::vector<RefusedLibrary> refused_;
};

// One line on `err` per refused library or entry, with its reason.
void printRefusals(const PluginSet& plugins, std::ostream& err);

// The folder lumohost looks in when none is given: plugins/ beside the program's bin/.
std::string defaultPluginFolder();
// The outside plug-ins (other makers' hair plug-ins) that lumohost render loads after the suite.
std::string defaultOutsideFolder();

}  // namespace lumohost
