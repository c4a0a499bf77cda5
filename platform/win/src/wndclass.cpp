// Windows of registered classes, focus, capture, timers, keys and the message queue.
#include "win/wndclass.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "window_internal.h"

using win::detail::live;

namespace {

// Class names compare without case, as on Windows.
std::string classKey(LPCSTR name) {
    // A null name becomes the empty key, which RegisterClassA refuses to register, so looking it
    // up finds no class.
    std::string key = name ? name : "";
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Keeps its own copy of the name in the caller's spelling, while the map key is the lower-case
// form.
struct WindowClass {
    std::string name;
    WNDCLASSA wc;
};
std::map<std::string, WindowClass>& classes() {
    static std::map<std::string, WindowClass> registry;
    return registry;
}

// The system's own control classes: headless controls answering by themselves.
bool systemControl(const std::string& key, win::ControlKind& kind) {
    if (key == "edit")
        kind = win::ControlKind::Edit;
    else if (key == "button")
        kind = win::ControlKind::Button;
    else if (key == "static")
        kind = win::ControlKind::Static;
    else
        return false;
    // kind is written on a match alone, so a caller's default survives a false answer.
    return true;
}

HWND focusWindow = nullptr;
HWND captureWindow = nullptr;
HCURSOR cursor = nullptr;
POINT cursorPos;
std::array<bool, 256> keys{};
// Posted messages, oldest first. PostMessageA appends, GetMessageA takes from the front, and
// forgetWindow removes those of a destroyed window.
std::deque<MSG> queue;
std::function<void()> idleHandler;

// A null window is allowed. Window and id together identify a timer, and due is a moment on
// clockMs.
struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    unsigned long long due;
    TIMERPROC proc;
};
std::vector<Timer> timers;
// Simulated time in milliseconds. It moves in advanceClock alone, so timers fire at exactly
// repeatable moments, whatever the real time.
unsigned long long clockMs = 0;

// Packs x into the low word and y into the high one. Negative values keep their 16-bit pattern:
// (-1, 5) becomes 0x0005FFFF, and a receiver must read each word as signed.
LPARAM pointParam(int x, int y) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

}  // namespace

namespace win::detail {
// Clears the state directly and sends no messages, since the window is already going away. Left in
// place, an old pointer could match a new window allocated at the same address, which would then
// inherit its timers or messages.
void forgetWindow(HWND window) {
    if (focusWindow == window)
        focusWindow = nullptr;
    if (captureWindow == window)
        captureWindow = nullptr;
    std::erase_if(timers, [window](const Timer& t) { return t.window == window; });
    std::erase_if(queue, [window](const MSG& m) { return m.hwnd == window; });
}
}  // namespace win::detail

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    std::string key = classKey(wc->lpszClassName);
    win::ControlKind kind;
    // A second registration under any casing fails, and so does taking the name of a system
    // control, since CreateWindowExA searches registered classes first.
    if (classes().count(key) || systemControl(key, kind))
        return 0;
    WindowClass entry{wc->lpszClassName, *wc};
    entry.wc.lpszClassName = nullptr;  // the caller's text need not outlive the call
    classes().emplace(key, std::move(entry));
    // The number follows the registry's size: the first class in an empty registry gets 0xC001.
    // Lookups here go by name, not by this number.
    return static_cast<ATOM>(0xC000 + classes().size());
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE) {
    return classes().erase(classKey(name)) ? TRUE : FALSE;
}

