/*
 * Ties system windows to C++ objects and turns their messages into calls of overridable handlers.
 * At WM_NCCREATE a window gets its object, either the one passed by its creator or one made by the
 * factory registered for its class; a sorted table then leads each later message to that object
 * until WM_DESTROY takes it out. An object may draw through a back buffer, which OnPaint refills
 * only when it is marked dirty and WM_PAINT copies to the screen. A class must be registered
 * before its first window is created. The registry and the table are shared by all windows and
 * have no lock.
 */
#include "ciwnd.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kMaxClassName = 63;

struct ClassEntry {
    char name[kMaxClassName + 1];
    CIWnd::Factory factory;
};

// Both live as long as the library: freed with it at unload.
std::vector<ClassEntry>& classRegistry() {
    // A static inside the function exists from the first call on, so classes can be registered
    // during another file's static initialisation.
    static std::vector<ClassEntry> entries;
    return entries;
}
// Sorted by window handle, searched by bisection.
std::vector<CIWnd*>& objectTable() {
    // The pointers do not own their objects. An entry has to leave the table before its object is
    // deleted or its handle changes, or the search would read a dead object or a broken order.
    static std::vector<CIWnd*> objects;
    return objects;
}

// std::less gives a total order for unrelated pointers, which the plain < operator does not
// promise.
bool byWindow(CIWnd* a, HWND w) {
    return std::less<HWND>()(a->Window(), w);
}

// Searches by object and not by handle, so it works whatever the handle is; an object that is not
// in the table changes nothing.
void removeObject(CIWnd* object) {
    std::erase(objectTable(), object);
}

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0;

// The popup of CIWnd::Input: its OK button accepts, Esc closes it.
class InputPopup : public CIWnd {
  public:
    bool accepted() const { return flags_ & kAccepted; }
    void reset() { flags_ &= ~kAccepted; }
    void OnCommand(int id) override {
        // 1 is the ID that Input gives its OK button; messages from the edit field arrive here
        // with 254 and are ignored.
        if (id == 1)
            flags_ |= kAccepted;
    }
    void OnKeyDown(WPARAM key, LPARAM) override {
        if (key == VK_ESCAPE)
            DestroyWindow(hwnd_);
    }
};

}  // namespace

CIWnd::~CIWnd() {
    // Covers an object deleted while its window still exists. It leaves the table first, so the
    // WM_DESTROY sent by DestroyWindow finds no object and cannot delete it a second time;
    // OnDestroy is therefore not called on this path. When WM_DESTROY itself deletes the object,
    // hwnd_ is already null and only the buffer is left to free.
    if (hwnd_ && FindObject(hwnd_) == this) {
        removeObject(this);
        DestroyWindow(hwnd_);
    }
    destroyBuffer();
}

void CIWnd::RegisterWindowClass(HINSTANCE instance, const char* name, Factory factory) {
    // A name that is already registered keeps its first factory; the new one is dropped without a
    // message.
    if (!name || !factory || FindFactory(name))
        return;
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &CIWnd::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = name;
    // If the system refuses the class, no entry is added, so the registry lists only classes that
    // were really registered here.
    if (!RegisterClassA(&wc))
        return;
    // The zeroed entry supplies the terminating null, which strncpy leaves out when the name has
    // 63 characters or more.
    ClassEntry entry{};
    std::strncpy(entry.name, name, kMaxClassName);  // longer names are kept as the system
    entry.factory = factory;                        // reports them: cut at 63 characters
    classRegistry().push_back(entry);
}

CIWnd::Factory CIWnd::FindFactory(const char* name) {
    if (!name)
        return nullptr;
    for (const ClassEntry& e : classRegistry())
        if (std::strncmp(e.name, name, kMaxClassName) == 0 &&
            std::strlen(name) == std::strlen(e.name))
            return e.factory;
    return nullptr;
}

int CIWnd::NumRegisteredClasses() {
    return static_cast<int>(classRegistry().size());
}

