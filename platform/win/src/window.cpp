// Headless windows: a dialog is a window with a procedure and one child per template control.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "win/gdi.h"
#include "win/module.h"
#include "win/user.h"
#include "win/wndclass.h"
#include "window_internal.h"

using win::detail::live;
using win::detail::liveWindows;
using win::detail::newWindow;

namespace {

// The two kinds that answer list messages and that select() accepts.
bool isList(HWND w) {
    return w->kind == win::ControlKind::ComboBox || w->kind == win::ControlKind::ListBox;
}

LRESULT copyText(const std::string& text, char* buffer, std::size_t size) {
    if (!buffer || size == 0)
        return 0;
    // One byte is kept for the terminator, which the result does not count: "Probe" into 4 bytes
    // gives "Pro" and 3.
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

enum class ListOp { None, Add, Delete, Reset, Count, GetSel, SetSel, TextLen, Text };

// Drop-down lists and list boxes take the same operations under different message numbers.
struct ListMessages {
    // Both tables below are filled by position, so a field added or moved here has to be added or
    // moved there too.
    UINT add, del, reset, count, getSel, setSel, textLen, text;
};
constexpr ListMessages comboMessages = {CB_ADDSTRING,    CB_DELETESTRING, CB_RESETCONTENT,
                                        CB_GETCOUNT,     CB_GETCURSEL,    CB_SETCURSEL,
                                        CB_GETLBTEXTLEN, CB_GETLBTEXT};
constexpr ListMessages listBoxMessages = {LB_ADDSTRING,  LB_DELETESTRING, LB_RESETCONTENT,
                                          LB_GETCOUNT,   LB_GETCURSEL,    LB_SETCURSEL,
                                          LB_GETTEXTLEN, LB_GETTEXT};

ListOp listOp(HWND w, UINT m) {
    // The window's kind picks the table, so a list box message sent to a drop-down list is no list
    // operation.
    const ListMessages* t = w->kind == win::ControlKind::ComboBox  ? &comboMessages
                            : w->kind == win::ControlKind::ListBox ? &listBoxMessages
                                                                   : nullptr;
    if (!t)
        return ListOp::None;
    return m == t->add       ? ListOp::Add
           : m == t->del     ? ListOp::Delete
           : m == t->reset   ? ListOp::Reset
           : m == t->count   ? ListOp::Count
           : m == t->getSel  ? ListOp::GetSel
           : m == t->setSel  ? ListOp::SetSel
           : m == t->textLen ? ListOp::TextLen
           : m == t->text    ? ListOp::Text
                             : ListOp::None;
}

LRESULT listMessage(HWND w, ListOp op, WPARAM wParam, LPARAM lParam) {
    const LRESULT err = -1;  // CB_ERR and LB_ERR
    // Read as signed, so that -1 stays -1 and fails the range check. `count` and `valid` describe
    // the list before any change made below.
    auto index = static_cast<std::ptrdiff_t>(static_cast<INT_PTR>(wParam));
    auto count = static_cast<std::ptrdiff_t>(w->items.size());
    bool valid = index >= 0 && index < count;
    switch (op) {
        case ListOp::Add:
            // The new item goes to the end, so the old count is its index.
            w->items.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
            return count;
        case ListOp::Delete:
            if (!valid)
                return err;
            // The selection stays on its item: with item 2 selected, deleting item 0 moves it to
            // 1. Deleting the selected item itself leaves none selected.
            w->items.erase(w->items.begin() + index);
            if (w->selected == index)
                w->selected = -1;
            else if (w->selected > index)
                --w->selected;
            return count - 1;
        case ListOp::Reset:
            w->items.clear();
            w->selected = -1;
            return 0;
        case ListOp::Count:
            return count;
        case ListOp::GetSel:
            return w->selected >= 0 ? w->selected : err;
        case ListOp::SetSel:
            // An index out of range, -1 included, clears the selection and returns the error
            // value. The parent is not told, unlike with select().
            w->selected = valid ? static_cast<int>(index) : -1;
            return valid ? index : err;
        case ListOp::TextLen:
            return valid ? static_cast<LRESULT>(w->items[index].size()) : err;
        case ListOp::Text: {
            if (!valid)
                return err;
            // As with the system's, the caller's buffer holds the item and its terminator.
            auto* buffer = reinterpret_cast<char*>(lParam);
            // The message carries no buffer size, so the caller must provide the item's length
            // plus one. A null buffer gets nothing and gives 0.
            return copyText(w->items[index], buffer, buffer ? w->items[index].size() + 1 : 0);
        }
        case ListOp::None:
            break;
    }
    return 0;
}

// Messages every control answers by itself: the headless equivalent of the system's classes.
LRESULT controlMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (ListOp op = listOp(w, message); op != ListOp::None)
        return listMessage(w, op, wParam, lParam);
    switch (message) {
        case WM_SETTEXT:
            w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            return TRUE;
        case WM_GETTEXT:
            // wParam is the size of the buffer, terminator included.
            return copyText(w->text, reinterpret_cast<char*>(lParam), wParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case BM_GETCHECK:
            return w->checked ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Any value other than BST_CHECKED clears the mark. Other radio buttons of the group
            // are left alone and the parent is not told; click() sees to both.
            w->checked = wParam == BST_CHECKED;
            return 0;
        case BM_CLICK:
            win::click(w);
            return 0;
        case STM_GETIMAGE:
            return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(w->image) : 0;
        case STM_SETIMAGE: {
            if (wParam != IMAGE_BITMAP || w->kind != win::ControlKind::Picture)
                return 0;
            // The old bitmap is handed back and the caller answers for it from now on. With the
            // flag cleared, DestroyWindow deletes neither the old bitmap nor the new one.
            HBITMAP old = w->image;
            w->image = reinterpret_cast<HBITMAP>(lParam);
            w->ownsImage = false;
            return reinterpret_cast<LRESULT>(old);
        }
        default:
            return 0;
    }
}

}  // namespace

HWND CreateDialogIndirectParamA(HINSTANCE module, const win::DialogTemplate* dialog, HWND parent,
                                DLGPROC proc, LPARAM initParam) {
    if (!dialog)
        return nullptr;
    HWND w = newWindow(parent);
    w->dialog = true;
    w->id = dialog->id;
    w->text = dialog->caption ? dialog->caption : "";
    w->proc = proc;
    int group = 0;
    for (int i = 0; i < dialog->numControls; ++i) {
        const win::ControlTemplate& c = dialog->controls[i];
        if (c.windowClass) {
            // Dialog units to pixels at the dialog font's base units (6 x 13 for 4 x 8).
            const DWORD style = WS_CHILD | WS_VISIBLE | c.style | (c.disabled ? WS_DISABLED : 0);
            // A control of 40 x 8 units becomes 60 x 13 pixels. The id travels in the menu
            // parameter, where Windows expects it for a child window.
            HWND child = CreateWindowExA(0, c.windowClass, c.text, style, c.rect.x * 3 / 2,
                                         c.rect.y * 13 / 8, c.rect.cx * 3 / 2, c.rect.cy * 13 / 8,
                                         w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                                         module, nullptr);
            // Set back to dialog units, in which the other template controls keep their rects as
            // well. If the window could not be created, the dialog goes on without it.
            if (child)
                child->rect = c.rect;
            continue;
        }
        HWND child = newWindow(w);
        child->id = c.id;
        child->kind = c.kind;
        child->text = c.text ? c.text : "";
        child->enabled = !c.disabled;
        child->visible = true;  // the templates' controls are all WS_VISIBLE
        child->rect = c.rect;
        // The flag opens a new group, except on the first control, which is in group 0 anyway.
        // With flags on controls 0 and 3 only, radio buttons among 0 to 2 get group 0 and those
        // from 3 on get 1.
        if (c.group && i > 0)
            ++group;
        // The -1 keeps other controls out of the groups, so a click on a radio button does not
        // clear a check box beside it.
        child->radioGroup = c.kind == win::ControlKind::RadioButton ? group : -1;
        if (c.kind == win::ControlKind::Picture) {
            // A missing or broken bitmap leaves the image null: the control exists but shows
            // nothing. A bitmap loaded here belongs to the control and is deleted with it.
            child->image = LoadBitmapA(module, MAKEINTRESOURCE(c.bitmap));
            child->ownsImage = child->image != nullptr;
        }
    }
    // Sent last, so that the procedure can already reach the child controls by id. Its result is
    // not used.
    if (proc)
        proc(w, WM_INITDIALOG, 0, initParam);
    // The procedure may destroy the dialog while handling WM_INITDIALOG; the caller then gets null
    // and not a dead handle.
    return live(w);
}

HWND CreateDialogParamA(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
    // The name is an id carried in a pointer, as MAKEINTRESOURCE makes it, and is not read as
    // text. An unknown id gives a null template and so a null window.
    auto id = static_cast<int>(reinterpret_cast<ULONG_PTR>(templateName));
    return CreateDialogIndirectParamA(module, win::findDialog(module, id), parent, proc, initParam);
}

BOOL DestroyWindow(HWND window) {
    HWND w = live(window);
    if (!w)
        return FALSE;
    // The procedure is told first, while the child windows still exist and can be read.
    if (w->proc)
        w->proc(w, WM_DESTROY, 0, 0);
    else if (w->wndProc)
        w->wndProc(w, WM_DESTROY, 0, 0);
    if (!live(w))
        return TRUE;  // the procedure destroyed it already
    // Each child removes itself from this list through its live parent, and that ends the loop. So
    // `w` has to stay in the live set until its children are gone.
    while (!w->children.empty())
        DestroyWindow(w->children.back());
    if (HWND p = live(w->parent))
        std::erase(p->children, w);
    // A bitmap set through STM_SETIMAGE is not owned and outlives the control.
    if (w->ownsImage)
        DeleteObject(reinterpret_cast<HGDIOBJ>(w->image));
    win::detail::forgetWindow(w);
    // Taken out of the live set before the memory is freed, so that a later call with this handle
    // is turned away by live().
    liveWindows().erase(w);
    delete w;
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return live(window) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND w = live(window);
    if (!w)
        return 0;
    // A window with a procedure of either kind gives that procedure's result as it is; the
    // built-in control answers serve windows that have neither.
    if (w->proc)
        return w->proc(w, message, wParam, lParam);
    if (w->wndProc)
        return w->wndProc(w, message, wParam, lParam);
    return controlMessage(w, message, wParam, lParam);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    // An unknown id makes GetDlgItem return null, and the send then yields 0.
    return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

HWND GetDlgItem(HWND dialog, int id) {
    HWND d = live(dialog);
    if (!d)
        return nullptr;
    // Only direct children are searched; if two share an id, the first in the list is returned.
    for (HWND c : d->children)
        if (c->id == id)
            return c;
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    return live(window) ? window->id : 0;
}
HWND GetParent(HWND window) {
    // The parent is checked as well as the window, so the result is null or a live handle.
    return live(window) ? live(window->parent) : nullptr;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    HWND w = live(window);
    if (!w)
        return FALSE;
    // The result tells the state before the call: TRUE means the window was disabled, not that the
    // call succeeded.
    BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    w->enabled = enable != FALSE;
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    return live(window) && window->enabled ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    HWND w = live(window);
    if (!w)
        return FALSE;
    // Stored directly, so a window's own procedure sees no WM_SETTEXT.
    w->text = text ? text : "";
    return TRUE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
    HWND w = live(window);
    if (!buffer || size <= 0)
        return 0;
    // Emptied before the window is considered, so a dead handle leaves an empty string and not old
    // contents.
    buffer[0] = '\0';
    // Asks the built-in answer directly and not through SendMessageA, so a window's own procedure
    // is passed over.
    return w ? static_cast<int>(controlMessage(w, WM_GETTEXT, static_cast<WPARAM>(size),
                                               reinterpret_cast<LPARAM>(buffer)))
             : 0;
}

int GetWindowTextLengthA(HWND window) {
    return live(window) ? static_cast<int>(window->text.size()) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    return SetWindowTextA(GetDlgItem(dialog, id), text);
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    return static_cast<UINT>(GetWindowTextA(GetDlgItem(dialog, id), buffer, size));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return FALSE;
    c->checked = check == BST_CHECKED;
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    return c && c->checked ? BST_CHECKED : BST_UNCHECKED;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    HWND d = live(dialog);
    if (!d)
        return FALSE;
    // Both ends belong to the range. For 10 to 12 with `check` 11, control 11 is set while 10 and
    // 12 are cleared; a `check` outside the range clears them all. Ids decide here, not
    // `radioGroup`.
    for (HWND c : d->children)
        if (c->id >= first && c->id <= last)
            c->checked = c->id == check;
    return TRUE;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    HWND w = live(window);
    if (!w)
        return 0;
    // These three share one swap at the end; styles and the id are handled on their own before it.
    // An unknown index changes nothing and gives 0, which is also the answer when the old value
    // was 0.
    LONG_PTR* slot = index == GWLP_USERDATA    ? &w->userData
                     : index == DWLP_USER      ? &w->dialogUser
                     : index == DWLP_MSGRESULT ? &w->messageResult
                                               : nullptr;
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        LONG_PTR& bits = index == GWL_STYLE ? w->style : w->exStyle;
        LONG_PTR old = bits;
        bits = value;
        return old;
    }
    if (index == GWLP_ID) {
        LONG_PTR old = w->id;
        // The id is an int, so the value is narrowed. From here on GetDlgItem finds the window
        // under the new id.
        w->id = static_cast<int>(value);
        return old;
    }
    if (!slot)
        return 0;
    LONG_PTR old = *slot;
    *slot = value;
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    HWND w = live(window);
    if (!w)
        return 0;
    // Has to cover the same indexes as SetWindowLongPtrA; one added there needs a case here.
    switch (index) {
        case GWLP_USERDATA:
            return w->userData;
        case DWLP_USER:
            return w->dialogUser;
        case DWLP_MSGRESULT:
            return w->messageResult;
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            return w->style;
        case GWL_EXSTYLE:
            return w->exStyle;
        default:
            return 0;
    }
}

namespace win {

ControlKind controlKind(HWND window) {
    // A dead handle also answers Static, so a caller who must tell the two apart needs IsWindow.
    return live(window) ? window->kind : ControlKind::Static;
}
bool isDialog(HWND window) {
    return live(window) && window->dialog;
}
std::vector<HWND> children(HWND window) {
    // The list is a copy, so the caller may destroy windows while walking it, though handles in it
    // may then be dead.
    return live(window) ? window->children : std::vector<HWND>{};
}
const char* windowText(HWND window) {
    // Points into the window's own string, so it is good only until the text changes or the window
    // is destroyed.
    return live(window) ? window->text.c_str() : "";
}
double controlValue(HWND window) {
    return live(window) ? window->value : 0.0;
}

void setControlValue(HWND window, double value) {
    if (HWND w = live(window))
        w->value = value;
}

void controlRange(HWND window, double& lo, double& hi) {
    HWND w = live(window);
    // Both outputs are written even for a dead handle, as 0.0.
    lo = w ? w->lo : 0.0;
    hi = w ? w->hi : 0.0;
}

void setControlRange(HWND window, double lo, double hi) {
    if (HWND w = live(window)) {
        // Unlike SetScrollRange, this neither orders the two ends nor moves `value` between them.
        w->lo = lo;
        w->hi = hi;
    }
}

void click(HWND control) {
    HWND c = live(control);
    // Behaves as a user's click, so a disabled control ignores it, also when it arrives as
    // BM_CLICK.
    if (!c || !c->enabled)
        return;
    // The state changes before the parent is told, so its handler reads the new one.
    if (c->kind == ControlKind::CheckBox)
        c->checked = !c->checked;
    if (c->kind == ControlKind::RadioButton) {
        // The sweep clears the clicked button along with its group, so it is set afterwards; a
        // button without a parent is simply set.
        if (HWND p = live(c->parent))
            for (HWND sibling : p->children)
                if (sibling->radioGroup == c->radioGroup)
                    sibling->checked = false;
        c->checked = true;
    }
    // Kept as the last step, since the handler may destroy the control and `c` must not be used
    // after that. The id goes in the low word, cut to 16 bits, and BN_CLICKED in the high one.
    if (HWND p = live(c->parent))
        SendMessageA(p, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c->id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(c));
}

Rect controlRect(HWND window) {
    return live(window) ? window->rect : Rect{};
}

std::vector<std::string> controlItems(HWND window) {
    return live(window) ? window->items : std::vector<std::string>{};
}

void select(HWND control, int index) {
    HWND c = live(control);
    // A bad index is ignored and the selection stays, whereas CB_SETCURSEL and LB_SETCURSEL would
    // clear it.
    if (!c || !c->enabled || !isList(c) || index < 0 || index >= int(c->items.size()))
        return;
    // The parent is told even if this item was selected already.
    c->selected = index;
    WORD code = c->kind == ControlKind::ComboBox ? CBN_SELCHANGE : LBN_SELCHANGE;
    if (HWND p = live(c->parent))
        SendMessageA(p, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c->id), code),
                     reinterpret_cast<LPARAM>(c));
}

