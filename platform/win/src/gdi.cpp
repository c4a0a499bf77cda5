// Device contexts over window pixels and DIB sections.
#include "win/gdi.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "win/module.h"
#include "window_internal.h"

using win::detail::live;

// A 32-bit image that owns its pixels. The back link to the memory DC keeps a selected bitmap from
// being deleted and must change together with that DC's bitmap field.
struct HBITMAP__ {
    int width = 0, height = 0;
    bool bottomUp = true;
    std::unique_ptr<std::uint32_t[]> bits;
    HDC selectedInto = nullptr;
};

// A DC draws either on a window or on a selected bitmap. A new memory DC has neither, and drawing
// on it fails until a bitmap is selected.
struct HDC__ {
    HWND window = nullptr;     // a window DC
    HBITMAP bitmap = nullptr;  // a memory DC's selected bitmap
    int bkMode = OPAQUE;
};

namespace {

// Handles are looked up here by address before they are dereferenced, so one that was never issued
// or is already deleted is turned down without reading its memory.
std::unordered_set<HBITMAP>& bitmaps() {
    static std::unordered_set<HBITMAP> all;
    return all;
}
std::unordered_set<HDC>& dcs() {
    static std::unordered_set<HDC> all;
    return all;
}
HDC liveDC(HDC dc) {
    return dc && dcs().count(dc) ? dc : nullptr;
}
HBITMAP liveBitmap(HBITMAP b) {
    return b && bitmaps().count(b) ? b : nullptr;
}

// A DC's pixels as a top-down view: row y of the picture.
struct Surface {
    std::uint32_t* bits = nullptr;
    int width = 0, height = 0;
    bool bottomUp = false;
    // Takes coordinates already checked against the size. In a bottom-up image of 4 by 3, the
    // picture's top right pixel (3, 0) is at (3 - 1 - 0) * 4 + 3 = 11.
    std::uint32_t* at(int x, int y) const {
        return bits + static_cast<size_t>(bottomUp ? height - 1 - y : y) * width + x;
    }
};

// Null bits mean there is nothing to draw on: a dead DC or window, no selected bitmap, or a pixel
// buffer that doesn't match the window's size. The view borrows the pixels, so use it within one
// call and don't keep it.
Surface surfaceOf(HDC dc) {
    Surface s;
    if (!liveDC(dc))
        return s;
    if (HWND w = live(dc->window)) {
        if (w->pixels.size() == static_cast<size_t>(w->width) * w->height && !w->pixels.empty())
            s = {w->pixels.data(), w->width, w->height, false};
    } else if (HBITMAP b = liveBitmap(dc->bitmap)) {
        s = {b->bits.get(), b->width, b->height, b->bottomUp};
    }
    return s;
}

HDC newDC(HWND window) {
    HDC dc = new HDC__;
    dc->window = window;
    dcs().insert(dc);
    return dc;
}

}  // namespace

HDC GetDC(HWND window) {
    return newDC(window ? live(window) : GetDesktopWindow());
}

// Refuses memory DCs, which have no window and are freed by DeleteDC.
int ReleaseDC(HWND, HDC dc) {
    if (!liveDC(dc) || !dc->window)
        return 0;
    dcs().erase(dc);
    delete dc;
    return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    HWND w = live(window);
    if (!w || !paint)
        return nullptr;
    // Read before the flag is cleared below, or the caller would never be told to erase.
    paint->fErase = w->invalid ? TRUE : FALSE;
    paint->rcPaint = RECT{0, 0, w->width, w->height};
    w->invalid = false;
    paint->hdc = GetDC(w);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    return paint ? ReleaseDC(window, paint->hdc) : FALSE;
}

HDC CreateCompatibleDC(HDC) {
    return newDC(nullptr);
}

BOOL DeleteDC(HDC dc) {
    if (!liveDC(dc))
        return FALSE;
    // Frees the bitmap for deletion; otherwise it would keep pointing at a deleted DC and
    // DeleteObject would go on refusing it.
    if (HBITMAP b = liveBitmap(dc->bitmap))
        b->selectedInto = nullptr;
    dcs().erase(dc);
    delete dc;
    return TRUE;
}