CIWnd* CIWnd::FindObject(HWND window) {
    auto& table = objectTable();
    // lower_bound gives the first handle that is not smaller, which may belong to another window,
    // so the match is checked afterwards. Null means that the handle has no object.
    auto it = std::lower_bound(table.begin(), table.end(), window, byWindow);
    return it != table.end() && (*it)->Window() == window ? *it : nullptr;
}

LRESULT CIWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The first message that can carry the creation parameters. Messages sent before it, such as
    // WM_GETMINMAXINFO, find no object and get the default handling.
    if (message == WM_NCCREATE) {
        char name[kMaxClassName + 1];
        GetClassNameA(window, name, sizeof name);
        Factory factory = FindFactory(name);
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        if (!factory || !cs)
            return DefWindowProcA(window, message, wParam, lParam);
        // The creation parameter must be null or a pointer that was a CIWnd* when it became void*,
        // since it is cast back unchecked. An object passed this way belongs to its creator:
        // kExternal keeps WM_DESTROY from deleting it. One made by the factory belongs to the
        // window.
        CIWnd* object = cs->lpCreateParams ? static_cast<CIWnd*>(cs->lpCreateParams) : factory();
        if (cs->lpCreateParams)
            object->flags_ |= kExternal;
        // The handle is set before the insertion, because the table is ordered by what Window()
        // returns.
        object->hwnd_ = window;
        auto& table = objectTable();
        table.insert(std::lower_bound(table.begin(), table.end(), window, byWindow), object);
        // Runs before WM_CREATE, so the back buffer does not exist yet at this point.
        object->OnAttach(cs);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    CIWnd* object = FindObject(window);
    return object ? object->handle(message, wParam, lParam)
                  : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CIWnd::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // A true result ends the message with 0, before the work below. That holds for WM_DESTROY too:
    // an override that swallows it leaves the object in the table.
    if (PreTranslate(&message, &wParam, &lParam))
        return 0;
    // A copy of the handle, because WM_DESTROY clears hwnd_ and may delete the object before the
    // default handler is called.
    HWND w = hwnd_;
    // The halves are signed: with the mouse captured left of the window, x can arrive as 0xFFFF,
    // which has to become -1 and not 65535.
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // The wheel message carries screen coordinates, unlike the other mouse messages. The
    // conversion must precede the flip below, which expects client coordinates.
    if (message == WM_MOUSEWHEEL)
        ScreenToClient(w, &pt);
    if (buffer_.bits && (buffer_.flags & kYUp))
        pt.y = buffer_.height - pt.y - 1;
    switch (message) {
        case WM_CREATE:
            // The buffer is made before OnCreate is called, so OnCreate can already draw into it.
            if (UsesBackBuffer()) {
                buffer_.dc = CreateCompatibleDC(nullptr);
                SetBkMode(buffer_.dc, TRANSPARENT);
                RECT rc;
                GetClientRect(w, &rc);
                createBuffer(rc.right, rc.bottom);
            }
            OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam));
            return DefWindowProcA(w, message, wParam, lParam);
        case WM_DESTROY: {
            // Out of the table first, so messages sent to the window while OnDestroy runs no
            // longer reach the object. hwnd_ is cleared before the delete, which keeps the
            // destructor from destroying the window again. After the delete only locals and
            // parameters are used.
            removeObject(this);
            OnDestroy();
            hwnd_ = nullptr;
            if (!(flags_ & kExternal))
                delete this;
            return DefWindowProcA(w, message, wParam, lParam);
        }
        case WM_ERASEBKGND:
            // A buffered window skips the erase: the copy in WM_PAINT covers the area anyway, and
            // clearing it first would flicker.
            if (buffer_.bits || OnEraseBackground())
                return 1;
            return DefWindowProcA(w, message, wParam, lParam);
        case WM_NCPAINT: {
            HWND parent = GetParent(w);
            if (!DrawsFocusFrame() || GetFocus() != w || !parent)
                return DefWindowProcA(w, message, wParam, lParam);
            DefWindowProcA(w, message, 1, lParam);
            RECT r;
            GetWindowRect(w, &r);
            // The frame lies one pixel outside the window on each side, so it is drawn in the
            // parent's coordinates and on the parent's device context.
            POINT tl{r.left - 1, r.top - 1}, br{r.right + 1, r.bottom + 1};
            ScreenToClient(parent, &tl);
            ScreenToClient(parent, &br);
            RECT frame{tl.x, tl.y, br.x, br.y};
            HDC dc = GetDC(parent);
            DrawFocusRect(dc, &frame);
            ReleaseDC(parent, dc);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (DrawsFocusFrame())
                SendMessageA(w, WM_NCPAINT, 1, 0);
            return DefWindowProcA(w, message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(w, &ps);
            if (!buffer_.bits) {
                OnPaint(&ps);
            } else {
                // A buffered window that is merely uncovered is copied again without a call of
                // OnPaint, so a change of content shows only after Invalidate. The flag is cleared
                // after OnPaint, so an Invalidate made inside it does not cause another redraw of
                // the buffer.
                if (buffer_.flags & kDirty) {
                    OnPaint(&ps);
                    buffer_.flags &= ~kDirty;
                }
                const RECT& rc = ps.rcPaint;
                BitBlt(ps.hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, buffer_.dc,
                       rc.left, rc.top, SRCCOPY);
            }
            EndPaint(w, &ps);
            return 0;
        }
        case WM_MOUSEMOVE:
            OnMouseMove(pt, wParam);
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(pt, wParam);
            return 0;
        case WM_MBUTTONUP:
            OnMButtonUp(pt, wParam);
            return 0;
        case WM_RBUTTONUP:
            OnRButtonUp(pt, wParam);
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(pt, wParam);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(w);
            OnLButtonDown(pt, wParam);
            return 0;
        case WM_MBUTTONDOWN:
            SetFocus(w);
            OnMButtonDown(pt, wParam);
            return 0;
        case WM_RBUTTONDOWN:
            SetFocus(w);
            OnRButtonDown(pt, wParam);
            return 0;
        case WM_MOUSEWHEEL:
            // The high word is the signed wheel movement, negative when turned towards the user;
            // the low word holds the key and button flags.
            OnMouseWheel(pt, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
            return 0;
        case WM_SIZE: {
            const int width = LOWORD(lParam), height = HIWORD(lParam);
            // The buffer is replaced before OnSize is called, so a handler that draws there uses
            // the new size.
            if (buffer_.bits && (width != buffer_.width || height != buffer_.height))
                createBuffer(width, height);
            OnSize(width, height, static_cast<int>(wParam));
            return DefWindowProcA(w, message, wParam, lParam);
        }
        case WM_COMMAND:
            // Only the control's ID is passed on. The notification code in the high word is
            // dropped, so a handler cannot tell a click from another notification of the same
            // control.
            OnCommand(LOWORD(wParam));
            return DefWindowProcA(w, message, wParam, lParam);
        case WM_SETCURSOR:
            if (OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam)))
                return 1;
            return DefWindowProcA(w, message, wParam, lParam);
        case WM_KEYDOWN:
            OnKeyDown(wParam, lParam);
            return DefWindowProcA(w, message, wParam, lParam);
        case WM_CHAR:
            OnChar(wParam, lParam);
            return DefWindowProcA(w, message, wParam, lParam);
        default:
            return DefWindowProcA(w, message, wParam, lParam);
    }
}

