/*
 * Carries Windows path and C run-time calls over to a POSIX host. Drive paths are rewritten to
 * folders below one configured root, and the directory and access calls go through that
 * translation before they touch the disk. An empty translation means the path has no place on the
 * host, and callers turn it into failure. Splitting a path is pure text work, and the heap walk
 * reports the C library's totals.
 */
#include "win/files.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex rootLock;
std::string rootFolder;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool hasDrive(const char* p) {
    return std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// Cuts the part to fit and terminates it. The size must be at least 1, and a null output means the
// caller doesn't want this part.
void copyPart(char* out, std::size_t size, const char* from, std::size_t length) {
    if (!out)
        return;
    length = std::min(length, size - 1);
    std::memcpy(out, from, length);
    out[length] = '\0';
}

}  // namespace

namespace win {

void setDriveRoot(const std::string& root) {
    std::lock_guard<std::mutex> guard(rootLock);
    rootFolder = root;
    while (rootFolder.size() > 1 && rootFolder.back() == '/')
        rootFolder.pop_back();
}

std::string driveRoot() {
    std::lock_guard<std::mutex> guard(rootLock);
    return rootFolder;
}

// A path without a drive only gets its separators changed. With a drive, "D:\a\.\b\..\c" keeps a,
// drops the dot, adds b, removes it again at "..", then adds c, giving D/a/c below the root. The
// result is empty for a null path, an unset root or a ".." above the drive.
std::string localPath(const char* windowsPath) {
    if (!windowsPath)
        return {};
    std::string p(windowsPath);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (!hasDrive(windowsPath))
        return p;
    const std::string root = driveRoot();
    if (root.empty())
        return {};
    // The folders below the drive, with "." dropped and ".." allowed only within the drive.
    std::vector<std::string> parts;
    std::size_t i = 2;
    while (i <= p.size()) {
        std::size_t j = p.find('/', i);
        if (j == std::string::npos)
            j = p.size();
        std::string part = p.substr(i, j - i);
        if (part == "..") {
            if (parts.empty())
                return {};
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = root;
    out += '/';
    out += char(std::toupper(static_cast<unsigned char>(p[0])));
    for (const std::string& part : parts) {
        out += '/';
        out += part;
    }
    return out;
}

}  // namespace win

BOOL CreateDirectoryA(LPCSTR path, LPVOID) {
    const std::string local = win::localPath(path);
    if (local.empty())
        return FALSE;
    // A drive's own folder comes with the root, as a drive exists before any folder on it.
    if (path && hasDrive(path)) {
        const std::string drive =
            win::driveRoot() + "/" + char(std::toupper(static_cast<unsigned char>(path[0])));
        // Both results are ignored, since these folders usually exist already; only the last mkdir
        // decides the answer.
        mkdir(win::driveRoot().c_str(), 0700);
        mkdir(drive.c_str(), 0755);
    }
    return mkdir(local.c_str(), 0755) == 0 ? TRUE : FALSE;
}

int _access(const char* path, int mode) {
    const std::string local = win::localPath(path);
    if (local.empty())
        return -1;
    // Mode bit 2 asks for writing and 4 for reading, so 6 asks for both and 0 only whether the
    // path exists.
    int how = F_OK;
    if (mode & 2)
        how |= W_OK;
    if (mode & 4)
        how |= R_OK;
    return access(local.c_str(), how) == 0 ? 0 : -1;
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    // Cleared first, so a null path still leaves valid empty strings.
    for (char* out : {drive, dir, fname, ext})
        if (out)
            out[0] = '\0';
    if (!path)
        return;
    const char* p = path;
    if (hasDrive(p)) {
        copyPart(drive, _MAX_DRIVE, p, 2);
        p += 2;
    }
    const char* lastSep = nullptr;
    for (const char* c = p; *c; ++c)
        if (isSeparator(*c))
            lastSep = c;
    const char* name = lastSep ? lastSep + 1 : p;
    copyPart(dir, _MAX_DIR, p, std::size_t(name - p));
    // Searched from the name on, so a dot in a folder, as in "/a/b.c/name", doesn't start an
    // extension.
    const char* dot = std::strrchr(name, '.');
    const char* end = name + std::strlen(name);
    copyPart(fname, _MAX_FNAME, name, std::size_t((dot ? dot : end) - name));
    copyPart(ext, _MAX_EXT, dot ? dot : end, std::size_t(end - (dot ? dot : end)));
}

// The entry is the cursor: a null _pentry starts the walk, and the address of a marker tells the
// next call where it stands. Any other address is a bad node.
int _heapwalk(_HEAPINFO* entry) {
    if (!entry)
        return _HEAPBADPTR;
    // Two blocks stand for the heap: the bytes in use, then the bytes held free.
    static int blocks[2];
    struct mallinfo2 info = mallinfo2();
    if (!entry->_pentry) {
        entry->_pentry = &blocks[0];
        entry->_size = info.uordblks;
        entry->_useflag = _USEDENTRY;
        return _HEAPOK;
    }
    if (entry->_pentry == &blocks[0]) {
        entry->_pentry = &blocks[1];
        entry->_size = info.fordblks;
        entry->_useflag = _FREEENTRY;
        return _HEAPOK;
    }
    if (entry->_pentry == &blocks[1])
        return _HEAPEND;
    return _HEAPBADNODE;
}

int _heapchk() {
    return _HEAPOK;
}
