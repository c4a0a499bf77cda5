/*
 * Builds headless dialogs from in-memory templates and checks what the window calls answer about
 * them. Each recording test hands the address of a local record to the dialog as its creation
 * parameter; the dialog procedure stores that address on WM_INITDIALOG and appends to the record
 * whenever a later message arrives. The tests then act as a user through win::click and
 * win::select, or as a program through dialog messages, and compare the record and the control
 * state with what is expected. The record must outlive its dialog, so every such test destroys the
 * dialog before returning.
 */
#include <gtest/gtest.h>

#include <vector>

#include <windows.h>

namespace {

using win::ControlKind;

// The fourth value disables a control and the fifth opens a new radio group. So 20 and 21 form one
// group, with the label between them not splitting it, and 30 and 31 form another.
const win::ControlTemplate controls[] = {
    {10, ControlKind::CheckBox, "Check", false},
    {20, ControlKind::RadioButton, "A", false, true},
    {-1, ControlKind::Static, "label", false},
    {21, ControlKind::RadioButton, "B", false},
    {30, ControlKind::RadioButton, "C", false, true},
    {31, ControlKind::RadioButton, "D", true},
    {40, ControlKind::Edit, "a long text", false},
};
// The last number is the length of the control array and has to change with it.
const win::DialogTemplate dialog = {7, "Test", controls, 7};

struct Seen {
    std::vector<UINT> messages;
    std::vector<int> commands;
};

// Stores the parameter before reading it back, so WM_INITDIALOG itself is recorded too. A message
// that finds no stored record is answered FALSE and left out.
INT_PTR recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, lParam);
    auto* seen = reinterpret_cast<Seen*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!seen)
        return FALSE;
    seen->messages.push_back(msg);
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        seen->commands.push_back(LOWORD(wParam));
    return TRUE;
}

TEST(Dialog, IsBuiltFromItsTemplateAndInitialisedWithItsParameter) {
    Seen seen;
    int before = win::liveWindowCount();
    HWND d = CreateDialogIndirectParamA(nullptr, &dialog, nullptr, recordingProc,
                                        reinterpret_cast<LPARAM>(&seen));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(seen.messages.size(), 1u);
    EXPECT_EQ(seen.messages[0], static_cast<UINT>(WM_INITDIALOG));
    // The label with id -1 counts as a child as well.
    EXPECT_EQ(win::children(d).size(), 7u);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(d, 21)), 21);
    EXPECT_EQ(GetParent(GetDlgItem(d, 21)), d);
    EXPECT_EQ(GetDlgItem(d, 99), nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 31)));

    char buf[6];
    // Six bytes hold five characters and the terminator, so "a long text" is cut to "a lon" and
    // the call returns the copied length.
    EXPECT_EQ(GetWindowTextA(GetDlgItem(d, 40), buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "a lon");
    SetDlgItemTextA(d, 40, "x");
    EXPECT_STREQ(win::windowText(GetDlgItem(d, 40)), "x");

    DestroyWindow(d);
    EXPECT_EQ(seen.messages.back(), static_cast<UINT>(WM_DESTROY));
    // The count returning to its old value shows that the seven controls went away along with the
    // dialog.
    EXPECT_EQ(win::liveWindowCount(), before);
}

TEST(Dialog, ClicksToggleCheckBoxesSelectWithinARadioGroupAndNotifyTheParent) {
    Seen seen;
    HWND d = CreateDialogIndirectParamA(nullptr, &dialog, nullptr, recordingProc,
                                        reinterpret_cast<LPARAM>(&seen));
    win::click(GetDlgItem(d, 10));
    EXPECT_EQ(IsDlgButtonChecked(d, 10), static_cast<UINT>(BST_CHECKED));
    win::click(GetDlgItem(d, 10));
    EXPECT_EQ(IsDlgButtonChecked(d, 10), static_cast<UINT>(BST_UNCHECKED));

    // 30 is clicked first so that the later clicks on 20 and 21 can prove they leave the other
    // group alone.
    win::click(GetDlgItem(d, 30));
    win::click(GetDlgItem(d, 20));
    win::click(GetDlgItem(d, 21));
    EXPECT_EQ(IsDlgButtonChecked(d, 20), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(d, 21), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(d, 30), static_cast<UINT>(BST_CHECKED)) << "another group";

    win::click(GetDlgItem(d, 31));  // disabled: ignored
    EXPECT_EQ(IsDlgButtonChecked(d, 31), static_cast<UINT>(BST_UNCHECKED));
    // The disabled 31 left no entry: an ignored click must not notify the parent either.
    EXPECT_EQ(seen.commands, (std::vector<int>{10, 10, 30, 20, 21}));
    DestroyWindow(d);
}

// Destroying the dialog also invalidates its child handles. Calls on either must fail quietly, and
// a second DestroyWindow reports FALSE.
TEST(Dialog, StaleHandlesAreAnsweredAsNoWindow) {
    HWND d = CreateDialogIndirectParamA(nullptr, &dialog, nullptr, nullptr, 0);
    HWND child = GetDlgItem(d, 10);
    DestroyWindow(d);
    EXPECT_FALSE(IsWindow(d));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetDlgItem(d, 10), nullptr);
    EXPECT_FALSE(EnableWindow(child, TRUE));
    EXPECT_EQ(SendMessageA(d, WM_COMMAND, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(d));
    EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCE(5), nullptr, nullptr, 0), nullptr);
}