void CIWnd::createBuffer(int width, int height) {
    // A minimised window reports 0 by 0, for which no bitmap can be made, so each side is at least
    // one pixel.
    width = std::max(width, 1);
    height = std::max(height, 1);
    BITMAPINFO info{};
    info.bmiHeader = {40, width, height, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0};
    // The colour masks: red in the low byte, blue in the third (0x00BBGGRR).
    const DWORD masks[3] = {0xFF, 0xFF00, 0xFF0000};
    std::memcpy(info.bmiColors, masks, sizeof masks);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(buffer_.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // On failure the previous bitmap, if there is one, stays in use with its old size.
    if (!dib)
        return;
    if (buffer_.dib) {
        SelectObject(buffer_.dc, nullptr);
        DeleteObject(reinterpret_cast<HGDIOBJ>(buffer_.dib));
    }
    SelectObject(buffer_.dc, reinterpret_cast<HGDIOBJ>(dib));
    buffer_.dib = dib;
    buffer_.bits = static_cast<std::uint32_t*>(bits);
    buffer_.width = width;
    buffer_.height = height;
    // The old picture is not carried over, so the next WM_PAINT has to call OnPaint.
    buffer_.flags |= kDirty;
}

void CIWnd::destroyBuffer() {
    if (buffer_.dc)
        SelectObject(buffer_.dc, nullptr);
    if (buffer_.dib)
        DeleteObject(reinterpret_cast<HGDIOBJ>(buffer_.dib));
    if (buffer_.dc)
        DeleteDC(buffer_.dc);
    buffer_.dib = nullptr;
    buffer_.dc = nullptr;
    buffer_.bits = nullptr;
}

BOOL CIWnd::CreateInstantable(int x, int y, int width, int height, const char* title, HWND parent,
                              DWORD style, DWORD exStyle) {
    // An object holds one window at a time; a second call fails until the first window is
    // destroyed.
    if (hwnd_)
        return FALSE;
    // Repeated calls are harmless, because a known name is ignored. Passing this as the creation
    // parameter below means the factory is not used and the caller keeps ownership.
    RegisterWindowClass(nullptr, "CIWndInstantable", [] { return new CIWnd; });
    return CreateWindowExA(exStyle, "CIWndInstantable", title, style, x, y, width, height, parent,
                           nullptr, nullptr, this)
               ? TRUE
               : FALSE;
}

std::int64_t CIWnd::Notify(int code, std::int64_t value) {
    const int id = GetDlgCtrlID(hwnd_);
    // The struct can live on the stack because SendMessageA returns only after the parent has
    // handled it. The parent answers by changing value in place; otherwise the caller gets its own
    // value back.
    CIWndNotify n{{hwnd_, static_cast<UINT_PTR>(id), static_cast<UINT>(code)}, value};
    SendMessageA(GetParent(hwnd_), WM_NOTIFY, static_cast<WPARAM>(id),
                 reinterpret_cast<LPARAM>(&n));
    return n.value;
}

void CIWnd::TrackMenu(POINT at, HMENU menu, HWND owner) {
    // Undoes the flip made for mouse positions, so a point received by a handler can be passed in
    // directly; ClientToScreen expects y counted downwards.
    if (buffer_.flags & kYUp)
        at.y = buffer_.height - at.y - 1;
    ClientToScreen(hwnd_, &at);
    TrackPopupMenu(menu, TPM_LEFTALIGN, at.x, at.y, 0, owner ? owner : hwnd_, nullptr);
}

void CIWnd::AddStyle(bool extended, LONG_PTR bits) {
    const int index = extended ? GWL_EXSTYLE : GWL_STYLE;
    SetWindowLongPtrA(hwnd_, index, GetWindowLongPtrA(hwnd_, index) | bits);
}

POINT CIWnd::GetCursorClient() {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(hwnd_, &p);
    if (buffer_.flags & kYUp)
        p.y = buffer_.height - p.y - 1;
    return p;
}

std::uint32_t* CIWnd::Pixel(int x, int y) {
    if (!buffer_.bits || x < 0 || y < 0 || x >= buffer_.width || y >= buffer_.height)
        return nullptr;
    // The bitmap is stored from the bottom up, so upward y is the row itself and downward y is
    // mirrored: at height 100, y = 0 is row 99. Rows of 32-bit pixels need no padding, so the
    // width is also the row stride.
    const int row = (buffer_.flags & kYUp) ? y : buffer_.height - 1 - y;
    return buffer_.bits + static_cast<size_t>(row) * buffer_.width + x;
}

void CIWnd::FillRect(int x, int y, int width, int height, std::uint32_t colour) {
    // A negative size extends to the other side: x = 10 with width -4 fills the columns 6 to 9.
    // The result is then clipped to the buffer, and a rectangle wholly outside fills nothing.
    if (width < 0)
        x += width, width = -width;
    if (height < 0)
        y += height, height = -height;
    const int x0 = std::max(x, 0), x1 = std::min(x + width, buffer_.width);
    const int y0 = std::max(y, 0), y1 = std::min(y + height, buffer_.height);
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col)
            *Pixel(col, row) = colour;
}