int liveWindowCount() {
    // Child controls count as well as dialogs, so equal numbers before and after a test show that
    // it destroyed as many windows as it made.
    return static_cast<int>(liveWindows().size());
}

}  // namespace win

// A scroll-bar control keeps its position in `value` and its range in `lo`..`hi`.
namespace {
HWND scrollBar(HWND window, int bar) {
    HWND w = live(window);
    // Only scroll-bar controls are served, through SB_CTL. For the bars that belong to a window's
    // own frame the result is null, and the calls below then return 0.
    return w && bar == SB_CTL && w->kind == win::ControlKind::ScrollBar ? w : nullptr;
}
}  // namespace

int SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL) {
    HWND w = scrollBar(window, bar);
    if (!w)
        return FALSE;
    w->lo = minPos;
    // std::clamp requires lo <= hi. A range given as 10 to 5 becomes 10 to 10, and the position
    // moves to 10.
    w->hi = std::max(minPos, maxPos);
    w->value = std::clamp(w->value, w->lo, w->hi);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minPos, int* maxPos) {
    HWND w = scrollBar(window, bar);
    if (!w)
        return FALSE;
    if (minPos)
        *minPos = int(w->lo);
    if (maxPos)
        *maxPos = int(w->hi);
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL) {
    HWND w = scrollBar(window, bar);
    if (!w)
        return 0;
    // Read before the change and cut to a whole number. With a range of 0 to 100, position 150 is
    // stored as 100.
    const int previous = int(w->value);
    w->value = std::clamp(double(pos), w->lo, w->hi);
    return previous;
}

int GetScrollPos(HWND window, int bar) {
    HWND w = scrollBar(window, bar);
    // A 0 may be a real position or mean that there is no such scroll bar.
    return w ? int(w->value) : 0;
}
