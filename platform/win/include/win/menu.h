// Popup menus and the colour dialog, answered headless by handlers a test installs: the
// menu handler picks the command a user would choose, the colour handler the colour.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/gdi.h"
#include "win/wndclass.h"

#define MF_STRING 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_SEPARATOR 0x0800
#define TPM_LEFTALIGN 0x0000
#define TPM_RETURNCMD 0x0100
#define CC_RGBINIT 0x0001
#define CC_FULLOPEN 0x0002

HMENU CreatePopupMenu();
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
BOOL DestroyMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);
// Shows the menu at a screen point: the handler's choice (0 for none) is sent to the owner
// as WM_COMMAND before the call returns, or returned with TPM_RETURNCMD. A greyed item
// can't be chosen. Without a handler nothing is chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect);

struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};
// TRUE with the handler's colour in rgbResult; FALSE (cancelled) without a handler.
BOOL ChooseColorA(CHOOSECOLORA* choose);

namespace win {

struct MenuItem {
    UINT flags;
    UINT_PTR id;
    std::string text;
};
struct MenuShown {
    std::vector<MenuItem> items;
    POINT at;  // screen point
    HWND owner;
};
// Answers the command chosen from a shown menu, 0 for none.
void setMenuHandler(std::function<UINT_PTR(const MenuShown&)> handler);
// Answers whether the user confirmed, and the colour; it sees the dialog's start colour.
void setChooseColorHandler(std::function<bool(COLORREF& colour)> handler);

}  // namespace win