// Registered classes and system controls share the setup, but a control has no procedure and
// returns before the creation messages. For a class window the record is filled in first, so its
// procedure can already query size, text and styles while handling WM_NCCREATE.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    const std::string key = classKey(className);
    auto it = classes().find(key);
    win::ControlKind kind = win::ControlKind::Static;
    const bool control = it == classes().end() && systemControl(key, kind);
    if (it == classes().end() && !control)
        return nullptr;
    HWND w = win::detail::newWindow(parent);
    w->className = control ? key : it->second.name;
    w->wndProc = control ? nullptr : it->second.wc.lpfnWndProc;
    w->kind = kind;
    w->style = static_cast<LONG>(style);
    w->exStyle = static_cast<LONG>(exStyle);
    w->x = x, w->y = y;
    w->width = std::max(width, 0), w->height = std::max(height, 0);
    // The cast comes before the multiplication so that the product is formed in size_t rather than
    // int. Every pixel starts white.
    w->pixels.assign(static_cast<size_t>(w->width) * w->height, 0xFFFFFF);
    w->text = title ? title : "";
    w->enabled = !(style & WS_DISABLED);
    w->visible = style & WS_VISIBLE;
    // The menu argument doubles as the control id for child windows; other windows keep id 0.
    if (style & WS_CHILD)
        w->id = static_cast<int>(reinterpret_cast<INT_PTR>(menu));
    if (control)
        return w;
    // The fields follow the CREATESTRUCT layout, which puts height before width and y before x.
    CREATESTRUCTA cs{
        param, instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        title, className, exStyle};
    auto lp = reinterpret_cast<LPARAM>(&cs);
    // Creation is refused by 0 from WM_NCCREATE or -1 from WM_CREATE, and after the first refusal
    // WM_CREATE is not sent. A procedure that passes WM_NCCREATE to DefWindowProcA gets the TRUE
    // it needs.
    if (!SendMessageA(w, WM_NCCREATE, 0, lp) || SendMessageA(w, WM_CREATE, 0, lp) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    // The procedure may have destroyed the window while handling WM_CREATE, in which case the
    // caller gets null instead of a dead handle.
    return live(w);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND w = live(window);
    if (!w)
        return 0;
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_SETTEXT:
            return SetWindowTextA(w, reinterpret_cast<LPCSTR>(lParam));
        case WM_GETTEXT:
            return GetWindowTextA(w, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            return GetWindowTextLengthA(w);
        case WM_CLOSE:
            DestroyWindow(w);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            // Ends the pending paint. While the flag stays set, each UpdateWindow call sends
            // WM_PAINT again.
            w->invalid = false;
            return 0;
        default:
            return 0;
    }
}

int GetClassNameA(HWND window, LPSTR buffer, int size) {
    HWND w = live(window);
    if (!w || !buffer || size <= 0)
        return 0;
    const std::string& name = w->className;
    // Leaves room for the terminator: "button" with size 4 gives "but" and returns 3.
    const int n = std::min(static_cast<int>(name.size()), size - 1);
    std::memcpy(buffer, name.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    HWND w = live(window);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, w->width, w->height};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    if (!point)
        return FALSE;
    // Adds the offset of each window up to the root. With a child at (10, 20) in a parent at (100,
    // 200), the point (1, 2) becomes (111, 222). A dead handle leaves the point unchanged and
    // returns FALSE.
    for (HWND w = live(window); w; w = live(w->parent)) {
        point->x += w->x;
        point->y += w->y;
    }
    return live(window) ? TRUE : FALSE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    if (!point || !live(window))
        return FALSE;
    POINT origin;
    ClientToScreen(window, &origin);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// There is no frame around the client area, so the rectangle has the same width and height as
// GetClientRect reports.
BOOL GetWindowRect(HWND window, RECT* rect) {
    HWND w = live(window);
    if (!w || !rect)
        return FALSE;
    POINT origin;
    ClientToScreen(w, &origin);
    *rect = RECT{origin.x, origin.y, origin.x + w->width, origin.y + w->height};
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    HWND w = live(window);
    if (!w)
        return FALSE;
    w->x = x, w->y = y;
    width = std::max(width, 0), height = std::max(height, 0);
    // A pure move keeps the pixels and sends no WM_SIZE. On a size change the buffer is replaced
    // before the message, so a handler can draw at the new size at once; the old contents are
    // lost.
    if (width != w->width || height != w->height) {
        w->width = width, w->height = height;
        w->pixels.assign(static_cast<size_t>(width) * height, 0xFFFFFF);
        SendMessageA(w, WM_SIZE, 0, pointParam(width, height));
    }
    if (repaint)
        InvalidateRect(w, nullptr, TRUE);
    return TRUE;
}

// Created on the first call and shared by later ones. From then on it counts among the live
// windows.
HWND GetDesktopWindow() {
    static HWND desktop = [] {
        HWND d = win::detail::newWindow(nullptr);
        d->className = "#32769";
        d->width = 1920, d->height = 1080;
        d->visible = true;
        return d;
    }();
    return desktop;
}

BOOL ShowWindow(HWND window, int command) {
    HWND w = live(window);
    if (!w)
        return FALSE;
    // The result is the earlier visibility, not success, so FALSE may also mean that the window
    // was hidden.
    BOOL was = w->visible ? TRUE : FALSE;
    w->visible = command != SW_HIDE;
    return was;
}

BOOL IsWindowVisible(HWND window) {
    return live(window) && window->visible ? TRUE : FALSE;
}

// Marks the whole window whatever rectangle is passed. Nothing is painted until UpdateWindow finds
// the mark, so several calls in a row lead to one WM_PAINT.
BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
    HWND w = live(window);
    if (!w)
        return FALSE;
    w->invalid = true;
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    HWND w = live(window);
    if (!w)
        return FALSE;
    if (w->invalid)
        SendMessageA(w, WM_PAINT, 0, 0);
    return TRUE;
}