void CIWnd::DrawBand(int x0, int y0, int x1, int y1) {
    // Four pixels black, four white, counted along each edge's own coordinate.
    auto shade = [](int k) {
        // Rounds down for negative values too: -1 to -4 give block -1, white, and -5 gives -2,
        // black. Plain division would put -3 to 3 all into block 0 and draw a run of seven.
        const int block = k >= 0 ? k / 4 : -((-k + 3) / 4);
        return (block & 1) ? kWhite : kBlack;
    };
    auto put = [this](int x, int y, std::uint32_t c) {
        if (std::uint32_t* p = Pixel(x, y))
            *p = c;
    };
    // The step points from the first corner to the second, so the corners may come in either
    // order, as when a band is dragged up or left. Pixels outside the buffer are skipped by put.
    const int dx = x1 >= x0 ? 1 : -1, dy = y1 >= y0 ? 1 : -1;
    for (int x = x0; x != x1; x += dx) {
        put(x, y0, shade(x));
        put(x, y1, shade(x));
    }
    for (int y = y0; y != y1; y += dy) {
        put(x0, y, shade(y));
        put(x1, y, shade(y));
    }
}

void CIWnd::Invalidate(BOOL erase) {
    // The flag is set even without a window, so the next paint redraws. The check below matters
    // because InvalidateRect with a null handle would invalidate every window on the desktop.
    buffer_.flags |= kDirty;
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, erase);
}

