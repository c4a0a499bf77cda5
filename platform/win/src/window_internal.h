// What the window calls share: the window record and the set of live windows.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "win/user.h"

struct HBITMAP__;

struct HWND__ {
    int id = 0;
    win::ControlKind kind = win::ControlKind::Static;
    bool dialog = false;
    std::string text;
    bool enabled = true;
    bool checked = false;
    double value = 0, lo = 0, hi = 0;
    int radioGroup = -1;  // index of the control's radio group within its dialog
    win::Rect rect;
    std::vector<std::string> items;  // drop-down lists and list boxes
    HBITMAP__* image = nullptr;      // pictures
    bool ownsImage = false;
    int selected = -1;
    LONG_PTR userData = 0;
    LONG_PTR dialogUser = 0;
    LONG_PTR messageResult = 0;
    DLGPROC proc = nullptr;
    // Windows of a registered class: the class's procedure, styles, place and client pixels.
    std::string className;
    WNDPROC wndProc = nullptr;
    LONG_PTR style = 0, exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    bool invalid = false;
    std::vector<std::uint32_t> pixels;  // 0x00BBGGRR, rows top down, width x height
    HWND parent = nullptr;
    std::vector<HWND> children;
};

namespace win::detail {

// Every window alive, so that a stale handle is answered as "no window" instead of followed.
inline std::unordered_set<HWND>& liveWindows() {
    static std::unordered_set<HWND> windows;
    return windows;
}

inline HWND live(HWND window) {
    return window && liveWindows().count(window) ? window : nullptr;
}

inline HWND newWindow(HWND parent) {
    HWND w = new HWND__;
    w->parent = live(parent);
    if (w->parent)
        w->parent->children.push_back(w);
    liveWindows().insert(w);
    return w;
}

// Drops what refers to a window that is being destroyed: focus, capture, timers, messages.
void forgetWindow(HWND window);

}  // namespace win::detail