// The braces give x, y, width and height, which the rectangle test reads back unchanged.
const win::ControlTemplate listControls[] = {
    {50, ControlKind::ComboBox, "", false, false, {6, 3, 100, 60}},
    {60, ControlKind::ListBox, "", false, false, {6, 15, 138, 75}},
};
const win::DialogTemplate listDialog = {8, "Lists", listControls, 2, 217, 140};

struct Selections {
    std::vector<std::pair<int, int>> changes;  // (control id, notification code)
};

// Keeps the notification code of each WM_COMMAND, so a combo box change and a list box change can
// be told apart.
INT_PTR selectionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, lParam);
    auto* seen = reinterpret_cast<Selections*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (seen && msg == WM_COMMAND)
        seen->changes.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return TRUE;
}

TEST(Dialog, ControlsKeepTheirTemplateRectangles) {
    HWND d = CreateDialogIndirectParamA(nullptr, &listDialog, nullptr, nullptr, 0);
    win::Rect r = win::controlRect(GetDlgItem(d, 60));
    EXPECT_EQ(r.x, 6);
    EXPECT_EQ(r.y, 15);
    EXPECT_EQ(r.cx, 138);
    EXPECT_EQ(r.cy, 75);
    // Id 99 matches no control, and the answer is an empty rectangle.
    EXPECT_EQ(win::controlRect(GetDlgItem(d, 99)).cx, 0);
    DestroyWindow(d);
}

// Drop-down lists and list boxes answer the same operations under their own message numbers.
TEST(Dialog, ListsHoldItemsAndOneSelection) {
    Selections seen;
    HWND d = CreateDialogIndirectParamA(nullptr, &listDialog, nullptr, selectionProc,
                                        reinterpret_cast<LPARAM>(&seen));
    // One row per control kind lets the same steps run against both sets of message numbers.
    struct Messages {
        int id;
        UINT add, del, reset, count, getSel, setSel, textLen, text;
    };
    for (const Messages& m :
         {Messages{50, CB_ADDSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETCOUNT, CB_GETCURSEL,
                   CB_SETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT},
          Messages{60, LB_ADDSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT, LB_GETCURSEL,
                   LB_SETCURSEL, LB_GETTEXTLEN, LB_GETTEXT}}) {
        SCOPED_TRACE(m.id);
        for (const char* item : {"Box", "Gaussian", "Bicubic"})
            SendDlgItemMessageA(d, m.id, m.add, 0, reinterpret_cast<LPARAM>(item));
        EXPECT_EQ(SendDlgItemMessageA(d, m.id, m.count, 0, 0), 3);
        EXPECT_EQ(SendDlgItemMessageA(d, m.id, m.getSel, 0, 0), -1) << "nothing selected yet";
        EXPECT_EQ(SendDlgItemMessageA(d, m.id, m.setSel, 2, 0), 2);
        EXPECT_EQ(SendDlgItemMessageA(d, m.id, m.setSel, 7, 0), -1);
        EXPECT_EQ(SendDlgItemMessageA(d, m.id, m.getSel, 0, 0), -1) << "a bad index clears it";
        SendDlgItemMessageA(d, m.id, m.setSel, 2, 0);
        // Removing item 0 moves "Bicubic" from index 2 to 1, and the selection must move with it.
        SendDlgItemMessageA(d, m.id, m.del, 0, 0);
        EXPECT_EQ(SendDlgItemMessageA(d, m.id, m.getSel, 0, 0), 1) << "follows its item";
        char text[16];
        // The length, 7 for "Bicubic", leaves out the terminator, so a caller's buffer needs one
        // byte more.
        EXPECT_EQ(SendDlgItemMessageA(d, m.id, m.textLen, 1, 0), 7);
        EXPECT_EQ(SendDlgItemMessageA(d, m.id, m.text, 1, reinterpret_cast<LPARAM>(text)), 7);
        EXPECT_STREQ(text, "Bicubic");
        EXPECT_EQ(SendDlgItemMessageA(d, m.id, m.text, 5, reinterpret_cast<LPARAM>(text)), -1);
        EXPECT_EQ(win::controlItems(GetDlgItem(d, m.id)),
                  (std::vector<std::string>{"Gaussian", "Bicubic"}));
    }
    win::select(GetDlgItem(d, 50), 0);
    // The list box already has item 1 selected from the loop above, yet picking it again still
    // notifies.
    win::select(GetDlgItem(d, 60), 1);
    win::select(GetDlgItem(d, 60), 9);  // no such item: ignored
    EnableWindow(GetDlgItem(d, 50), FALSE);
    win::select(GetDlgItem(d, 50), 1);  // disabled: ignored
    EXPECT_EQ(SendDlgItemMessageA(d, 50, CB_GETCURSEL, 0, 0), 0);
    // Two entries in total: selections set by message in the loop notified nobody, and neither did
    // the two ignored picks.
    EXPECT_EQ(seen.changes,
              (std::vector<std::pair<int, int>>{{50, CBN_SELCHANGE}, {60, LBN_SELCHANGE}}));
    SendDlgItemMessageA(d, 60, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendDlgItemMessageA(d, 60, LB_GETCOUNT, 0, 0), 0);
    DestroyWindow(d);
}

}  // namespace
