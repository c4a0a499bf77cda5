// Opening files for the readers (Ptex files among them) in one place.
#pragma once

#include <cstdio>

namespace LumoUtils {

// fopen(path, mode): the stream, or null when the file cannot be opened (or an argument is null).
std::FILE* openFile(const char* path, const char* mode);

}  // namespace LumoUtils
