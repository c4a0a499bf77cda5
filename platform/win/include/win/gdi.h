// GDI into memory: device contexts of windows (their client pixels) and memory contexts with
// a selected DIB section; BitBlt between them; focus rectangles; system colours. Colours are
// COLORREF values 0x00BBGGRR.
#pragma once

#include "win/types.h"
#include "win/wndclass.h"

using COLORREF = DWORD;
#define RGB(r, g, b)                                                                               \
    static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<DWORD>(static_cast<BYTE>(g)) << 8) | \
                          (static_cast<DWORD>(static_cast<BYTE>(b)) << 16))

struct HDC__;
using HDC = HDC__*;
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;

#define BI_RGB 0
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define SRCCOPY 0x00CC0020
#define TRANSPARENT 1
#define OPAQUE 2

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: rows bottom up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[3];  // with BI_BITFIELDS: the red, green and blue masks
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

#define CLR_INVALID 0xFFFFFFFF

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// A window's DC draws into its client pixels; GetDC(null) is the screen's.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Only 32-bit DIBs, bottom up or top down; `bits` points at the pixels.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// A new 32-bit top-down copy of the module's bitmap resource MAKEINTRESOURCE(id); null when
// the module has none of that id. The caller deletes it.
HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);
// Fills a BITMAP for a bitmap (size, row bytes, 32 bits, its pixels) and answers the bytes
// written; 0 for anything else or a short buffer.
int GetObjectA(HGDIOBJ object, int size, void* out);
// The pixel of a DC's surface; CLR_INVALID outside it.
COLORREF GetPixel(HDC dc, int x, int y);
// Selecting a bitmap into a memory DC answers the one selected before (null at first).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int SetBkMode(HDC dc, int mode);
// Copies pixels (SRCCOPY only), clipped to both surfaces.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
// Inverts a dotted frame: drawn twice it disappears.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
DWORD GetSysColor(int index);

namespace win {
// The client pixels of a window (0x00BBGGRR, rows top down); 0 for outside or no window.
COLORREF windowPixel(HWND window, int x, int y);
// Writes the client pixels as an 8-bit RGB PNG; false when the file can't be written.
bool writeWindowPng(HWND window, const char* path);
}  // namespace win