HWND SetFocus(HWND window) {
    HWND old = focusWindow;
    HWND w = live(window);
    if (w == old)
        return old;
    // Set before either message goes out, so a handler that calls GetFocus sees the new owner.
    // Setting the focus to its present owner returns early and sends nothing.
    focusWindow = w;
    if (live(old))
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    if (w)
        SendMessageA(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    return live(focusWindow);
}

// A null or dead window ends the capture. Nobody is notified of the change.
HWND SetCapture(HWND window) {
    HWND old = live(captureWindow);
    captureWindow = live(window);
    return old;
}

BOOL ReleaseCapture() {
    captureWindow = nullptr;
    return TRUE;
}

HWND GetCapture() {
    return live(captureWindow);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC proc) {
    if (window && !live(window))
        return 0;
    // The system's floor: a timer never fires more often than every 10 ms.
    const UINT period = std::max<UINT>(milliseconds, 10);
    // Setting an existing timer again restarts its full period from now and replaces its
    // procedure, rather than adding a second one.
    for (Timer& t : timers)
        if (t.window == window && t.id == id) {
            t.period = period, t.due = clockMs + period, t.proc = proc;
            return id;
        }
    timers.push_back({window, id, period, clockMs + period, proc});
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    return std::erase_if(timers, [&](const Timer& t) { return t.window == window && t.id == id; })
               ? TRUE
               : FALSE;
}

SHORT GetAsyncKeyState(int key) {
    // The top bit means "down now", so the SHORT is negative for a held key. Codes outside 0 to
    // 255 read as up.
    return key >= 0 && key < 256 && keys[key] ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetCursorPos(POINT* point) {
    if (!point)
        return FALSE;
    *point = cursorPos;
    return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    // The handle is the name pointer itself, which lets currentCursorName turn it back into the
    // name. No text is copied, so the name must stay valid as long as the handle is used.
    return reinterpret_cast<HCURSOR>(const_cast<char*>(name));
}

HCURSOR SetCursor(HCURSOR c) {
    HCURSOR old = cursor;
    cursor = c;
    return old;
}

namespace {
BOOL enumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    for (HWND c : win::children(parent)) {
        if (!live(c))
            continue;
        // Visits a window before its descendants. One FALSE from the callback unwinds through
        // every level and ends the whole walk.
        if (!proc(c, lParam) || !enumChildren(c, proc, lParam))
            return FALSE;
    }
    return TRUE;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc || !live(parent))
        return FALSE;
    // The walk's result is dropped: a callback that stops early still leaves this call returning
    // TRUE.
    enumChildren(parent, proc, lParam);
    return TRUE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is accepted, and such a message can be fetched, but DispatchMessageA delivers
    // it to nobody.
    if (window && !live(window))
        return FALSE;
    queue.push_back({window, message, wParam, lParam});
    return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    if (!msg)
        return -1;
    // Where the system would wait, the idle handler gets one chance to post something. If the
    // queue is still empty the answer is WM_QUIT, so a message loop ends instead of hanging.
    if (queue.empty() && idleHandler)
        idleHandler();
    if (queue.empty()) {
        *msg = MSG{nullptr, WM_QUIT, 0, 0};
        return FALSE;
    }
    *msg = queue.front();
    queue.pop_front();
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    return msg && live(msg->hwnd) ? SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam)
                                  : 0;
}

