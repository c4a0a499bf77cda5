/*
 * Exercises drawing, the registry, popup menus and the colour dialog through their Win32 calls.
 * The drawing tests make a small window, change its pixels through a DC and read them back from
 * the window itself. The registry test works between two resets, and the menu and colour tests
 * install a handler that chooses for the user. Registry and handlers are shared by the process, so
 * each test clears what it set.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <windows.h>

namespace {

LRESULT plainProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(w, msg, wParam, lParam);
}

HWND plainWindow(int width, int height) {
    // A static initialiser runs once, so the class is registered by the first window and reused by
    // later ones.
    static bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = plainProc;
        wc.lpszClassName = "GdiPlain";
        return RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExA(0, "GdiPlain", "", 0, 0, 0, width, height, nullptr, nullptr, nullptr,
                           nullptr);
}

TEST(Gdi, BottomUpDibBlitsIntoTheWindowTopDown) {
    HWND w = plainWindow(4, 3);
    HDC mem = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // The positive height of 3 makes this a bottom-up image; 40 is the size of the header in
    // bytes.
    info.bmiHeader = {40, 4, 3, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dib && bits);
    // Null is the right answer here, as a new memory DC has no earlier bitmap to return.
    EXPECT_EQ(SelectObject(mem, reinterpret_cast<HGDIOBJ>(dib)), nullptr);
    auto* px = static_cast<std::uint32_t*>(bits);
    px[0] = RGB(255, 0, 0);          // DIB row 0 is the picture's bottom row
    px[4 * 2 + 3] = RGB(0, 0, 255);  // top row, last column
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 4, 3, mem, 0, 0, SRCCOPY));
    EndPaint(w, &ps);
    // DIB row 0 arrives in window row 2, the last of three, so the blit has turned the rows over.
    EXPECT_EQ(win::windowPixel(w, 0, 2), RGB(255, 0, 0));
    EXPECT_EQ(win::windowPixel(w, 3, 0), RGB(0, 0, 255));
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(dib))) << "still selected";
    // Deselecting is what makes the deletion on the next line succeed.
    SelectObject(mem, nullptr);
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(dib)));
    DeleteDC(mem);

    auto path = (std::filesystem::temp_directory_path() / "lumowin_gdi.png").string();
    EXPECT_TRUE(win::writeWindowPng(w, path.c_str()));
    // A PNG signature alone takes 8 bytes, so a larger file holds more than that.
    EXPECT_GT(std::filesystem::file_size(path), 8u);
    std::filesystem::remove(path);
    DestroyWindow(w);
}

TEST(Gdi, FocusRectInvertsAndDrawnTwiceDisappears) {
    HWND w = plainWindow(8, 8);
    HDC dc = GetDC(w);
    RECT r{1, 1, 7, 7};
    const COLORREF before = win::windowPixel(w, 1, 1);
    DrawFocusRect(dc, &r);
    EXPECT_NE(win::windowPixel(w, 1, 1), before);
    // The point (4, 4) is inside the border, which must be the only part touched.
    EXPECT_EQ(win::windowPixel(w, 4, 4), before);
    DrawFocusRect(dc, &r);
    EXPECT_EQ(win::windowPixel(w, 1, 1), before);
    ReleaseDC(w, dc);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    DestroyWindow(w);
}

TEST(Registry, ValuesRoundTripAndMissingKeysAreReported) {
    win::resetRegistry();
    HKEY key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\Test\\Ctl", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\Test\\Ctl", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD v = 9;
    EXPECT_EQ(RegSetValueExA(key, "Mark size", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Opened in a different case from the one it was created with, and the value below is queried
    // the same way: names ignore case.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\test\\ctl", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD out = 0, type = 0, size = sizeof out;
    EXPECT_EQ(
        RegQueryValueExA(key, "mark size", nullptr, &type, reinterpret_cast<BYTE*>(&out), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(out, 9u);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    BYTE tiny[2];
    // The size goes in as the buffer's capacity, and two bytes can't hold the four of a DWORD.
    size = 2;
    EXPECT_EQ(RegQueryValueExA(key, "Mark size", nullptr, nullptr, tiny, &size), ERROR_MORE_DATA);
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_ACCESS_DENIED)
        << "opened for reading";
    RegCloseKey(key);
    // The second close must be recognised as a dead handle.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    win::resetRegistry();
}

TEST(PopupMenus, TheHandlersChoiceArrivesAsACommandAndGreyedItemsCantBeChosen) {
    HWND w = plainWindow(8, 8);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 5, "Five");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 6, "Six");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    std::string shownFirst;
    win::setMenuHandler([&](const win::MenuShown& m) -> UINT_PTR {
        shownFirst = m.items[0].text;
        // Item 6 is greyed, so choosing it must count as no choice, and TrackPopupMenu returns 0.
        return 6;
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, w, nullptr), 0);
    win::setMenuHandler([](const win::MenuShown&) -> UINT_PTR { return 5; });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, w, nullptr), 5);
    EXPECT_EQ(shownFirst, "Five");
    win::setMenuHandler(nullptr);
    EXPECT_TRUE(DestroyMenu(menu));
    DestroyWindow(w);
}

TEST(ChooseColor, AnsweredByTheHandlerOrCancelled) {
    CHOOSECOLORA cc{};
    cc.rgbResult = RGB(1, 2, 3);
    cc.Flags = CC_RGBINIT;
    // With no handler installed the dialog counts as cancelled.
    EXPECT_FALSE(ChooseColorA(&cc));
    COLORREF offered = 0;
    // The colour comes in holding the caller's rgbResult, and what the handler leaves in it is
    // written back when it returns true.
    win::setChooseColorHandler([&](COLORREF& c) {
        offered = c;
        c = RGB(9, 8, 7);
        return true;
    });
    EXPECT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(offered, RGB(1, 2, 3));
    EXPECT_EQ(cc.rgbResult, RGB(9, 8, 7));
    win::setChooseColorHandler(nullptr);
}

}  // namespace
