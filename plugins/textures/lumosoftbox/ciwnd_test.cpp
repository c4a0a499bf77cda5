/*
 * Checks the array's growth, the window base's class registry, object table, drawing and input
 * popup, and the point editor's mouse and menu handling. Base tests either bind a stack object
 * through CreateInstantable or let a registered factory supply one; editor tests drive the
 * fixture's 200 x 20 control and read its state back. Key states, clock and handlers live outside
 * the objects under test, so each is set before the call that depends on it. Popups are modal,
 * which is why their answers are prepared first.
 */
#include "ciwnd.h"

#include <gtest/gtest.h>

#include <string>

#include "control_test_support.h"
#include "iarray.h"

namespace {

using control_test::ControlTest;

TEST(IArray, GrowsByItsStepAndFills) {
    iArray<int> a(4);
    const int seven = 7;
    // Ten elements end up with room for 18, so growth leaves slack beyond the count, and the fill
    // value reaches the last new element.
    a.Resize(10, &seven);
    EXPECT_EQ(a.Capacity(), 18);
    EXPECT_EQ(a[9], 7);
    a.Resize(40);
    EXPECT_EQ(a.Capacity(), 50);
    EXPECT_EQ(a[3], 7) << "old elements are kept";
    // Shrinking lowers the count only; the room for 50 stays.
    a.Resize(5);
    EXPECT_EQ(a.Count(), 5);
    EXPECT_EQ(a.Capacity(), 50);
    // With the third argument true the capacity is the count itself, 60, with no slack.
    a.Resize(60, nullptr, true);
    EXPECT_EQ(a.Capacity(), 60);
}

// A plain control for the base's own behaviour.
class Plain : public CIWnd {
  public:
    // Counts the calls, so a test can tell one teardown from none or two.
    int destroyed = 0;
    void OnDestroy() override { ++destroyed; }
};

TEST(CIWndClasses, ARegisteredNameHasOneEntryAndTheObjectTableFindsWindows) {
    const int before = CIWnd::NumRegisteredClasses();
    CIWnd::RegisterWindowClass(nullptr, "CIWndTestClass", [] { return new CIWnd; });
    // The repeated name must not add an entry, hence before + 1 below. Comparing with the earlier
    // count keeps the test independent of classes that others registered.
    CIWnd::RegisterWindowClass(nullptr, "CIWndTestClass", [] { return new CIWnd; });
    EXPECT_EQ(CIWnd::NumRegisteredClasses(), before + 1);
    // An 80-character name has no expectation of its own; registering it merely has to return.
    const std::string longName(80, 'n');
    CIWnd::RegisterWindowClass(nullptr, longName.c_str(), [] { return new CIWnd; });
    // No object is handed in here, so each window needs one of its own from the factory, and the
    // two must differ.
    HWND a =
        CreateWindowExA(0, "CIWndTestClass", "", 0, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    HWND b =
        CreateWindowExA(0, "CIWndTestClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(a && b);
    CIWnd* ob = CIWnd::FindObject(b);
    ASSERT_TRUE(CIWnd::FindObject(a) && ob);
    EXPECT_NE(CIWnd::FindObject(a), ob);
    EXPECT_EQ(ob->BufferWidth(), 1) << "a 0 x 0 window gets a 1 x 1 buffer";
    EXPECT_EQ(ob->BufferHeight(), 1);
    // Resizing the window must resize the buffer too: its height goes from 1 to 7.
    MoveWindow(b, 0, 0, 0, 7, FALSE);
    EXPECT_EQ(ob->BufferHeight(), 7);
    DestroyWindow(a);
    DestroyWindow(b);
    EXPECT_EQ(CIWnd::FindObject(a), nullptr);
}

// The object is on the stack, so destroying the window must detach it without deleting it. The
// second creation fails because the object still has its window.
TEST(CIWndClasses, AnObjectHandedInAtCreationSurvivesItsWindow) {
    Plain object;
    ASSERT_TRUE(object.CreateInstantable(0, 0, 20, 10, "t", nullptr, 0, 0));
    EXPECT_FALSE(object.CreateInstantable(0, 0, 20, 10, "t", nullptr, 0, 0));
    HWND w = object.Window();
    EXPECT_EQ(CIWnd::FindObject(w), &object);
    DestroyWindow(w);
    EXPECT_EQ(object.destroyed, 1);
    EXPECT_EQ(object.Window(), nullptr);
    EXPECT_EQ(CIWnd::FindObject(w), nullptr);
}

TEST(CIWndDrawing, FillRectFlipsNegativeSizesAndDrawBandIsDotted) {
    Plain object;
    ASSERT_TRUE(object.CreateInstantable(0, 0, 16, 8, "", nullptr, 0, 0));
    object.FillRect(0, 0, 16, 8, 0x123456);
    // Negative sizes extend left and up from (5, 5), giving columns and rows 2 to 4. Row 3 crosses
    // the square, while (3, 5) lies just past its exclusive edge and keeps the first colour.
    object.FillRect(5, 5, -3, -3, 0xABCDEF);
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(*object.Pixel(x, 3), (x >= 2 && x <= 4) ? 0xABCDEFu : 0x123456u) << x;
    EXPECT_EQ(*object.Pixel(3, 5), 0x123456u);
    object.FillRect(-100, -100, 1000, 1000, 0);  // clipped
    // The band is drawn on black, so only its white run, columns 4 to 7, stands out from the
    // background.
    object.DrawBand(0, 0, 12, 0);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(*object.Pixel(x, 0), (x >= 4 && x < 8) ? 0xFFFFFFu : 0u) << x;
    DestroyWindow(object.Window());
}

TEST(CIWndDrawing, PaintingBlitsTheBufferIntoTheWindow) {
    Plain object;
    ASSERT_TRUE(object.CreateInstantable(0, 0, 4, 4, "", nullptr, 0, 0));
    object.FillRect(0, 0, 4, 4, 0x0000FF);
    object.Invalidate(TRUE);
    // UpdateWindow paints at once instead of waiting for a message loop, so the pixel and the
    // cleared dirty flag can be checked on the next lines.
    UpdateWindow(object.Window());
    EXPECT_EQ(win::windowPixel(object.Window(), 3, 3), 0x0000FFu);
    EXPECT_FALSE(object.BufferDirty());
    DestroyWindow(object.Window());
}

TEST(CIWndInput, ConfirmedTextIsCopiedBoundedAndEscKeepsTheBuffer) {
    // Input does not return until the popup closes, so the handler must be in place first. It
    // finds the edit field by its focus and confirms through the parent with command 1.
    win::setIdleHandler([] {
        HWND edit = GetFocus();
        SetWindowTextA(edit, "a rather long answer");
        PostMessageA(GetParent(edit), WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    });
    // Eight bytes hold seven characters and the terminator, so the answer is cut to "a rathe".
    char small[8] = "start";
    EXPECT_EQ(CIWnd::Input("Title", small, sizeof small, nullptr), 1);
    EXPECT_STREQ(small, "a rathe");

    win::setIdleHandler([] { PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0); });
    char buffer[16] = "keep";
    EXPECT_EQ(CIWnd::Input("Title", buffer, sizeof buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "keep");

    win::setIdleHandler(nullptr);  // nothing ever comes: a cancel, never a hang
    EXPECT_EQ(CIWnd::Input("Title", buffer, sizeof buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "keep");
}

class MultiPointTest : public ControlTest {};

// The fixture resets the registry, so the first size is the default, 6. An entry of 250 is cut to
// the upper limit, 100.
TEST_F(MultiPointTest, MarkSizeComesFromTheRegistryClampedAndIsStoredByTheMenu) {
    EXPECT_EQ(control->MarkSize(), 6);
    answerInput("250");
    menuCommand(100, 2, kCmdMarkSize);
    EXPECT_EQ(control->MarkSize(), 100);

    // A new control reads the stored value; a hostile one is clamped.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\Orvelle\\KQ\\GradientControl", 0,
                            KEY_WRITE, &key),
              ERROR_SUCCESS);
    // As a signed int this would be -1; the expected 100 shows that it must count as too large,
    // not too small.
    const DWORD huge = 0xFFFFFFFF;
    RegSetValueExA(key, "Mark size", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&huge), 4);
    RegCloseKey(key);
    // Being a child of parentWindow, this second control is destroyed along with it in TearDown.
    HWND other = CreateWindowExA(0, GradientControl::kClassName, "", WS_CHILD, 0, 0, 50, 20,
                                 parentWindow, nullptr, nullptr, nullptr);
    EXPECT_EQ(static_cast<MultiPoint*>(CIWnd::FindObject(other))->MarkSize(), 100);

    std::string shown;
    // The handler captures a local by reference and TearDown does not reset it, so it is removed
    // below before the test ends.
    win::setMessageBoxHandler([&](const std::string& text, const std::string&, UINT) {
        shown = text;
        return IDOK;
    });
    answerInput("abc");
    menuCommand(100, 2, kCmdMarkSize);
    win::setMessageBoxHandler(nullptr);
    EXPECT_EQ(shown, "Invalid input");
    EXPECT_EQ(control->MarkSize(), 100);
}

TEST_F(MultiPointTest, ShiftClickTogglesAndClickGrabs) {
    // Knots at columns 0 and 200: a click on the second grabs it.
    win::mouseMessage(window, WM_LBUTTONDOWN, 199, 19);
    // The click at 199 is one pixel short of the knot at 200 and still grabs it. Press and release
    // must each send one notification, as the parent pairs them.
    EXPECT_EQ(control->Current(), 1);
    EXPECT_TRUE(control->Selected(1));
    EXPECT_EQ(parent.codes(kNotifyEditBegins), 1);
    win::mouseMessage(window, WM_LBUTTONUP, 199, 19);
    EXPECT_EQ(parent.codes(kNotifyEditEnds), 1);

    win::setKeyDown(VK_SHIFT, true);
    win::mouseMessage(window, WM_LBUTTONDOWN, 199, 19);
    win::mouseMessage(window, WM_LBUTTONUP, 199, 19);
    EXPECT_FALSE(control->Selected(1));
    EXPECT_EQ(control->Current(), -1) << "Shift-click on a selected point deselects it";
}

TEST_F(MultiPointTest, RubberBandsAreHalfOpen) {
    // The points sit at (0, 18) and (200, 18).
    win::mouseMessage(window, WM_LBUTTONDOWN, 100, 0);
    win::mouseMessage(window, WM_MOUSEMOVE, 200, 19);
    EXPECT_EQ(control->SelectionState(1), kNotSelected) << "x = 200 is outside [100, 200)";
    win::mouseMessage(window, WM_MOUSEMOVE, 201, 19);
    EXPECT_EQ(control->SelectionState(1), kInBand);
    win::mouseMessage(window, WM_LBUTTONUP, 201, 19);
    EXPECT_TRUE(control->Selected(1));
    EXPECT_FALSE(control->Selected(0));
}

TEST_F(MultiPointTest, CtrlWithTheLeftButtonStepsTheWheelEvery20ms) {
    float lo, hi;
    // Each 20 ms step scales the range by 8/9: one step gives 0.889, and 40 ms more adds two,
    // giving (8/9)^3, about 0.702. After the release, another 100 ms must change nothing.
    win::setKeyDown(VK_CONTROL, true);
    win::mouseMessage(window, WM_LBUTTONDOWN, 100, 10);
    control->GetRange(0, lo, hi);
    EXPECT_FLOAT_EQ(hi - lo, 1.0f) << "the press itself is eaten";
    win::advanceClock(20);
    control->GetRange(0, lo, hi);
    EXPECT_FLOAT_EQ(hi - lo, 0.8888889f);
    win::advanceClock(40);
    control->GetRange(0, lo, hi);
    EXPECT_NEAR(hi - lo, 0.8888889 * 0.8888889 * 0.8888889, 1e-5);
    win::mouseMessage(window, WM_LBUTTONUP, 100, 10);
    win::advanceClock(100);
    control->GetRange(0, lo, hi);
    EXPECT_NEAR(hi - lo, 0.8888889 * 0.8888889 * 0.8888889, 1e-5) << "the release ends it";
}

}  // namespace
