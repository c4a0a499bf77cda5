/*
 * Turns mouse, timer and menu events into a current point, a state for each point and a mode kept
 * as bits in state_. A press picks the point, takes the capture and starts either a grab or a
 * rubber band; moves update the band, and the release ends the mode. Derived classes supply hit
 * testing and point positions and do the moving of grabbed points. PreTranslate takes Ctrl+button
 * presses for the auto-repeat, so they do not start a grab or band.
 */
#include "multipoint.h"

#include <algorithm>
#include <cstdio>

namespace {

bool keyDown(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

void windowClassName(HWND w, char* name, int size) {
    // Leaves an empty name if the call below fails.
    name[0] = '\0';
    GetClassNameA(w, name, size);
}

}  // namespace

void MultiPoint::MarkSizeKey(const char* className, char* key, int size) {
    std::snprintf(key, static_cast<size_t>(size), "software\\Orvelle\\KQ\\%s", className);
}

void MultiPoint::OnCreate(CREATESTRUCTA*) {
    char name[64], key[128];
    windowClassName(hwnd_, name, sizeof name);
    MarkSizeKey(name, key, sizeof key);
    // Set before the registry is read, so a missing key or value leaves the default.
    markSize_ = kDefaultMarkSize;
    HKEY hkey;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &hkey) != ERROR_SUCCESS)
        return;
    DWORD value = 0, type = 0, size = sizeof value;
    // A value of another type or size is ignored. The limit is applied while the number is
    // unsigned, so 0xFFFFFFFF becomes 100 and not -1.
    if (RegQueryValueExA(hkey, "Mark size", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
        // Whatever else wrote the value: the painter walks markSize rows per knot.
        markSize_ = static_cast<int>(std::min<DWORD>(value, kMaxMarkSize));
    RegCloseKey(hkey);
}

// The parent is told before current_ changes, so the new index is in the notification while
// Current() still returns the old one.
void MultiPoint::setCurrent(int i) {
    if (i != current_)
        Notify(11, i);
    current_ = i;
}

void MultiPoint::resetSelection() {
    const int zero = kNotSelected;
    // Resize fills new elements only, so the array is emptied first; otherwise existing states
    // would survive.
    selection_.Resize(0);
    selection_.Resize(NumPoints(), &zero);
}

// Three outcomes: Shift on a point toggles it without a grab, a plain press on a point grabs it,
// and a press elsewhere starts a band. The capture is taken in all three and given back on
// release.
void MultiPoint::OnLButtonDown(POINT pt, WPARAM) {
    const int i = HitTest(pt);
    const bool changed = i != current_;
    setCurrent(i);
    SetCapture(hwnd_);
    const int zero = kNotSelected;
    // Old states stay; points added since the last press start unselected.
    selection_.Resize(NumPoints(), &zero);
    Invalidate(FALSE);
    const bool shift = keyDown(VK_SHIFT);
    if (i >= 0 && i < selection_.Count()) {
        if (shift) {
            selection_[i] = selection_[i] == kSelected ? kNotSelected : kSelected;
            if (selection_[i] == kNotSelected)
                setCurrent(-1);
            return;
        }
        // A press on an unselected point makes it the sole selection. On a selected one the group
        // is kept, so that it can be dragged together.
        if (selection_[i] != kSelected) {
            for (int k = 0; k < selection_.Count(); ++k)
                selection_[k] = kNotSelected;
            selection_[i] = kSelected;
        }
        state_ |= kGrabbed;
        Notify(1, current_);
        const POINT p = GetPointPos(current_);
        // Remembers how far the mark is from the cursor, so the point does not jump on the first
        // move. With the mark at column 100 and a press at 103 this is -3, and moving to 143 gives
        // 140.
        anchor_ = POINT{p.x - pt.x, p.y - pt.y};
        if (changed)
            Invalidate(TRUE);
        return;
    }
    anchor_ = pt;
    state_ |= kBanding;
    // With Shift held, the band adds to the existing selection.
    if (!shift)
        for (int k = 0; k < selection_.Count(); ++k)
            selection_[k] = kNotSelected;
}

void MultiPoint::OnMouseMove(POINT pt, WPARAM) {
    if (!banding())
        return;
    const LONG x0 = std::min(anchor_.x, pt.x), x1 = std::max(anchor_.x, pt.x);
    const LONG y0 = std::min(anchor_.y, pt.y), y1 = std::max(anchor_.y, pt.y);
    const int n = std::min(NumPoints(), selection_.Count());
    for (int i = 0; i < n; ++i) {
        const POINT p = GetPointPos(i);
        // Left and top edges count as inside, right and bottom do not, so a band without width or
        // height catches nothing.
        const bool inside = p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
        // Points in the band get a state of their own. When the band shrinks they drop out again,
        // while points selected earlier stay as they were.
        if (inside && selection_[i] == kNotSelected)
            selection_[i] = kInBand;
        else if (!inside && selection_[i] == kInBand)
            selection_[i] = kNotSelected;
    }
    Invalidate(TRUE);
}

// Makes the band's provisional states final, or tells the parent that a grab is over.
void MultiPoint::OnLButtonUp(POINT, WPARAM) {
    if (banding()) {
        state_ &= ~kBanding;
        for (int i = 0; i < selection_.Count(); ++i)
            if (selection_[i] == kInBand)
                selection_[i] = kSelected;
        Invalidate(TRUE);
    }
    if (grabbed()) {
        state_ &= ~kGrabbed;
        Notify(2, current_);
    }
    ReleaseCapture();
}

void MultiPoint::OnRButtonDown(POINT pt, WPARAM) {
    const int i = HitTest(pt);
    const bool changed = i != current_;
    setCurrent(i);
    // Commands that need a place read it from here, because the mouse moves on while the menu is
    // open.
    clickPoint_ = pt;
    HMENU menu = CreatePopupMenu();
    // Depends on the current point set just above; without one, Delete and Edit are greyed.
    const UINT needsPoint = current_ >= 0 ? MF_STRING : MF_STRING | MF_GRAYED;
    AppendMenuA(menu, MF_STRING, kCmdRefine, "Refine");
    AppendMenuA(menu, needsPoint, kCmdDelete, "Delete");
    AppendMenuA(menu, needsPoint, kCmdEdit, "Edit");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kCmdFit, "Fit");
    AppendMenuA(menu, MF_STRING, kCmdClear, "Clear");
    AppendMenuA(menu, MF_STRING, kCmdLoad, "Load");
    AppendMenuA(menu, MF_STRING, kCmdSave, "Save");
    AppendMenuA(menu, MF_STRING, kCmdMarkSize, "Mark size");
    if (changed)
        Invalidate(TRUE);
    AddMenuItems(menu);
    TrackMenu(pt, menu);
    DestroyMenu(menu);
}

