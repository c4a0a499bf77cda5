/*
 * Tests the file dialogs and message boxes with callbacks playing the user, so no window needs an
 * answer. Each file dialog test installs a handler through a scope guard, calls the Win32 entry
 * point, then checks the result and what was written to the caller's structure. The message box
 * tests do the same with scripted answers, a plain handler or none, and also watch the log.
 * Handlers and the log sink are process-wide, so each test must put them back before the locals
 * they capture go away.
 */
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace {

// Installs a handler for one test and puts the previous one back.
struct ScopedFileDialog {
    explicit ScopedFileDialog(win::FileDialogHandler h)
        : previous(win::setFileDialogHandler(std::move(h))) {}
    // Guards must end in the reverse order of their creation, as nested scopes do, or an outer
    // handler would be put back too late.
    ~ScopedFileDialog() { win::setFileDialogHandler(std::move(previous)); }
    win::FileDialogHandler previous;
};

// Only pointers are stored, so the file buffer and the filter must outlive the returned structure.
OPENFILENAMEA request(char* file, DWORD size, const char* filter) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = size;
    ofn.lpstrTitle = "Open";
    ofn.Flags = OFN_FILEMUSTEXIST;
    return ofn;
}

// Label and pattern pairs, each string ended by a null. The last written null plus the literal's
// own terminator make the empty string that closes the list.
const char filter[] = "Ptex textures (*.ptx)\0*.ptx\0All files\0*.*\0";

// FALSE together with an extended error of 0 is how Win32 reports a cancelled dialog rather than a
// failed one.
TEST(FileDialogs, AreCancelledWithoutAHandler) {
    ScopedFileDialog none(nullptr);
    char file[64] = "start.ptx";
    OPENFILENAMEA ofn = request(file, sizeof file, filter);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(file, "start.ptx");
}

TEST(FileDialogs, TheHandlerAnswersWithAPathAndSeesTheRequest) {
    // Starts as the opposite of the expected kind, so the check for Open can't pass unless the
    // handler ran.
    win::FileDialogKind seenKind = win::FileDialogKind::Save;
    std::string seenFile;
    std::vector<std::pair<std::string, std::string>> seenFilters;
    // Declared after the locals it captures by reference, so it is destroyed first and the handler
    // is gone before they are.
    ScopedFileDialog user([&](win::FileDialogKind kind, OPENFILENAMEA& ofn) {
        seenKind = kind;
        seenFile = ofn.lpstrFile;
        seenFilters = win::fileDialogFilters(ofn);
        ofn.nFilterIndex = 2;
        return std::optional<std::string>("/maps/wood.grain.ptx");
    });
    char file[64] = "start.ptx";
    char title[8];
    OPENFILENAMEA ofn = request(file, sizeof file, filter);
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(seenKind, win::FileDialogKind::Open);
    EXPECT_EQ(seenFile, "start.ptx");
    EXPECT_EQ(seenFilters, (std::vector<std::pair<std::string, std::string>>{
                               {"Ptex textures (*.ptx)", "*.ptx"}, {"All files", "*.*"}}));
    EXPECT_STREQ(file, "/maps/wood.grain.ptx");
    // In "/maps/wood.grain.ptx" the name starts after the slash at index 5, and the extension
    // after the last dot, at index 16.
    EXPECT_EQ(ofn.nFileOffset, 6);
    EXPECT_EQ(ofn.nFileExtension, 17);
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    // Eight bytes hold seven characters and the terminator. Unlike a path that is too long, a cut
    // title doesn't fail the call.
    EXPECT_STREQ(title, "wood.gr") << "cut to its buffer";
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(seenKind, win::FileDialogKind::Save);
}

TEST(FileDialogs, APathThatDoesNotFitFailsAndLeavesTheBuffer) {
    // The answer is 34 characters long and needs 35 bytes with its terminator, against a buffer of
    // 16.
    ScopedFileDialog user([](win::FileDialogKind, OPENFILENAMEA&) {
        return std::optional<std::string>("/a/path/longer/than/the/buffer.ptx");
    });
    char file[16] = "keep";
    OPENFILENAMEA ofn = request(file, sizeof file, filter);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    EXPECT_STREQ(file, "keep");
    OPENFILENAMEA noBuffer = request(nullptr, 0, filter);
    EXPECT_FALSE(GetOpenFileNameA(&noBuffer));
}

TEST(MessageBoxes, ScriptedAnswersComeInTurnThenTheDefault) {
    win::setLogSink([](const std::string&) {});
    {
        win::ScriptedMessageBoxes script({IDNO, IDYES});
        EXPECT_EQ(MessageBoxA(nullptr, "Add a sky?", "Lumo Sun", MB_YESNO), IDNO);
        EXPECT_EQ(MessageBoxA(nullptr, "Replace it?", "Lumo Sky", MB_YESNO), IDYES);
        EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Lumo Sun", MB_YESNO), IDYES);
        EXPECT_EQ(MessageBoxA(nullptr, "Done", "Lumo Sun", MB_OK), IDOK);
        ASSERT_EQ(script.boxes().size(), 4u);
        EXPECT_EQ(script.boxes()[1].text, "Replace it?");
        EXPECT_EQ(script.boxes()[1].caption, "Lumo Sky");
        EXPECT_EQ(script.boxes()[1].type, UINT(MB_YESNO));
        {
            // The inner script takes over the handler and hands it back at the end of this block,
            // so its box isn't recorded by the outer one: four boxes before, five after "Outer
            // again".
            win::ScriptedMessageBoxes inner({IDNO});
            EXPECT_EQ(MessageBoxA(nullptr, "Inner?", "", MB_YESNO), IDNO);
        }
        EXPECT_EQ(MessageBoxA(nullptr, "Outer again", "", MB_YESNO), IDYES);
        EXPECT_EQ(script.boxes().size(), 5u) << "the outer script answers again";
    }
    // The script has put back the empty handler, so this default comes from MessageBoxA itself.
    EXPECT_EQ(MessageBoxA(nullptr, "Unscripted", "", MB_YESNO), IDYES);
    win::setLogSink(nullptr);
}

TEST(MessageBoxes, LogAndAnswerTheDefaultOrWhatTheHandlerSays) {
    std::vector<std::string> lines;
    win::setLogSink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(MessageBoxA(nullptr, "Overwrite?", "LumoFastSSS2", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Done", "LumoFastSSS2", MB_OK), IDOK);
    std::string seen;
    auto previous = win::setMessageBoxHandler(
        [&](const std::string& text, const std::string& caption, UINT type) {
            seen = caption + "|" + text + "|" + std::to_string(type);
            return IDNO;
        });
    EXPECT_EQ(MessageBoxA(nullptr, "Overwrite?", "LumoFastSSS2", MB_YESNO), IDNO);
    EXPECT_EQ(seen, "LumoFastSSS2|Overwrite?|4");
    win::setMessageBoxHandler(std::move(previous));
    win::setLogSink(nullptr);
    // The handled box is logged too, because the line is written before the handler is asked.
    EXPECT_EQ(lines, (std::vector<std::string>{"LumoFastSSS2: Overwrite?", "LumoFastSSS2: Done",
                                               "LumoFastSSS2: Overwrite?"}));
}

}  // namespace
