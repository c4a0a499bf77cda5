/*
 * Opens a stream with fopen after turning away null arguments.
 */
#include "open_file.h"

namespace LumoUtils {

std::FILE* openFile(const char* path, const char* mode) {
    if (!path || !mode)
        return nullptr;
    return std::fopen(path, mode);
}

}  // namespace LumoUtils
