// A parent window for control tests: it records the notifications its controls send and
// answers colour picks with a colour of the test's choosing.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <utility>
#include <vector>

#include "gradient_control.h"

namespace control_test {

struct Parent {
    std::vector<std::pair<int, long long>> notes;  // (code, value)
    bool acceptPick = true;
    COLORREF pick = RGB(255, 0, 0);
    int codes(int code) const {
        int n = 0;
        for (auto& [c, v] : notes)
            n += c == code;
        return n;
    }
};

inline Parent*& parentState() {
    static Parent* p = nullptr;
    return p;
}

inline LRESULT parentProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && parentState()) {
        auto* n = reinterpret_cast<CIWndNotify*>(lParam);
        parentState()->notes.push_back({static_cast<int>(n->hdr.code), n->value});
        if (n->hdr.code == kNotifyPickColor) {
            *reinterpret_cast<COLORREF*>(n->value) = parentState()->pick;
            n->value = parentState()->acceptPick ? 1 : 0;
        }
        return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

// A 300 x 100 parent holding one 200 x 20 gradient control (id 1011) at (10, 10).
class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = parentProc;
            wc.lpszClassName = "ControlTestParent";
            RegisterClassA(&wc);
            CIWnd::RegisterWindowClass(nullptr, GradientControl::kClassName,
                                       &GradientControl::create);
            return true;
        }();
        (void)registered;
        parentState() = &parent;
        win::resetRegistry();
        parentWindow = CreateWindowExA(0, "ControlTestParent", "", 0, 0, 0, 300, 100, nullptr,
                                       nullptr, nullptr, nullptr);
        window = CreateWindowExA(0, GradientControl::kClassName, "", WS_CHILD | WS_VISIBLE | style,
                                 10, 10, 200, 20, parentWindow, reinterpret_cast<HMENU>(1011),
                                 nullptr, nullptr);
        ASSERT_TRUE(window);
        control = static_cast<GradientControl*>(CIWnd::FindObject(window));
        ASSERT_TRUE(control);
    }
    void TearDown() override {
        DestroyWindow(parentWindow);
        parentState() = nullptr;
        win::setKeyDown(VK_SHIFT, false);
        win::setKeyDown(VK_CONTROL, false);
        win::setIdleHandler(nullptr);
        win::setMenuHandler(nullptr);
    }
    float position(int i) {
        float p = 0;
        control->GetPoint(i, p, nullptr);
        return p;
    }
    // The menu command as a user would choose it from the context menu at (x, y).
    void menuCommand(int x, int y, UINT_PTR command) {
        win::setMenuHandler([command](const win::MenuShown&) { return command; });
        win::mouseMessage(window, WM_RBUTTONDOWN, x, y);
        win::mouseMessage(window, WM_RBUTTONUP, x, y);
        win::setMenuHandler(nullptr);
    }
    // Answers the next input popup with `text`, confirmed, or presses Esc when null.
    void answerInput(const char* text) {
        win::setIdleHandler([text] {
            HWND edit = GetFocus();
            HWND popup = GetParent(edit);
            if (text) {
                SetWindowTextA(edit, text);
                PostMessageA(popup, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
            } else {
                PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
            }
        });
    }

    DWORD style = 1;  // colours picked through the parent
    Parent parent;
    HWND parentWindow = nullptr;
    HWND window = nullptr;
    GradientControl* control = nullptr;
};

}  // namespace control_test