// Shows a small modal popup and runs its own message loop until it is accepted or closed. buffer
// supplies the initial text and, only when the result is 1, receives the edited text; after a
// cancel it is unchanged.
int CIWnd::Input(const char* title, char* buffer, int size, HWND parent) {
    if (!buffer || size <= 0)
        return 0;
    HWND centreOf = parent ? parent : GetDesktopWindow();
    RECT client;
    GetClientRect(centreOf, &client);
    // Half of the 300 by 80 popup is taken off the centre: in a client area 800 wide the popup
    // starts at x = 400 - 150 = 250.
    POINT at{client.right / 2 - 150, client.bottom / 2 - 40};
    ClientToScreen(centreOf, &at);

    InputPopup popup;
    if (!popup.CreateInstantable(at.x, at.y, 300, 80, title, nullptr, WS_SYSMENU | WS_DLGFRAME,
                                 WS_EX_TOOLWINDOW))
        return 0;
    HWND window = popup.Window();
    RECT rc;
    GetClientRect(window, &rc);
    // For a child window the menu argument is the control's ID.
    CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE, rc.right / 2 - 50, rc.bottom - 25,
                    100, 20, window, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", buffer,
                                WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 2, 2, rc.right - 4, 25,
                                window, reinterpret_cast<HMENU>(254), nullptr, nullptr);
    SetFocus(edit);

    ShowWindow(window, SW_SHOW);
    popup.reset();
    int result = 0;
    for (;;) {
        // Both ends are tested before waiting for the next message, since the previous one may
        // have pressed OK or destroyed the window and no other message need follow.
        if (popup.accepted()) {
            result = 1;
            break;
        }
        if (!IsWindow(window))
            break;
        MSG msg;
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            result = popup.accepted() ? 1 : 0;  // nothing more will come: a cancel
            break;
        }
        // With the focus in the edit field the key press is addressed to that field and not to the
        // popup, so OnKeyDown does not see it and Esc is handled here.
        if (IsDialogMessageA(window, &msg) && msg.message == WM_KEYDOWN &&
            msg.wParam == VK_ESCAPE) {
            DestroyWindow(window);
            break;
        }
    }
    // The text must be read before the popup is destroyed, because the edit field goes with it. At
    // most size - 1 characters are copied, plus the terminating null.
    if (result == 1 && IsWindow(edit))
        GetWindowTextA(edit, buffer, size);
    if (IsWindow(window))
        DestroyWindow(window);
    return result;
}
