/*
 * Answers a colour request through a replaceable handler instead of a window; without a handler,
 * or when it declines, the result is 0 and the caller's colour stays unchanged.
 */
#include "host/hsvdlg.h"

#include <utility>

namespace {
host::ColorPickHandler& pickHandler() {
    static host::ColorPickHandler handler;
    return handler;
}
}  // namespace

int HSVDlg_Do(HWND, DWORD* colour, IPoint2*, HSVCallback*, const char*) {
    if (!colour || !pickHandler())
        return 0;
    DWORD chosen = *colour;
    if (!pickHandler()(chosen))
        return 0;
    *colour = chosen & 0xFFFFFF;
    return 1;
}

namespace host {
ColorPickHandler setColorPickHandler(ColorPickHandler handler) {
    // Hands back the previous handler so a caller can restore it later.
    return std::exchange(pickHandler(), std::move(handler));
}
}  // namespace host
