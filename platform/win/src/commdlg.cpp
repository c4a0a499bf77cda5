/*
 * Answers the open and save file dialogs without a screen: both calls go through one routine that
 * asks the installed handler for a path and writes it, with its offsets and title, into the
 * caller's structure. The handler is shared by the process under a mutex, while the error code
 * belongs to the calling thread. A missing handler counts as a cancel, which returns FALSE with
 * error 0.
 */
#include "win/commdlg.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::mutex handlerMutex;
win::FileDialogHandler& handler() {
    static win::FileDialogHandler h;
    return h;
}
thread_local DWORD lastError = 0;

std::size_t nameOffset(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

BOOL answer(win::FileDialogKind kind, LPOPENFILENAMEA ofn) {
    lastError = 0;
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0)
        return FALSE;
    // Copied under the lock but called after it is released, so a handler may itself install
    // another one without deadlocking.
    win::FileDialogHandler h;
    {
        std::lock_guard lock(handlerMutex);
        h = handler();
    }
    std::optional<std::string> chosen = h ? h(kind, *ofn) : std::nullopt;
    if (!chosen)
        return FALSE;
    // Offsets are 16-bit, so a path must also fit in what they can point into.
    if (chosen->size() + 1 > ofn->nMaxFile || chosen->size() > 0xffff) {
        lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, chosen->c_str(), chosen->size() + 1);
    std::size_t name = nameOffset(*chosen);
    std::size_t dot = chosen->find_last_of('.');
    ofn->nFileOffset = static_cast<WORD>(name);
    // A dot inside a folder name is no extension: "/a.b/c" has its name at 5 and dot at 2, giving
    // 0; "/a/x.txt" gives 5.
    ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos || dot < name ? 0 : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // A long title is cut to fit rather than failing the call.
        std::size_t n = std::min<std::size_t>(chosen->size() - name, ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, chosen->c_str() + name, n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return TRUE;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) {
    return answer(win::FileDialogKind::Open, ofn);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) {
    return answer(win::FileDialogKind::Save, ofn);
}

DWORD CommDlgExtendedError() {
    return lastError;
}

namespace win {

FileDialogHandler setFileDialogHandler(FileDialogHandler h) {
    std::lock_guard lock(handlerMutex);
    // The swap leaves the previous handler in h, so a caller can restore it later.
    std::swap(handler(), h);
    return h;
}

std::vector<std::pair<std::string, std::string>> fileDialogFilters(const OPENFILENAMEA& request) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const char* p = request.lpstrFilter;
    while (p && *p) {
        std::string description = p;
        p += description.size() + 1;
        std::string pattern = p;  // empty at the list's end: a description without a pattern
        pairs.emplace_back(std::move(description), pattern);
        if (pattern.empty())
            break;
        p += pattern.size() + 1;
    }
    return pairs;
}

}  // namespace win
