// Outside plug-ins load the libraries they are linked with from their own folder, where the
// host installs them together.
#pragma once

#include <windows.h>

#include <string>

namespace outside {

inline HMODULE loadBesideSelf(HMODULE self, const char* library) {
    char path[1024];
    std::string file(path, GetModuleFileNameA(self, path, sizeof path));
    std::size_t slash = file.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    return LoadLibraryA((folder + "/" + library).c_str());
}

}  // namespace outside
