// Windows paths and the C run-time's file and heap calls, on this machine. A drive path
// "X:\a\b" ('\' or '/' separating) is kept at <root>/X/a/b under a root the host sets (a
// folder of its own, never the user's); other paths are used as they stand, '\' read as '/'.
#pragma once

#include <cstddef>
#include <string>

#include "win/types.h"

namespace win {
// Where drive paths live; empty (the default) leaves drive paths unmapped, so calls on them
// fail.
void setDriveRoot(const std::string& root);
std::string driveRoot();
// The local path of a Windows path; empty when it is a drive path and no root is set, or when
// its ".." would climb out of its drive.
std::string localPath(const char* windowsPath);
}  // namespace win

BOOL CreateDirectoryA(LPCSTR path, LPVOID securityAttributes);

// _access modes.
#define F_OK_ACCESS 0
// 0 when the path exists (and, for mode 2, 4 or 6, allows writing and/or reading), else -1.
int _access(const char* path, int mode);

#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
#define _MAX_PATH 260
// Splits a Windows path into its drive ("X:"), folder (with its trailing separator), file name
// and extension (with its dot); any output may be null. Parts longer than their buffers are
// cut to fit (the sizes above).
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// The C run-time heap, walked block by block from the allocator's statistics: a block in use
// for the bytes allocated and one free block for the bytes the allocator holds unused.
struct _HEAPINFO {
    int* _pentry = nullptr;  // null to start a walk
    std::size_t _size = 0;
    int _useflag = 0;
};
#define _HEAPEMPTY (-1)
#define _HEAPOK (-2)
#define _HEAPBADBEGIN (-3)
#define _HEAPBADNODE (-4)
#define _HEAPEND (-5)
#define _HEAPBADPTR (-6)
#define _FREEENTRY 0
#define _USEDENTRY 1
// _HEAPOK with the next block in `entry`, then _HEAPEND.
int _heapwalk(_HEAPINFO* entry);
// _HEAPOK: the allocator keeps no record of damage here.
int _heapchk();
