/*
 * Keeps popup menus as plain item lists and lets installed handlers make the choices a user would.
 * CreatePopupMenu records each new handle in a set, AppendMenuA fills its list, TrackPopupMenu
 * shows that list to the handler, and DestroyMenu ends it; a handle missing from the set is
 * refused without being dereferenced. The colour dialog asks a handler of its own.
 */
#include "win/menu.h"

#include <unordered_set>

#include "window_internal.h"

struct HMENU__ {
    std::vector<win::MenuItem> items;
};

namespace {
std::unordered_set<HMENU>& menus() {
    static std::unordered_set<HMENU> all;
    return all;
}
HMENU liveMenu(HMENU m) {
    return m && menus().count(m) ? m : nullptr;
}
std::function<UINT_PTR(const win::MenuShown&)> menuHandler;
std::function<bool(COLORREF&)> colorHandler;
}  // namespace

HMENU CreatePopupMenu() {
    HMENU m = new HMENU__;
    menus().insert(m);
    return m;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    HMENU m = liveMenu(menu);
    if (!m)
        return FALSE;
    m->items.push_back({flags, id, text && !(flags & MF_SEPARATOR) ? text : ""});
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    if (!menus().erase(menu))
        return FALSE;
    delete menu;
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    HMENU m = liveMenu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    HMENU m = liveMenu(menu);
    if (!m)
        return FALSE;
    UINT_PTR chosen = menuHandler ? menuHandler({m->items, POINT{x, y}, owner}) : 0;
    bool enabled = false;
    // An id from the handler counts only if some item bears it and is not greyed, disabled or a
    // separator; otherwise nothing was chosen.
    for (const win::MenuItem& item : m->items)
        if (chosen && item.id == chosen && !(item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)))
            enabled = true;
    if (!enabled)
        chosen = 0;
    // With TPM_RETURNCMD the id is the result and no WM_COMMAND is sent; without it TRUE comes
    // back even when nothing was chosen.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen && IsWindow(owner))
        SendMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

BOOL ChooseColorA(CHOOSECOLORA* choose) {
    if (!choose || !colorHandler)
        return FALSE;
    COLORREF colour = (choose->Flags & CC_RGBINIT) ? choose->rgbResult : 0;
    if (!colorHandler(colour))
        return FALSE;
    // Only the low three bytes are kept: 0xFF102030 becomes 0x102030. A refusal above leaves the
    // caller's struct untouched.
    choose->rgbResult = colour & 0xFFFFFF;
    return TRUE;
}

namespace win {
void setMenuHandler(std::function<UINT_PTR(const MenuShown&)> handler) {
    menuHandler = std::move(handler);
}
void setChooseColorHandler(std::function<bool(COLORREF&)> handler) {
    colorHandler = std::move(handler);
}
}  // namespace win
