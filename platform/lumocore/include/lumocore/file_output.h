// Output files a user keeps: a render either leaves the whole new file or the old one, never a
// part of either.
#pragma once

#include <cstddef>
#include <string>

namespace LumoUtils {

// Writes `size` bytes to `path`. A regular file (or a name not yet taken) is written to a
// temporary file beside it, which replaces it only once every write, the flush to disk and the
// close succeeded; on any failure the temporary goes and the old file stays as it was. A
// device or pipe (/dev/stdout) is written in place, every write and the close checked. False
// with the reason, naming the file, when anything fails.
bool writeFileReplacing(const std::string& path, const void* data, std::size_t size,
                        std::string* error);

// Whether a file can be written at `path` before the work that makes it starts: the name is
// not empty, not a folder, and its folder exists and takes new files. False with the reason.
bool checkOutputPath(const std::string& path, std::string* error);

// Whether two output names are one file (the same name, or two names of one existing file).
bool sameOutputFile(const std::string& a, const std::string& b);

}  // namespace LumoUtils
