/*
 * Drives the window calls through one registered class whose procedure, probeProc, writes down
 * what it receives. The fixture points the global probe at its own seen for the length of a test,
 * so a test acts on a window and then reads seen. Input, time and idle moments come from the win::
 * helpers instead of a real user or clock, which makes the message counts exact. Tests that look
 * at what one action sent clear the recorded lists first, as creation has already filled them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

// Remembers what the window of class "Probe" received.
struct Probe {
    // The three lists grow together, one entry per message, but tests clear them separately; after
    // that equal indices no longer match, and only back() still speaks of the same message in
    // each.
    std::vector<UINT> messages;
    std::vector<POINT> points;
    std::vector<WPARAM> params;
    void* createParam = nullptr;
};
// Null between tests, and probeProc then records nothing.
Probe* probe = nullptr;

LRESULT probeProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (probe && msg != WM_GETTEXT) {
        probe->messages.push_back(msg);
        probe->params.push_back(wParam);
        // The halves of lParam are sign-extended: -3 travels as 0xFFFD and would read as 65533
        // without the cast to short. For messages that carry no point the entry is just those
        // bits.
        probe->points.push_back(
            POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        if (msg == WM_NCCREATE)
            probe->createParam = reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

class WindowClasses : public ::testing::Test {
  protected:
    // Registration lasts for the process and a repeated name is refused, so it happens once for
    // the suite and not in SetUp.
    static void SetUpTestSuite() {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = probeProc;
        wc.lpszClassName = "Probe";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void SetUp() override { probe = &seen; }
    void TearDown() override {
        // Cleared before DestroyWindow, so the messages of destruction go unrecorded and no
        // pointer to this fixture outlives it.
        probe = nullptr;
        DestroyWindow(window);
        // A handler may capture locals of the test body by reference; left in place, it could run
        // in a later test after they are gone.
        win::setIdleHandler(nullptr);
    }
    // For a child window the menu argument is its control id, here 77. The class is looked up as
    // "probe" although it was registered as "Probe".
    HWND create(HWND parent = nullptr, void* param = nullptr) {
        return CreateWindowExA(WS_EX_CLIENTEDGE, "probe", "title", WS_CHILD | WS_VISIBLE, 10, 20,
                               40, 30, parent, reinterpret_cast<HMENU>(77), nullptr, param);
    }
    Probe seen;
    HWND window = nullptr;
};

TEST_F(WindowClasses, CreationSendsNcCreateThenCreateWithTheParameter) {
    int token = 0;
    window = create(nullptr, &token);
    ASSERT_TRUE(window);
    ASSERT_GE(seen.messages.size(), 2u);
    EXPECT_EQ(seen.messages[0], UINT(WM_NCCREATE));
    EXPECT_EQ(seen.messages[1], UINT(WM_CREATE));
    EXPECT_EQ(seen.createParam, &token);
    char name[64];
    EXPECT_EQ(GetClassNameA(window, name, sizeof name), 5);
    EXPECT_STREQ(name, "Probe");
    char small[3];
    // Three bytes hold two characters and the terminator, and the result counts only the
    // characters.
    EXPECT_EQ(GetClassNameA(window, small, sizeof small), 2) << "a bounded copy";
    EXPECT_STREQ(small, "Pr");
    EXPECT_EQ(GetDlgCtrlID(window), 77);
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_EXSTYLE), WS_EX_CLIENTEDGE);
    RECT r;
    GetClientRect(window, &r);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 30);

    WNDCLASSA again{};
    again.lpfnWndProc = probeProc;
    again.lpszClassName = "PROBE";
    EXPECT_EQ(RegisterClassA(&again), 0) << "class names are one without case";
    EXPECT_FALSE(
        CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(WindowClasses, MouseKeysFocusAndCapture) {
    window = create();
    seen.messages.clear();
    seen.points.clear();
    // Shift goes down before the button, so the button message can carry MK_SHIFT in its wParam.
    win::setKeyDown(VK_SHIFT, true);
    win::mouseMessage(window, WM_LBUTTONDOWN, 5, -3);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    EXPECT_EQ(seen.params.back() & (MK_LBUTTON | MK_SHIFT), WPARAM(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(seen.points.back().y, -3) << "points are signed";
    win::setKeyDown(VK_SHIFT, false);
    win::mouseMessage(window, WM_LBUTTONUP, 5, 3);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);

    seen.points.clear();
    win::mouseWheel(window, 4, 6, -120);
    EXPECT_EQ(seen.messages.back(), UINT(WM_MOUSEWHEEL));
    EXPECT_EQ(static_cast<short>(HIWORD(seen.params.back())), -120);
    // The window stands at x = 10, so client x = 4 becomes screen x = 14.
    EXPECT_EQ(seen.points.back().x, 14) << "the wheel carries the screen point";

    SetFocus(window);
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(seen.messages.back(), UINT(WM_SETFOCUS));
    SetCapture(window);
    EXPECT_EQ(GetCapture(), window);
    DestroyWindow(window);
    // TearDown destroys whatever window holds, so the dead handle must not stay in it.
    window = nullptr;
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowClasses, TimersFireAsTheClockAdvancesUntilKilled) {
    window = create();
    seen.messages.clear();
    SetTimer(window, 7, 20, nullptr);
    win::advanceClock(19);
    EXPECT_TRUE(seen.messages.empty());
    // The clock now stands at 60, so the 20 ms timer has come due at 20, 40 and 60: one advance
    // delivers each of the three.
    win::advanceClock(41);
    EXPECT_EQ(std::count(seen.messages.begin(), seen.messages.end(), UINT(WM_TIMER)), 3);
    EXPECT_EQ(seen.params.back(), WPARAM(7));
    KillTimer(window, 7);
    win::advanceClock(100);
    EXPECT_EQ(std::count(seen.messages.begin(), seen.messages.end(), UINT(WM_TIMER)), 3);
}

TEST_F(WindowClasses, MessageLoopNeverBlocks) {
    window = create();
    MSG msg;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0)) << "nothing queued: a quit";
    int idleCalls = 0;
    // The handler runs when GetMessageA finds the queue empty. Its first call posts a message,
    // which that same GetMessageA returns; its second posts nothing, so the last GetMessageA
    // reports a quit.
    win::setIdleHandler([&] {
        if (++idleCalls == 1)
            PostMessageA(window, WM_USER + 1, 3, 0);
    });
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1));
    seen.messages.clear();
    EXPECT_TRUE(IsDialogMessageA(window, &msg));
    EXPECT_EQ(seen.messages.back(), UINT(WM_USER + 1));
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(idleCalls, 2);
}

TEST_F(WindowClasses, EnumChildWindowsVisitsDescendantsUntilStopped) {
    window = create();
    HWND a = create(window), b = create(window);
    HWND c = create(a);
    std::vector<HWND> seenWindows;
    EnumChildWindows(
        window,
        [](HWND w, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seenWindows));
    // Depth first: c was created last but comes before b, because it is a child of a.
    EXPECT_EQ(seenWindows, (std::vector<HWND>{a, c, b}));
    int count = 0;
    // The first call raises count to 1, and 1 < 1 is false, so the callback stops the walk at
    // once.
    EnumChildWindows(
        window, [](HWND, LPARAM p) { return ++*reinterpret_cast<int*>(p) < 1 ? TRUE : FALSE; },
        reinterpret_cast<LPARAM>(&count));
    EXPECT_EQ(count, 1);
}

TEST_F(WindowClasses, SystemControlsAnswerByThemselves) {
    window = create();
    // The suite never registers "EDIT", and probeProc sees none of this control's messages.
    HWND edit = CreateWindowExA(0, "EDIT", "abc", WS_CHILD, 0, 0, 50, 20, window,
                                reinterpret_cast<HMENU>(254), nullptr, nullptr);
    ASSERT_TRUE(edit);
    EXPECT_EQ(GetDlgItem(window, 254), edit);
    char text[8];
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(win::controlKind(edit), win::ControlKind::Edit);
}

}  // namespace