// Takes only 32-bit images with a positive width and a nonzero height. A positive height means the
// rows are stored bottom-up, a negative one top-down. The caller's pointer is cleared first, so it
// is null after any failure.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    if (bits)
        *bits = nullptr;
    if (!info || info->bmiHeader.biBitCount != 32 || info->bmiHeader.biWidth <= 0 ||
        info->bmiHeader.biHeight == 0)
        return nullptr;
    // Widened so that negating the smallest 32-bit height and multiplying the two sides can't
    // overflow.
    const long long w = info->bmiHeader.biWidth;
    const long long h = info->bmiHeader.biHeight < 0
                            ? -static_cast<long long>(info->bmiHeader.biHeight)
                            : info->bmiHeader.biHeight;
    // 67,108,864 pixels, or 256 MiB at four bytes each; 8192 by 8192 just fits.
    constexpr long long kMaxPixels = 1ll << 26;
    if (w * h > kMaxPixels)
        return nullptr;
    auto* b = new HBITMAP__;
    b->width = static_cast<int>(w), b->height = static_cast<int>(h);
    b->bottomUp = info->bmiHeader.biHeight > 0;
    b->bits = std::make_unique<std::uint32_t[]>(static_cast<size_t>(w * h));
    bitmaps().insert(b);
    // The caller writes straight into the bitmap's own memory, which lasts until DeleteObject.
    if (bits)
        *bits = b->bits.get();
    return b;
}

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) {
    // The name isn't read as a string: the pointer value itself carries the integer resource id.
    const auto id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    const win::BitmapResource* r = win::findBitmap(module, id);
    if (!r)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = r->width;
    // The negative height asks for top-down rows, so the resource's pixels can be copied in one
    // run without flipping.
    info.bmiHeader.biHeight = -r->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (b)
        std::copy(r->pixels, r->pixels + std::size_t(r->width) * std::size_t(r->height),
                  static_cast<std::uint32_t*>(bits));
    return b;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
    HBITMAP b = liveBitmap(reinterpret_cast<HBITMAP>(object));
    if (!b || !out || size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    BITMAP info{};
    info.bmWidth = b->width;
    info.bmHeight = b->height;
    // Rows of four-byte pixels are already aligned to four bytes, so there is no padding to add.
    info.bmWidthBytes = b->width * 4;
    info.bmPlanes = 1;
    info.bmBitsPixel = 32;
    info.bmBits = b->bits.get();
    std::memcpy(out, &info, sizeof info);
    return static_cast<int>(sizeof info);
}

COLORREF GetPixel(HDC dc, int x, int y) {
    Surface s = surfaceOf(dc);
    if (!s.bits || x < 0 || y < 0 || x >= s.width || y >= s.height)
        return CLR_INVALID;
    // Dropping the top byte keeps a real pixel from ever equalling CLR_INVALID.
    return *s.at(x, y) & 0xFFFFFF;
}

// Works on memory DCs only; a null object just deselects. The old bitmap is returned, so null can
// mean either failure or that nothing was selected before.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    HDC d = liveDC(dc);
    auto* b = liveBitmap(reinterpret_cast<HBITMAP>(object));
    if (!d || d->window || (object && !b))
        return nullptr;
    HBITMAP old = liveBitmap(d->bitmap);
    // Released before the new one is marked, so selecting the same bitmap again still leaves it
    // marked as selected.
    if (old)
        old->selectedInto = nullptr;
    d->bitmap = b;
    if (b)
        b->selectedInto = d;
    return reinterpret_cast<HGDIOBJ>(old);
}

BOOL DeleteObject(HGDIOBJ object) {
    HBITMAP b = liveBitmap(reinterpret_cast<HBITMAP>(object));
    if (!b || b->selectedInto)  // a selected bitmap can't be deleted
        return FALSE;
    bitmaps().erase(b);
    delete b;
    return TRUE;
}

int SetBkMode(HDC dc, int mode) {
    HDC d = liveDC(dc);
    if (!d)
        return 0;
    int old = d->bkMode;
    d->bkMode = mode;
    return old;
}

// Copies unscaled and clips pixel by pixel against both surfaces. With x = -1 the first column is
// skipped and source column sx + 1 lands at 0. A copy that is clipped away entirely still returns
// TRUE.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    if (rop != SRCCOPY)
        return FALSE;
    Surface to = surfaceOf(dst), from = surfaceOf(src);
    if (!to.bits || !from.bits)
        return FALSE;
    for (int row = 0; row < height; ++row) {
        const int ty = y + row, fy = sy + row;
        if (ty < 0 || ty >= to.height || fy < 0 || fy >= from.height)
            continue;
        for (int col = 0; col < width; ++col) {
            const int tx = x + col, fx = sx + col;
            if (tx >= 0 && tx < to.width && fx >= 0 && fx < from.width)
                *to.at(tx, ty) = *from.at(fx, fy);
        }
    }
    return TRUE;
}

// Flips every second pixel along the border, so drawing the same rectangle again restores the
// picture. Right and bottom are exclusive: for {1, 1, 7, 7} the border runs from 1 to 6.
BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    Surface s = surfaceOf(dc);
    if (!s.bits || !rect)
        return FALSE;
    auto invert = [&](int x, int y) {
        if (x >= 0 && x < s.width && y >= 0 && y < s.height)
            *s.at(x, y) ^= 0xFFFFFF;
    };
    for (int x = rect->left; x < rect->right; x += 2) {
        invert(x, rect->top);
        invert(x, rect->bottom - 1);
    }
    // Starts one row below the top, since flipping the corner a second time would undo it.
    for (int y = rect->top + 1; y < rect->bottom - 1; y += 2) {
        invert(rect->left, y);
        invert(rect->right - 1, y);
    }
    return TRUE;
}

DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        case COLOR_BTNSHADOW:
            return RGB(160, 160, 160);
        default:
            return RGB(212, 208, 200);
    }
}

namespace win {

// Gives the stored value with all 32 bits, and 0 rather than CLR_INVALID when there is no such
// pixel.
COLORREF windowPixel(HWND window, int x, int y) {
    HWND w = live(window);
    if (!w || x < 0 || y < 0 || x >= w->width || y >= w->height ||
        w->pixels.size() != static_cast<size_t>(w->width) * w->height)
        return 0;
    return w->pixels[static_cast<size_t>(y) * w->width + x];
}

bool writeWindowPng(HWND window, const char* path) {
    HWND w = live(window);
    if (!w || !path || w->width <= 0 || w->height <= 0)
        return false;
    std::vector<unsigned char> rgb;
    rgb.reserve(w->pixels.size() * 3);
    for (std::uint32_t p : w->pixels)
        for (int c = 0; c < 3; ++c)
            rgb.push_back(static_cast<unsigned char>(p >> (8 * c)));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(w->width);
    png.height = static_cast<png_uint_32>(w->height);
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng work it out from width and format, which fits the tightly
    // packed rows built above.
    return png_image_write_to_file(&png, path, 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace win
