/*
 * Drives the control with mouse, key and menu input and checks knots, range, pixels and the
 * notifications its parent records. The client area is 200 columns by 20 rows, so with a range of
 * 0 to 1 a column is worth 0.005 and the marks stand on row 19. Answers from the parent, the input
 * box and the file dialogs are set by the tests, so no real dialog has to be operated. Several
 * tests build on the state left by their earlier steps, so the order of statements matters.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "control_test_support.h"
#include "gradient_file.h"

namespace {

using control_test::ControlTest;

class GradientWindow : public ControlTest {
  protected:
    // Knots at 0, 0.5 and 1 (columns 0, 100 and 200), black, grey and white.
    void threeKnots() {
        control->ResizeKnots(3);
        control->SetPoint(0, 0.0f, Color(0, 0, 0));
        control->SetPoint(1, 0.5f, Color(0.5f, 0.5f, 0.5f));
        control->SetPoint(2, 1.0f, Color(1, 1, 1));
        control->Rebuild();
    }
    // UpdateWindow has the pending paint handled at once, so the pixels read afterwards are
    // current.
    void paint() {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }
};

TEST_F(GradientWindow, ColumnsFollowTheRangeAndPaintTheRampWithMarks) {
    EXPECT_EQ(control->ColumnOf(0.5f), 100);
    EXPECT_FLOAT_EQ(control->PositionOf(100), 0.5f);
    EXPECT_TRUE(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    paint();
    // Column 100 is mid grey; the marks' triangles sit on the bottom line.
    EXPECT_EQ(win::windowPixel(window, 100, 5), RGB(128, 128, 128));
    // Column 199 is position 0.995, and 0.995 * 255 = 253.7 rounds to 254.
    EXPECT_EQ(win::windowPixel(window, 199, 5), RGB(254, 254, 254));
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // The last knot maps to column 200, one past the edge, so just the left part of its mark
    // shows, starting at 200 - 6 = 194. The first mark is cut in the same way and ends at column
    // 6.
    EXPECT_EQ(win::windowPixel(window, 0, 19), shadow) << "the first mark's inside";
    EXPECT_EQ(win::windowPixel(window, 6, 19), RGB(0, 0, 0)) << "its right edge";
    EXPECT_EQ(win::windowPixel(window, 194, 19), RGB(255, 255, 255)) << "the last's left edge";
    // The control starts with two knots, at 0 and 1, so the ramp reaches the bottom row in the
    // middle.
    EXPECT_EQ(win::windowPixel(window, 100, 19), RGB(128, 128, 128)) << "no mark there";

    auto path = std::filesystem::temp_directory_path() /
                ("gradient_" + std::to_string(::getpid()) + ".png");
    EXPECT_TRUE(win::writeWindowPng(window, path.c_str()));
    std::filesystem::remove(path);

    EnableWindow(window, FALSE);
    control->Invalidate(TRUE);
    paint();
    EXPECT_EQ(win::windowPixel(window, 100, 5), RGB(0, 0, 0)) << "disabled: even columns black";
    // Odd columns keep their colour: 0.505 * 255 = 128.8 rounds to 129.
    EXPECT_EQ(win::windowPixel(window, 101, 5), RGB(129, 129, 129));
}

TEST_F(GradientWindow, DoubleClickInsertsBetweenNeighboursOrAtTheEnds) {
    threeKnots();
    // Row 5 is 15 rows from the marks' base, more than the mark size, so this hits no knot. Column
    // 150 is 0.75, which belongs between knots 1 and 2.
    win::mouseMessage(window, WM_LBUTTONDBLCLK, 150, 5);
    ASSERT_EQ(control->NumPoints(), 4);
    EXPECT_FLOAT_EQ(position(2), 0.75f);
    EXPECT_EQ(control->Current(), 2);
    EXPECT_EQ(parent.notes.back(), std::make_pair(int(kNotifyAdded), 2ll));
    float p;
    Color c;
    control->GetPoint(2, p, &c);
    EXPECT_EQ(c.r, 1.0f) << "the colour the parent picked";
    EXPECT_EQ(c.g, 0.0f);

    // Widens the view without moving the knots, so there is room to click outside them. A column
    // is now worth 0.01: column 10 is 0.1 - 0.5 = -0.4.
    control->SetRange(0, -0.5f, 1.5f, FALSE, FALSE);
    win::mouseMessage(window, WM_LBUTTONDBLCLK, 10, 5);  // position -0.4
    EXPECT_FLOAT_EQ(position(0), -0.4f);
    win::mouseMessage(window, WM_LBUTTONDBLCLK, 190, 5);  // position 1.4
    EXPECT_FLOAT_EQ(position(control->NumPoints() - 1), 1.4f);

    parent.acceptPick = false;
    win::mouseMessage(window, WM_LBUTTONDBLCLK, 120, 5);
    // Four knots plus one at either end make six.
    EXPECT_EQ(control->NumPoints(), 6) << "a declined pick changes nothing";
}

TEST_F(GradientWindow, DoubleClickOnAKnotRecolours) {
    threeKnots();
    // One column and two rows off add up to 3, within the mark size of 6, so this counts as a hit
    // on knot 1.
    win::mouseMessage(window, WM_LBUTTONDBLCLK, 101, 18);
    Color c;
    float p;
    control->GetPoint(1, p, &c);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(control->NumPoints(), 3);
    EXPECT_EQ(parent.notes.back().first, kNotifyEdited);
}

TEST_F(GradientWindow, ADragStopsJustShortOfAnUnselectedNeighbour) {
    threeKnots();
    win::mouseMessage(window, WM_LBUTTONDOWN, 100, 19);
    ASSERT_EQ(control->Current(), 1);
    // The press was exactly on the knot's column, so the grab offset is 0 and column 140 means
    // 0.7.
    win::mouseMessage(window, WM_MOUSEMOVE, 140, 19);
    EXPECT_NEAR(position(1), 0.7f, 1e-6);
    // Column 260 asks for 1.3, past the last knot at 1. The move of 0.6 is cut to 0.3 * 0.99999.
    win::mouseMessage(window, WM_MOUSEMOVE, 260, 19);
    EXPECT_NEAR(position(1), 0.7f + 0.3f * 0.99999f, 1e-6);
    EXPECT_LT(position(1), 1.0f);
    win::mouseMessage(window, WM_LBUTTONUP, 260, 19);
    // One selected knot and two mouse moves make two notifications.
    EXPECT_EQ(parent.codes(kNotifyMoved), 2);
    EXPECT_EQ(win::currentCursorName(), IDC_SIZEALL);
}

TEST_F(GradientWindow, DeleteNeverLeavesFewerThanTwoKnots) {
    threeKnots();
    win::keyDown(window, VK_DELETE);
    EXPECT_EQ(control->NumPoints(), 3) << "no current point";
    // All three selected by a band.
    win::mouseMessage(window, WM_LBUTTONDOWN, -5, 0);
    // The band excludes its right and bottom edges, so it has to reach column 201 and row 19 to
    // take in the last knot at column 200, row 18.
    win::mouseMessage(window, WM_MOUSEMOVE, 201, 19);
    win::mouseMessage(window, WM_LBUTTONUP, 201, 19);
    ASSERT_TRUE(control->Selected(0) && control->Selected(1) && control->Selected(2));
    menuCommand(150, 5, kCmdRefine);  // a fourth knot at 0.75, current and unselected
    ASSERT_EQ(control->NumPoints(), 4);
    EXPECT_EQ(control->Current(), 2);
    EXPECT_FALSE(control->Selected(2));
    EXPECT_TRUE(control->Selected(3));
    win::keyDown(window, VK_DELETE);
    // The states close up again, so the three knots left are still the selected ones; the steps
    // below rely on that.
    EXPECT_EQ(control->NumPoints(), 3) << "an unselected current point goes alone";
    EXPECT_FLOAT_EQ(position(2), 1.0f);

    // Pressing a knot that is already selected keeps the others selected and makes it current
    // again after the deletion had cleared that.
    win::mouseMessage(window, WM_LBUTTONDOWN, 100, 19);  // grabs a selected knot
    win::mouseMessage(window, WM_LBUTTONUP, 100, 19);
    ASSERT_EQ(control->Current(), 1);
    SetCapture(window);
    win::keyDown(window, VK_DELETE);
    EXPECT_EQ(control->NumPoints(), 3) << "not while the control holds the capture";
    ReleaseCapture();
    parent.notes.clear();
    win::keyDown(window, VK_DELETE);
    EXPECT_EQ(control->NumPoints(), 2) << "three selected: one goes, two stay";
    EXPECT_EQ(parent.notes.front(), std::make_pair(int(kNotifyEditBegins), 0ll));
    EXPECT_EQ(control->Current(), -1);
    // The right click makes knot 0 current, yet the minimum of two knots still refuses the
    // deletion.
    menuCommand(0, 19, kCmdDelete);
    EXPECT_EQ(control->NumPoints(), 2);
}

TEST_F(GradientWindow, WheelZoomsAroundTheCursorAndPansWithTheMiddleButton) {
    win::mouseWheel(window, 50, 10, 0);  // delta 0 zooms in
    float lo, hi;
    control->GetRange(0, lo, hi);
    EXPECT_FLOAT_EQ(hi - lo, 0.8888889f);
    // Column 50 is a quarter of the width, which was 0.25 before the zoom.
    EXPECT_NEAR(control->PositionOf(50), 0.25f, 1e-6) << "the cursor's position stays put";
    win::mouseWheel(window, 50, 10, -120);
    control->GetRange(0, lo, hi);
    // 8/9 * 9/8 brings the width back to 1.
    EXPECT_NEAR(hi - lo, 1.0f, 1e-6);
    EXPECT_EQ(parent.codes(kNotifyTransformBegins), 0) << "no Ctrl: no table edit";
    EXPECT_FLOAT_EQ(position(1), 1.0f);

    win::setKeyDown(VK_CONTROL, true);
    // At column 0 the start does not move, so the knot at 1 is scaled towards it by 8/9.
    win::mouseWheel(window, 0, 10, 120);
    win::setKeyDown(VK_CONTROL, false);
    EXPECT_EQ(parent.codes(kNotifyTransformEnds), 1);
    EXPECT_NE(position(1), 1.0f) << "Ctrl rescales the knots with the range";

    control->SetRange(0, 0.0f, 1.0f, FALSE, FALSE);
    win::mouseMessage(window, WM_MBUTTONDOWN, 100, 10);
    win::mouseMessage(window, WM_MOUSEMOVE, 50, 10);
    win::mouseMessage(window, WM_MBUTTONUP, 50, 10);
    control->GetRange(0, lo, hi);
    // Moving 50 of 200 columns to the left shifts the range by a quarter of its width.
    EXPECT_FLOAT_EQ(lo, 0.25f);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GradientWindow, NumericEditClampsToTheNeighbours) {
    threeKnots();
    win::mouseMessage(window, WM_LBUTTONDOWN, 100, 19);
    win::mouseMessage(window, WM_LBUTTONUP, 100, 19);
    // x stops at the right neighbour, 1.0; red and blue are cut to 1 and 0, and green is already
    // in range.
    answerInput("x=7 R=2 G=0.25 B=-1");
    menuCommand(100, 19, kCmdEdit);
    float p;
    Color c;
    control->GetPoint(1, p, &c);
    EXPECT_FLOAT_EQ(p, 1.0f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.25f);
    EXPECT_EQ(c.b, 0.0f);
    // The text parses, but one NaN rejects the whole edit, so the valid x = 0.3 is not applied
    // either.
    answerInput("x=0.3 R=nan G=0 B=0");
    menuCommand(100, 19, kCmdEdit);
    control->GetPoint(1, p, &c);
    EXPECT_FLOAT_EQ(p, 1.0f) << "non-numbers are ignored";
    answerInput("three numbers 1 2 3");
    menuCommand(100, 19, kCmdEdit);
    control->GetPoint(1, p, &c);
    EXPECT_FLOAT_EQ(p, 1.0f);
}

TEST_F(GradientWindow, FilesGoThroughTheFileDialogsAndBadOnesAreReported) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("grdwin_" + std::to_string(::getpid()) + ".grd"))
            .string();
    std::string answer = path;
    win::setFileDialogHandler(
        [&](win::FileDialogKind, OPENFILENAMEA& ofn) -> std::optional<std::string> {
            EXPECT_STREQ(ofn.lpstrDefExt, "grd");
            return answer;
        });
    std::vector<std::string> boxes;
    win::setMessageBoxHandler([&](const std::string& text, const std::string& caption, UINT) {
        boxes.push_back(caption + ": " + text);
        return IDOK;
    });
    threeKnots();
    menuCommand(10, 5, kCmdSave);
    // The file takes 20 bytes plus 16 for each of the three knots.
    EXPECT_EQ(std::filesystem::file_size(path), 20u + 16 * 3);
    menuCommand(10, 5, kCmdClear);
    EXPECT_EQ(control->NumPoints(), 2);
    parent.notes.clear();
    menuCommand(10, 5, kCmdLoad);
    EXPECT_EQ(control->NumPoints(), 3);
    EXPECT_EQ(parent.codes(kNotifyReplaced), 1);

    std::ofstream(path) << "not a gradient";
    menuCommand(10, 5, kCmdLoad);
    // A rejected file leaves the three loaded knots in place.
    EXPECT_EQ(control->NumPoints(), 3);
    // The folder does not exist, so opening the file for writing fails.
    answer = "/nonexistent-dir/x.grd";
    menuCommand(10, 5, kCmdSave);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Gradient control: Invalid file",
                                               "Gradient control: Can't write to file"}));
    // The handlers refer to this test's local variables and must be gone before those are.
    win::setFileDialogHandler(nullptr);
    win::setMessageBoxHandler(nullptr);
    std::filesystem::remove(path);
}

}  // namespace
