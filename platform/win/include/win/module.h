// Modules: loading plug-in libraries, their entry routine, exports and resources.
#pragma once

#include <string>

#include "win/resources.h"
#include "win/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// The entry routine every module may export under the name "DllMain".
using DllEntryProc = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// Opens a module with the system loader and calls its DllMain with process attach.
// Returns null (and sets the last error) when the file can't be opened or its entry routine
// answers FALSE. A bare file name (no folder) is looked for in the application's folder, then
// in the folders the host added, never in the working directory, so that a library planted
// where the user happens to be can't run.
HMODULE LoadLibraryA(LPCSTR path);
// With DONT_RESOLVE_DLL_REFERENCES the module is opened without calling its entry routine,
// so a host can look at its exports before running any of its code.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags);
// Calls DllMain with process detach (unless it was opened without its entry routine being
// called) and closes the module.
BOOL FreeLibrary(HMODULE module);
// An export by name: first from the module's table of decorated names (win/resources.h), then
// from the system loader. A name holding '@' is answered by the table alone.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// A null name gives the main program, whose resources are those linked into it. Otherwise the
// module already loaded whose file name (without its folder) matches in any case; null when
// none is. It never loads anything.
HMODULE GetModuleHandleA(LPCSTR name);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
BOOL DisableThreadLibraryCalls(HMODULE module);
// The system loader's message for the last failed LoadLibraryA on this thread.
const char* LumoLastLoadError();

// Copies string `id` of the module's string table into buffer (at most size - 1 characters,
// always terminated) and answers its length; 0 when the id is absent.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

namespace win {
// Folders searched for bare module names after the application's own folder, in order.
void addModuleSearchFolder(const std::string& folder);
void clearModuleSearchFolders();
// The file a bare module name loads from; empty when none of the folders holds it.
std::string findModuleFile(const char* name);

// The module's resource table, or null when it has none.
const ResourceTable* moduleResources(HINSTANCE module);
const DialogTemplate* findDialog(HINSTANCE module, int dialogId);
// A bitmap whose size and pixels don't agree (none, or more than its table can hold) is absent.
const BitmapResource* findBitmap(HINSTANCE module, int bitmapId);
// Runs the module's entry routine with a reason, for a host that opened it with
// DONT_RESOLVE_DLL_REFERENCES; a module without one answers TRUE.
BOOL callEntryRoutine(HMODULE module, DWORD reason);
}  // namespace win
