// Common file dialogs. There is no screen: a request is answered by the handler a test or a
// host installs, as a user would answer it; without one every dialog is cancelled.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "win/types.h"

#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define FNERR_BUFFERTOOSMALL 0x3003

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    // Pairs of description and pattern, each ended by '\0', the list by a second '\0'.
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based; the pair the user chose is written back
    LPSTR lpstrFile;     // in: the initial name; out: the chosen path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;  // out: the chosen name without its folder
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;     // out: where the name starts in lpstrFile
    WORD nFileExtension;  // out: where the extension starts (0 when none)
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

// TRUE when the user chose a file: its path is in lpstrFile. FALSE when the dialog was
// cancelled or the path does not fit (CommDlgExtendedError tells which).
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
// 0 after a cancel, FNERR_BUFFERTOOSMALL when the chosen path did not fit.
DWORD CommDlgExtendedError();

namespace win {

enum class FileDialogKind { Open, Save };

// Answers one file dialog: the chosen path, or nothing to cancel. It may also set
// nFilterIndex. Called on the caller's thread; the previous handler is returned.
using FileDialogHandler =
    std::function<std::optional<std::string>(FileDialogKind, OPENFILENAMEA& request)>;
FileDialogHandler setFileDialogHandler(FileDialogHandler handler);

// The (description, pattern) pairs of a request's filter.
std::vector<std::pair<std::string, std::string>> fileDialogFilters(const OPENFILENAMEA& request);

}  // namespace win
