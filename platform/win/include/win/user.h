// Windows and dialogs: headless window objects with ids, texts, values and enabled states
// that receive messages through their procedures. Nothing is drawn; a dialog is built from
// the module's template and driven by messages, as a user's clicks would drive it.
#pragma once

#include <string>
#include <vector>

#include "win/resources.h"
#include "win/types.h"

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
#define WM_NOTIFY 0x004E
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_VSCROLL 0x0115
#define WM_USER 0x0400

// WM_VSCROLL codes (the low word of wParam; the high word carries a thumb position).
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_ENDSCROLL 8
// The scroll bar a call addresses: the window is itself a scroll-bar control.
#define SB_CTL 2

#define BN_CLICKED 0
#define CBN_SELCHANGE 1
#define LBN_SELCHANGE 1
#define EN_CHANGE 0x0300
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
// Pictures: the bitmap shown. One loaded from the template is the control's and goes with it;
// STM_SETIMAGE answers the one shown before, which is then the caller's.
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define IMAGE_BITMAP 0
// Drop-down lists and list boxes: their items, one selected or none (-1).
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_ERR (-1)
#define LB_ADDSTRING 0x0180
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_ERR (-1)
#define BST_UNCHECKED 0
#define BST_CHECKED 1

#define GWLP_WNDPROC (-4)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
#define DWLP_MSGRESULT 0
#define DWLP_USER 16

// The header of a WM_NOTIFY message.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Registers the common control classes; nothing to do without a screen, counted for callers.
void InitCommonControls();

// Builds a modeless dialog from template `templateName` (MAKEINTRESOURCE(id)) of the module,
// creating one child window per control, then sends WM_INITDIALOG with `initParam` to the
// procedure. Null when the module has no such dialog.
HWND CreateDialogParamA(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam);
// The same from a template in memory (rollouts generated at run time).
HWND CreateDialogIndirectParamA(HINSTANCE module, const win::DialogTemplate* dialog, HWND parent,
                                DLGPROC proc, LPARAM initParam);
// Destroys a window, its children first; the window receives WM_DESTROY while still valid.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// Delivers a message to the window's dialog procedure; 0 when it has none or is gone.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
HWND GetParent(HWND window);

BOOL EnableWindow(HWND window, BOOL enable);  // answers whether it was disabled before
BOOL IsWindowEnabled(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR buffer, int size);
int GetWindowTextLengthA(HWND window);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);

// Scroll-bar controls: the position stays within the range.
int SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* minPos, int* maxPos);
int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND window, int bar);

BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and clears the other buttons from `first` to `last`.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
#define SetWindowLongPtr SetWindowLongPtrA
#define GetWindowLongPtr GetWindowLongPtrA
#define SendMessage SendMessageA
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define CreateDialogParam CreateDialogParamA

namespace win {

// What a headless host needs beyond the Windows calls: the shape of a window tree, a control's
// numeric value and range (spinners, sliders), and a user's click.
ControlKind controlKind(HWND window);
bool isDialog(HWND window);
std::vector<HWND> children(HWND window);
const char* windowText(HWND window);  // "" for a window that is gone
double controlValue(HWND window);
void setControlValue(HWND window, double value);
void controlRange(HWND window, double& lo, double& hi);
void setControlRange(HWND window, double lo, double hi);
// The control's place in its dialog, as its template gave it.
Rect controlRect(HWND window);
// The items of a drop-down list or list box.
std::vector<std::string> controlItems(HWND window);
// Picks item `index` of a drop-down list or list box as a user would: the selection moves,
// then the parent gets WM_COMMAND CBN_SELCHANGE (LBN_SELCHANGE). A disabled control, or an
// index with no item, ignores the pick.
void select(HWND control, int index);
// Clicks a button as a user would: a check box toggles, a radio button is checked and the
// other radio buttons of its group are cleared; then the parent gets WM_COMMAND BN_CLICKED.
// A disabled control ignores the click.
void click(HWND control);
// Windows alive now; a leak check for tests.
int liveWindowCount();
// Calls of InitCommonControls so far.
int commonControlsInitCount();

}  // namespace win
