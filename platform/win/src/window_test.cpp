#include <gtest/gtest.h>

#include <vector>

#include <windows.h>

namespace {

using win::ControlKind;

const win::ControlTemplate controls[] = {
    {10, ControlKind::CheckBox, "Check", false},
    {20, ControlKind::RadioButton, "A", false, true},
    {-1, ControlKind::Static, "label", false},
    {21, ControlKind::RadioButton, "B", false},
    {30, ControlKind::RadioButton, "C", false, true},
    {31, ControlKind::RadioButton, "D", true},
    {40, ControlKind::Edit, "a long text", false},
};
const win::DialogTemplate dialog = {7, "Test", controls, 7};

struct Seen {
    std::vector<UINT> messages;
    std::vector<int> commands;
};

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
    EXPECT_EQ(win::children(d).size(), 7u);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(d, 21)), 21);
    EXPECT_EQ(GetParent(GetDlgItem(d, 21)), d);
    EXPECT_EQ(GetDlgItem(d, 99), nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 31)));

    char buf[6];
    EXPECT_EQ(GetWindowTextA(GetDlgItem(d, 40), buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "a lon");
    SetDlgItemTextA(d, 40, "x");
    EXPECT_STREQ(win::windowText(GetDlgItem(d, 40)), "x");

    DestroyWindow(d);
    EXPECT_EQ(seen.messages.back(), static_cast<UINT>(WM_DESTROY));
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

    win::click(GetDlgItem(d, 30));
    win::click(GetDlgItem(d, 20));
    win::click(GetDlgItem(d, 21));
    EXPECT_EQ(IsDlgButtonChecked(d, 20), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(d, 21), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(d, 30), static_cast<UINT>(BST_CHECKED)) << "another group";

    win::click(GetDlgItem(d, 31));  // disabled: ignored
    EXPECT_EQ(IsDlgButtonChecked(d, 31), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(seen.commands, (std::vector<int>{10, 10, 30, 20, 21}));
    DestroyWindow(d);
}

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

}  // namespace