BOOL IsDialogMessageA(HWND dialog, MSG* msg) {
    if (!msg || !live(dialog))
        return FALSE;
    HWND w = live(msg->hwnd);
    // Climbs from the message's window to the dialog, so controls at any depth count as well as
    // the dialog itself. Messages for other windows return FALSE and are left to the caller to
    // dispatch.
    while (w && w != dialog)
        w = live(w->parent);
    if (!w)
        return FALSE;
    // Enter in any of the dialog's windows is the default button's click.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    else
        DispatchMessageA(msg);
    return TRUE;
}

namespace win {

// Changes the state alone and sends no message; keyDown does the reverse, so a test of a held key
// may need both.
void setKeyDown(int key, bool down) {
    if (key >= 0 && key < 256)
        keys[key] = down;
}

WPARAM mouseKeys() {
    WPARAM k = 0;
    if (keys[VK_LBUTTON])
        k |= MK_LBUTTON;
    if (keys[VK_RBUTTON])
        k |= MK_RBUTTON;
    if (keys[VK_MBUTTON])
        k |= MK_MBUTTON;
    if (keys[VK_SHIFT])
        k |= MK_SHIFT;
    if (keys[VK_CONTROL])
        k |= MK_CONTROL;
    return k;
}

// Takes client coordinates. The button state is updated before the message is built, so a press
// carries its own button flag and a release no longer does.
LRESULT mouseMessage(HWND window, UINT message, int x, int y) {
    // The hand on the mouse: a press holds its button down until the release.
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            keys[VK_LBUTTON] = true;
            break;
        case WM_LBUTTONUP:
            keys[VK_LBUTTON] = false;
            break;
        case WM_RBUTTONDOWN:
            keys[VK_RBUTTON] = true;
            break;
        case WM_RBUTTONUP:
            keys[VK_RBUTTON] = false;
            break;
        case WM_MBUTTONDOWN:
            keys[VK_MBUTTON] = true;
            break;
        case WM_MBUTTONUP:
            keys[VK_MBUTTON] = false;
            break;
        default:
            break;
    }
    POINT screen{x, y};
    ClientToScreen(window, &screen);
    // Stored in screen coordinates for GetCursorPos and updated before the send, so a handler that
    // asks sees the new place.
    cursorPos = screen;
    return SendMessageA(window, message, mouseKeys(), pointParam(x, y));
}

LRESULT mouseWheel(HWND window, int x, int y, int delta) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    // Unlike the other mouse messages, the wheel carries screen coordinates. The delta sits in the
    // high word as 16 bits: -120 is sent as 0xFF88.
    return SendMessageA(window, WM_MOUSEWHEEL,
                        MAKEWPARAM(static_cast<WORD>(mouseKeys()), static_cast<WORD>(delta)),
                        pointParam(p.x, p.y));
}

LRESULT keyDown(HWND window, int key) {
    // The 1 is the repeat count in the low word of the parameter.
    return SendMessageA(window, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
}

// Fires due timers in time order, each at its own moment. With a 10 ms timer set at 0, advancing
// by 25 fires it at 10 and 20, leaves the clock at 25 and the next firing due at 30. Timers due at
// the same moment fire in the order they are stored.
void advanceClock(UINT milliseconds) {
    const unsigned long long end = clockMs + milliseconds;
    for (;;) {
        // Searched afresh each round, because a handler may have changed the list and invalidated
        // any iterator into it.
        auto next = std::min_element(timers.begin(), timers.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == timers.end() || next->due > end)
            break;
        clockMs = next->due;
        // Moved on before the handler runs, so a handler that sets the timer again has the last
        // word on when it is due.
        next->due += next->period;
        const Timer fired = *next;  // the handler may kill or reset timers
        if (fired.proc)
            fired.proc(fired.window, WM_TIMER, fired.id, static_cast<DWORD>(clockMs));
        else
            SendMessageA(fired.window, WM_TIMER, fired.id, 0);
    }
    clockMs = end;
}

void setIdleHandler(std::function<void()> handler) {
    // An empty function removes the handler, and GetMessageA then goes straight to WM_QUIT on an
    // empty queue.
    idleHandler = std::move(handler);
}

LPCSTR currentCursorName() {
    return reinterpret_cast<LPCSTR>(cursor);
}

}  // namespace win
