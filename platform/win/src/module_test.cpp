/*
 * Checks the loader calls against a real probe module: entry routine, lookup by file name,
 * decorated exports, refusal of damaged files, strings, bitmaps and picture controls. Each test
 * that loads the module frees it again, because one left in the loader's list would break the test
 * that expects its name to be unknown at first. The picture test also runs the dialog code, to
 * settle who deletes which bitmap.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string probePath = std::string(LUMO_WIN_TESTDATA) + "/probe_module.dlo";

TEST(Loader, CallsEntryRoutineWithProcessAttachAndExposesExports) {
    HMODULE module = LoadLibraryA(probePath.c_str());
    ASSERT_NE(module, nullptr) << LumoLastLoadError();
    auto attachCalls = reinterpret_cast<int (*)()>(GetProcAddress(module, "ProbeAttachCalls"));
    auto storedHandle =
        reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(module, "ProbeStoredHandle"));
    ASSERT_NE(attachCalls, nullptr);
    // The entry routine has run once, inside LoadLibraryA, before any export is called.
    EXPECT_EQ(attachCalls(), 1);
    // The handle given to the entry routine must be the one the caller gets, since a module needs
    // it to reach its own resources.
    EXPECT_EQ(storedHandle(), module);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    char path[512];
    // The result leaves out the terminator, so it equals the path's length as long as that is
    // below 512.
    EXPECT_EQ(GetModuleFileNameA(module, path, sizeof path), probePath.size());
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(Loader, FindsALoadedModuleByItsFileNameInAnyCase) {
    // Holds only if no earlier test has left the module loaded.
    EXPECT_EQ(GetModuleHandleA("probe_module.dlo"), nullptr) << "not loaded yet";
    HMODULE module = LoadLibraryA(probePath.c_str());
    ASSERT_NE(module, nullptr) << LumoLastLoadError();
    EXPECT_EQ(GetModuleHandleA("probe_module.dlo"), module);
    EXPECT_EQ(GetModuleHandleA("PROBE_Module.DLO"), module);
    EXPECT_EQ(GetModuleHandleA(probePath.c_str()), module) << "a folder is not compared";
    // Whole file names are compared: a name without its extension or the mere tail of a name does
    // not match.
    EXPECT_EQ(GetModuleHandleA("probe_module"), nullptr);
    EXPECT_EQ(GetModuleHandleA("module.dlo"), nullptr);
    EXPECT_EQ(GetModuleHandleA(""), nullptr);
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr) << "the main program";
    FreeLibrary(module);
    EXPECT_EQ(GetModuleHandleA("probe_module.dlo"), nullptr);
}

TEST(Loader, AnswersDecoratedNamesFromTheModulesExportTable) {
    HMODULE module = LoadLibraryA(probePath.c_str());
    ASSERT_NE(module, nullptr) << LumoLastLoadError();
    // The name contains '@', so it can only be answered from the export table, before
    // GetProcAddress turns such names away.
    auto halve =
        reinterpret_cast<float (*)(float)>(GetProcAddress(module, "?Halve@Probe@@QEAAMM@Z"));
    ASSERT_NE(halve, nullptr);
    EXPECT_EQ(halve(3.0f), 1.5f);
    // In the same style but not in the table, so it ends as null without reaching dlsym.
    EXPECT_EQ(GetProcAddress(module, "?Double@Probe@@QEAAMM@Z"), nullptr);
    // '@' must not reach the system loader, which would read a symbol version from it.
    EXPECT_EQ(GetProcAddress(module, "DllMain@1"), nullptr);
    EXPECT_NE(GetProcAddress(module, "DllMain"), nullptr) << "plain names still resolve";
    FreeLibrary(module);
}

TEST(Loader, MissingFileGivesNullAndAReason) {
    // The path has slashes, so no folder is searched and the attempt to open the file gives the
    // reason.
    EXPECT_EQ(LoadLibraryA("/nonexistent/module.dlo"), nullptr);
    EXPECT_STRNE(LumoLastLoadError(), "");
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

// A module cut short is refused with the reason before anything of it is mapped: the system
// loader would map it whole and fault on the missing pages.
TEST(Loader, ModuleCutShortIsRefusedBeforeMapping) {
    std::ifstream in(probePath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes every cut below a real one, and half the file at least as long as the cut at 10000.
    ASSERT_GT(bytes.size(), 20000u);
    const std::string cut = ::testing::TempDir() + "/cut_probe_module.dlo";
    // 0 and 40 bytes are less than the 64-byte ELF header and give "no ELF header". The longer
    // cuts keep the header and must fail on one of the range checks; the last lacks a single byte.
    for (std::size_t n : {std::size_t(0), std::size_t(40), std::size_t(1000), std::size_t(10000),
                          bytes.size() / 2, bytes.size() - 1}) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the load.
        std::ofstream(cut, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(n));
        EXPECT_EQ(LoadLibraryA(cut.c_str()), nullptr) << "cut at " << n;
        const std::string why = LumoLastLoadError();
        EXPECT_TRUE(why.find("cut short") != std::string::npos ||
                    why.find("no ELF header") != std::string::npos)
            << "cut at " << n << ": " << why;
    }
    // Ten bytes of text, too few for the header to be read at all.
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << "#!/bin/sh\n";
    EXPECT_EQ(LoadLibraryA(cut.c_str()), nullptr);
    EXPECT_STREQ(LumoLastLoadError(), "is not a shared library (no ELF header)");
    std::remove(cut.c_str());
    // A directory opens without error, so it is the file type check that has to stop it.
    EXPECT_EQ(LoadLibraryA(::testing::TempDir().c_str()), nullptr);
    EXPECT_STREQ(LumoLastLoadError(), "is not a regular file");
}

TEST(StringTable, LoadsByIdFromTheModuleItself) {
    HMODULE module = LoadLibraryA(probePath.c_str());
    ASSERT_NE(module, nullptr);
    char buffer[256];
    EXPECT_EQ(LoadStringA(module, 1, buffer, sizeof buffer), 12);
    EXPECT_STREQ(buffer, "Probe module");
    EXPECT_EQ(LoadStringA(module, 99, buffer, sizeof buffer), 0);
    // The buffer still held "Probe module"; a failed lookup must empty it.
    EXPECT_STREQ(buffer, "");
    // A short buffer truncates and stays terminated.
    char small[4];
    // Four bytes hold three letters and the terminator.
    EXPECT_EQ(LoadStringA(module, 1, small, sizeof small), 3);
    EXPECT_STREQ(small, "Pro");
    EXPECT_EQ(LoadStringA(nullptr, 1, buffer, sizeof buffer), 0);
    FreeLibrary(module);
}

// The pixels of a bitmap, read through a memory DC, rows top down.
std::vector<COLORREF> pixelsOf(HBITMAP bitmap, int width, int height) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap));
    std::vector<COLORREF> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(GetPixel(dc, x, y));
    // One step past the right edge must be invalid, which shows that the bitmap is no wider than
    // asked.
    EXPECT_EQ(GetPixel(dc, width, 0), CLR_INVALID);
    SelectObject(dc, nullptr);
    DeleteDC(dc);
    return out;
}

TEST(Bitmaps, LoadByIdAsCopiesOfTheModulesPixels) {
    HMODULE module = LoadLibraryA(probePath.c_str());
    ASSERT_NE(module, nullptr);
    HBITMAP b = LoadBitmapA(module, MAKEINTRESOURCE(5));
    ASSERT_NE(b, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(b), sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmBitsPixel, 32);
    // Three pixels a row, top row first: the fourth value, RGB(1, 2, 3), starts the second row.
    EXPECT_EQ(pixelsOf(b, 3, 2),
              (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(1, 2, 3),
                                     RGB(4, 5, 6), RGB(7, 8, 9)}));
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(b), 4, &info), 0) << "short buffer";
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(b)));
    EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCE(6)), nullptr) << "size and pixels disagree";
    EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCE(7)), nullptr) << "a string's id, no bitmap";
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCE(5)), nullptr);
    FreeLibrary(module);
}

TEST(Pictures, ShowTheirBitmapWhichGoesWithTheControl) {
    HMODULE module = LoadLibraryA(probePath.c_str());
    ASSERT_NE(module, nullptr);
    HWND d = CreateDialogParamA(module, MAKEINTRESOURCE(9), nullptr, nullptr, 0);
    ASSERT_NE(d, nullptr);
    auto shown = [&](int id) {
        return reinterpret_cast<HBITMAP>(SendDlgItemMessageA(d, id, STM_GETIMAGE, IMAGE_BITMAP, 0));
    };
    HBITMAP own = shown(1);
    ASSERT_NE(own, nullptr);
    // Index 2 is the last pixel of the top row.
    EXPECT_EQ(pixelsOf(own, 3, 2)[2], RGB(0, 0, 255));
    EXPECT_EQ(shown(2), nullptr) << "a broken bitmap shows nothing";
    EXPECT_EQ(shown(3), nullptr) << "a missing bitmap shows nothing";

    // A bitmap set by the caller stays the caller's, and so does the one it replaced.
    HBITMAP mine = LoadBitmapA(module, MAKEINTRESOURCE(5));
    // Control 3 had no bitmap, so the previous image handed back is null.
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendDlgItemMessageA(d, 3, STM_SETIMAGE, IMAGE_BITMAP,
                                                            reinterpret_cast<LPARAM>(mine))),
              nullptr);
    EXPECT_EQ(shown(3), mine);
    EXPECT_EQ(SendDlgItemMessageA(d, 40, STM_SETIMAGE, IMAGE_BITMAP, 0), 0) << "no control";
    DestroyWindow(d);
    // DestroyWindow has deleted the bitmap that the control loaded for itself, so deleting it
    // again must fail. The one set by message is not owned by the control and is still there to
    // delete.
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(own))) << "gone with its control";
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(mine)));
    FreeLibrary(module);
}

}  // namespace