void MultiPoint::OnCommand(int id) {
    if (id != kCmdMarkSize)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%d", markSize_);
    if (!Input("Mark size", text, sizeof text, hwnd_))
        return;
    unsigned value = 0;
    if (std::sscanf(text, "%u", &value) != 1) {
        MessageBoxA(nullptr, "Invalid input", nullptr, MB_OK);
        return;
    }
    // "%u" reads "-1" as a very large number, so it ends at the maximum like other values that are
    // too big.
    markSize_ = static_cast<int>(std::min<unsigned>(value, kMaxMarkSize));
    writeMarkSize();
    Invalidate(FALSE);
}

void MultiPoint::writeMarkSize() {
    char name[64], key[128];
    windowClassName(hwnd_, name, sizeof name);
    MarkSizeKey(name, key, sizeof key);
    HKEY hkey;
    // Opens the key or creates it. On failure the new size still applies to this window but is not
    // stored.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &hkey, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD value = static_cast<DWORD>(markSize_);
    RegSetValueExA(hkey, "Mark size", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(hkey);
}

void MultiPoint::stopRepeat() {
    state_ &= ~kRepeating;
    KillTimer(hwnd_, kRepeatTimer);
    ReleaseCapture();
}

// Returns 1 for messages it has used up and 0 for those that should go on. Holding Ctrl with a
// mouse button repeats wheel steps at the clicked point until the button or Ctrl is released.
int MultiPoint::PreTranslate(UINT* message, WPARAM* wParam, LPARAM* lParam) {
    const bool ctrl = keyDown(VK_CONTROL);
    if (state_ & kRepeating) {
        if (*message == WM_LBUTTONUP || *message == WM_RBUTTONUP || !ctrl) {
            stopRepeat();
            return 1;
        }
        if (*message == WM_TIMER && *wParam == kRepeatTimer) {
            // The left button zooms in and the right one out.
            if (keyDown(VK_LBUTTON))
                OnMouseWheel(clickPoint_, 0, +1);
            else if (keyDown(VK_RBUTTON))
                OnMouseWheel(clickPoint_, 0, -1);
            return 1;
        }
        return 0;
    }
    if (ctrl && (*message == WM_LBUTTONDOWN || *message == WM_LBUTTONDBLCLK ||
                 *message == WM_RBUTTONDOWN)) {
        state_ |= kRepeating;
        // The casts through short keep the sign: a low word of 0xFFFB is column -5, not 65531.
        clickPoint_ =
            POINT{static_cast<short>(LOWORD(*lParam)), static_cast<short>(HIWORD(*lParam))};
        // Flips the row for buffers that count from the bottom: with a height of 20, row 19
        // becomes 0.
        if (buffer_.flags & kYUp)
            clickPoint_.y = buffer_.height - clickPoint_.y - 1;
        SetTimer(hwnd_, kRepeatTimer, kRepeatMs, nullptr);
        SetCapture(hwnd_);
        return 1;
    }
    return 0;
}

void MultiPoint::SetValueDisplayIds(int xLow, int xHigh, int yLow, int yHigh) {
    valueDisplayIds_[0] = xLow, valueDisplayIds_[1] = xHigh;
    valueDisplayIds_[2] = yLow, valueDisplayIds_[3] = yHigh;
}

void MultiPoint::refreshValueDisplay() {
    // An axis that GetRange does not fill in is shown as 0.00.
    float range[4] = {};
    GetRange(0, range[0], range[1]);
    GetRange(1, range[2], range[3]);
    HWND parent = GetParent(hwnd_);
    for (int k = 0; k < 4; ++k) {
        // An id of 0 means that this number has no field to show it.
        if (!valueDisplayIds_[k])
            continue;
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", range[k]);
        SetWindowTextA(GetDlgItem(parent, valueDisplayIds_[k]), text);
    }
}
