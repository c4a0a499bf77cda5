// The control library's window base: a process-wide registry of window classes and their
// factories, a table from window handles to objects, one window procedure turning messages
// into virtual calls, a 32-bit back buffer, a parent-notification helper, popup menus and a
// modal one-line input popup. Pixels are 0x00BBGGRR in a bottom-up DIB; client rows count
// from the top unless yUp is set.
#pragma once

#include <windows.h>

#include <cstdint>

// What a control's WM_NOTIFY carries: the header and one value the parent may change.
struct CIWndNotify {
    NMHDR hdr;
    std::int64_t value;
};

class CIWnd {
  public:
    using Factory = CIWnd* (*)();

    CIWnd() = default;
    virtual ~CIWnd();
    CIWnd(const CIWnd&) = delete;
    CIWnd& operator=(const CIWnd&) = delete;

    virtual BOOL UsesBackBuffer() { return TRUE; }
    virtual void OnAttach(CREATESTRUCTA*) {}
    virtual void OnCreate(CREATESTRUCTA*) {}
    virtual void OnDestroy() {}
    virtual void OnPaint(PAINTSTRUCT*) {}
    virtual int OnEraseBackground() { return 0; }
    virtual void OnMouseMove(POINT, WPARAM) {}
    virtual void OnLButtonDown(POINT, WPARAM) {}
    virtual void OnMButtonDown(POINT, WPARAM) {}
    virtual void OnRButtonDown(POINT, WPARAM) {}
    virtual void OnLButtonUp(POINT, WPARAM) {}
    virtual void OnMButtonUp(POINT, WPARAM) {}
    virtual void OnRButtonUp(POINT, WPARAM) {}
    virtual void OnLButtonDblClk(POINT, WPARAM) {}
    virtual void OnMouseWheel(POINT, int /*keys*/, int /*delta*/) {}
    virtual void OnSize(int /*width*/, int /*height*/, int /*type*/) {}
    virtual void OnCommand(int /*id*/) {}
    virtual int OnSetCursor(HWND, int /*hitTest*/, int /*mouseMessage*/) { return 0; }
    virtual void OnKeyDown(WPARAM /*key*/, LPARAM /*flags*/) {}
    virtual void OnChar(WPARAM, LPARAM) {}
    virtual BOOL DrawsFocusFrame() { return TRUE; }
    // May change the message; non-zero eats it.
    virtual int PreTranslate(UINT* /*message*/, WPARAM*, LPARAM*) { return 0; }

    // Registers the class once; later registrations of the name do nothing.
    static void RegisterWindowClass(HINSTANCE instance, const char* name, Factory factory);
    static Factory FindFactory(const char* name);
    static CIWnd* FindObject(HWND window);
    // Number of registered classes (one entry per name).
    static int NumRegisteredClasses();

    // A window of the plain class "CIWndInstantable" bound to this object; FALSE when the
    // object has a window already or creation fails.
    BOOL CreateInstantable(int x, int y, int width, int height, const char* title, HWND parent,
                           DWORD style, DWORD exStyle);
    // WM_NOTIFY to the parent; answers the value as the parent left it.
    std::int64_t Notify(int code, std::int64_t value);
    void TrackMenu(POINT at, HMENU menu, HWND owner = nullptr);
    void AddStyle(bool extended, LONG_PTR bits);
    POINT GetCursorClient();
    void FillRect(int x, int y, int width, int height, std::uint32_t colour);
    void DrawBand(int x0, int y0, int x1, int y1);
    void Invalidate(BOOL erase);
    // The modal input popup: 1 with the edited text in buffer (at most size - 1 characters
    // and a terminator), 0 when cancelled or closed (buffer unchanged).
    static int Input(const char* title, char* buffer, int size, HWND parent);

    HWND Window() const { return hwnd_; }
    int BufferWidth() const { return buffer_.width; }
    int BufferHeight() const { return buffer_.height; }
    // The buffer pixel at client (x, y), or null outside it.
    std::uint32_t* Pixel(int x, int y);
    bool BufferDirty() const { return buffer_.flags & kDirty; }

  protected:
    static constexpr int kExternal = 1, kAccepted = 2;
    static constexpr int kDirty = 1, kYUp = 2;

    struct BackBuffer {
        int flags = kDirty;
        int width = -1, height = -1;
        std::uint32_t* bits = nullptr;
        HDC dc = nullptr;
        HBITMAP dib = nullptr;
    };

    int flags_ = 0;
    HWND hwnd_ = nullptr;
    BackBuffer buffer_;

  private:
    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createBuffer(int width, int height);
    void destroyBuffer();
};
