// Windows of registered classes: a class names a window procedure; CreateWindowExA makes a
// window of it with a place, styles and a creation parameter, sends WM_NCCREATE and WM_CREATE
// and keeps its client pixels. Mouse, key, wheel and timer messages come from tests through
// the win:: helpers below, as a user's hand and the clock would send them.
#pragma once

#include <functional>

#include "win/types.h"
#include "win/user.h"

#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SETCURSOR 0x0020
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCPAINT 0x0085
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MOUSEWHEEL 0x020A

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE 0x1B
#define VK_DELETE 0x2E

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_SYSMENU 0x00080000L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_CLIENTEDGE 0x00000200L
#define ES_AUTOHSCROLL 0x0080L

#define HTCLIENT 1
#define SW_HIDE 0
#define SW_SHOW 5
#define COLOR_WINDOW 5
#define COLOR_BTNSHADOW 16

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)

using ATOM = WORD;
using SHORT = std::int16_t;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;

struct POINT {
    LONG x = 0, y = 0;
};
struct RECT {
    LONG left = 0, top = 0, right = 0, bottom = 0;
};
struct SIZE {
    LONG cx = 0, cy = 0;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy, cx, y, x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Registering a name a second time fails (answers 0), as on Windows.
ATOM RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance);
// Null when the class is unknown or WM_NCCREATE / WM_CREATE refuse; a child's `menu` is its id.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int GetClassNameA(HWND window, LPSTR buffer, int size);

BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);  // in screen coordinates
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
HWND GetDesktopWindow();
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);

// Marks the window for painting; UpdateWindow sends WM_PAINT when it is marked.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);

HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// The high bit is set while the key is down (win::setKeyDown).
SHORT GetAsyncKeyState(int key);

// Where the mouse was last (win::mouseMessage), in screen coordinates.
BOOL GetCursorPos(POINT* point);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);

using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// Every descendant, depth first, until the procedure answers FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);

// The thread's message queue. GetMessageA never blocks: with an empty queue it asks the idle
// handler (win::setIdleHandler) once, and answers 0 (WM_QUIT) when still nothing is queued.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// Dispatches a message meant for the dialog or one of its windows; FALSE for any other.
BOOL IsDialogMessageA(HWND dialog, MSG* msg);

namespace win {

// The state GetAsyncKeyState answers.
void setKeyDown(int key, bool down);
// The wParam key flags of mouse messages from the keys held now.
WPARAM mouseKeys();
// A mouse message at a client point: press, move, release or double-click, as the system
// would send it (the buttons and keys held now in wParam).
LRESULT mouseMessage(HWND window, UINT message, int x, int y);
// A wheel turn over a client point (the message carries the screen point).
LRESULT mouseWheel(HWND window, int x, int y, int delta);
LRESULT keyDown(HWND window, int key);
// Moves the clock on: every timer fires once per elapsed period, in time order.
void advanceClock(UINT milliseconds);
// What GetMessageA asks when the queue is empty; it may post messages. None: nothing happens.
void setIdleHandler(std::function<void()> handler);
// The cursor last set, and the name it was loaded by.
LPCSTR currentCursorName();

}  // namespace win
