// The host's colour picker. Without a screen a handler that a test installs answers it:
// confirmed with a colour, or cancelled; without a handler the pick is cancelled.
#pragma once

#include <windows.h>

#include <functional>

#include "host/ipoint2.h"

// Told about colour changes while the picker is open (nothing here calls it back).
class HSVCallback {
  public:
    virtual ~HSVCallback() = default;
    virtual void ButtonDown() {}
    virtual void ButtonUp(BOOL /*accept*/) {}
    virtual void ColorChanged(DWORD /*colour*/, BOOL /*buttonUp*/) {}
    virtual void BeingDestroyed(IPoint2 /*pos*/) {}
};

// Opens the picker on *colour (0x00BBGGRR): 1 with the chosen colour in *colour when the
// user confirmed, 0 with *colour unchanged when cancelled.
int HSVDlg_Do(HWND owner, DWORD* colour, IPoint2* position, HSVCallback* callback,
              const char* title);

namespace host {
// Answers HSVDlg_Do: true to confirm with the colour it leaves (it sees the start colour).
using ColorPickHandler = std::function<bool(DWORD& colour)>;
ColorPickHandler setColorPickHandler(ColorPickHandler handler);
}  // namespace host
