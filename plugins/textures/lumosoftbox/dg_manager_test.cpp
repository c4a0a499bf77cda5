/*
 * Drives the softbox's gradient rollout with simulated mouse, wheel, key and menu input, and
 * checks that the parameter tables, the gradient windows and the undo records agree afterwards.
 * The fixture opens a dialog on a new Softbox and looks up two of its gradient windows; the tests
 * then send messages to a window and read the results from the parameter block and theHold. The
 * last test puts a manager of its own on the same block to cover windows without a binding.
 */
#include "dg_manager.h"

#include <gtest/gtest.h>

#include <host/hsvdlg.h>
#include <host/imtl_params.h>
#include <host/mparammap2.h>
#include <plugin_entry.h>

#include <string>

#include "gradient_control.h"
#include "resource.h"
#include "softbox.h"

namespace {

// The softbox's three rollouts open in a material editor, the gradient windows bound.
class SoftboxRollouts : public ::testing::Test {
  protected:
    void SetUp() override {
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        // The undo list is shared by the whole process, and the tests below count its entries from
        // zero.
        theHold.Reset();
        win::resetRegistry();
        dlg = map->CreateParamDlg(nullptr, &editor);
        ASSERT_TRUE(dlg);
        for (const RollupPage& page : editor.RollupPages())
            if (page.title == "Gradients")
                gradients = page.window;
        ASSERT_TRUE(gradients);
        frame = control(IDC_FRAME_GRADIENT);
        vertical = control(IDC_VERT_GRADIENT);
        ASSERT_TRUE(frame && vertical);
    }
    void TearDown() override {
        dlg->DeleteThis();
        map->DeleteThis();
        theHold.Reset();
        // The colour handler and the key state are global too. They are reset here rather than in
        // the tests, because a failed ASSERT leaves a test early and would hand them on to the
        // next one.
        host::setColorPickHandler(nullptr);
        win::setKeyDown(VK_CONTROL, false);
    }
    GradientControl* control(int id) {
        // Null when the window's object is not a gradient control, which SetUp turns into a
        // failure.
        return dynamic_cast<GradientControl*>(CIWnd::FindObject(GetDlgItem(gradients, id)));
    }
    IParamBlock2* pb() { return map->GetParamBlock(0); }
    HWND windowOf(GradientControl* g) { return g->Window(); }
    // Needs at least one entry: with none the index would be -1.
    std::string lastLabel() { return theHold.UndoLabel(theHold.NumUndoEntries() - 1); }

    Softbox* map = new Softbox;
    IMtlParams editor;
    ParamDlg* dlg = nullptr;
    HWND gradients = nullptr;
    GradientControl* frame = nullptr;
    GradientControl* vertical = nullptr;
};

TEST_F(SoftboxRollouts, ThreeRolloutsAndTheWindowsShowTheTablesFitted) {
    std::vector<std::string> titles;
    for (const RollupPage& page : editor.RollupPages())
        titles.push_back(page.title);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Base Parameters", "Hot Spot / Dark Spot", "Gradients"}));
    ASSERT_EQ(frame->KnotCount(), 3);
    float p;
    Color c;
    frame->GetPoint(1, p, &c);
    EXPECT_FLOAT_EQ(p, 0.85f);
    EXPECT_FLOAT_EQ(frame->RangeStart(), 0.0f);
    EXPECT_FLOAT_EQ(frame->RangeWidth(), 1.0f);
    EXPECT_TRUE(IsWindowEnabled(windowOf(frame)));
    EXPECT_EQ(vertical->KnotCount(), 2);

    // A script's table edit reaches the window.
    pb()->SetValue(sb_frameGradPos, 0, 0.5f, 1);
    frame->GetPoint(1, p, nullptr);
    EXPECT_FLOAT_EQ(p, 0.5f);
}

TEST_F(SoftboxRollouts, ADragIsOneUndoRecordThatUndoTakesBack) {
    HWND w = windowOf(frame);
    // The knot marks lie along the bottom edge, so a press in the last row at the column of 0.85
    // grabs knot 1.
    const int x = frame->ColumnOf(0.85f), bottom = frame->BufferHeight() - 1;
    win::mouseMessage(w, WM_LBUTTONDOWN, x, bottom);
    ASSERT_EQ(frame->Current(), 1);
    win::mouseMessage(w, WM_MOUSEMOVE, x - 30, bottom);
    win::mouseMessage(w, WM_MOUSEMOVE, x - 60, bottom);
    win::mouseMessage(w, WM_LBUTTONUP, x - 60, bottom);
    // A press, two moves and a release make one record, not one per move.
    ASSERT_EQ(theHold.NumUndoEntries(), 1);
    EXPECT_EQ(lastLabel(), "Gradient: drag");
    const float moved = pb()->GetFloat(sb_frameGradPos, 0, 1);
    EXPECT_LT(moved, 0.8f);
    float p;
    frame->GetPoint(1, p, nullptr);
    EXPECT_FLOAT_EQ(p, moved);

    EXPECT_TRUE(theHold.Undo());
    EXPECT_FLOAT_EQ(pb()->GetFloat(sb_frameGradPos, 0, 1), 0.85f);
    // Knot 2 must still be black: the undo may not disturb the colour table.
    EXPECT_EQ(pb()->GetPoint3(sb_frameGradCol, 0, 2).x, 0.0f);
    frame->GetPoint(1, p, nullptr);
    EXPECT_FLOAT_EQ(p, 0.85f) << "the window follows the restored table";

    // A grab that moves nothing still closes its record, with no label.
    win::mouseMessage(w, WM_LBUTTONDOWN, x, bottom);
    win::mouseMessage(w, WM_LBUTTONUP, x, bottom);
    // The undone drag no longer counts, so the empty grab is the only entry.
    ASSERT_EQ(theHold.NumUndoEntries(), 1);
    EXPECT_EQ(lastLabel(), "");
}

TEST_F(SoftboxRollouts, AnAddedKnotGrowsBothTablesAtItsIndexOnlyWhenThePickIsConfirmed) {
    HWND w = windowOf(vertical);
    // Row 3 keeps the double click away from the marks at the bottom, so it adds a knot instead of
    // hitting one.
    const int x = vertical->ColumnOf(0.25f);
    win::mouseMessage(w, WM_LBUTTONDBLCLK, x, 3);
    EXPECT_EQ(pb()->Count(sb_vertGradPos), 2) << "no picker answer: a cancel";
    EXPECT_EQ(theHold.NumUndoEntries(), 0);

    DWORD offered = 0;
    // The reference brings in the starting colour and takes the chosen one out; returning true
    // confirms the pick.
    host::setColorPickHandler([&](DWORD& c) {
        offered = c;
        c = RGB(255, 0, 0);
        return true;
    });
    win::mouseMessage(w, WM_LBUTTONDBLCLK, x, 3);
    ASSERT_EQ(pb()->Count(sb_vertGradPos), 3);
    ASSERT_EQ(pb()->Count(sb_vertGradCol), 3);
    // The position comes from a whole pixel column, so it is only close to 0.25.
    EXPECT_NEAR(pb()->GetFloat(sb_vertGradPos, 0, 1), 0.25f, 0.01f);
    EXPECT_EQ(pb()->GetPoint3(sb_vertGradCol, 0, 1), Point3(1, 0, 0));
    // White was knot 1 before. Finding it at index 2 shows that the new knot was inserted between
    // the old ones, not appended or written over one.
    EXPECT_EQ(pb()->GetPoint3(sb_vertGradCol, 0, 2), Point3(1, 1, 1));
    // A quarter of the way from black to white is 0.25 * 255 = 63.75, which rounds to 64.
    EXPECT_EQ(offered, RGB(64, 64, 64)) << "the picker starts on the ramp's colour there";
    EXPECT_EQ(lastLabel(), "Gradient: add point");

    // Deleting it: one record, both tables shrink.
    win::keyDown(w, VK_DELETE);
    EXPECT_EQ(pb()->Count(sb_vertGradPos), 2);
    EXPECT_EQ(pb()->Count(sb_vertGradCol), 2);
    EXPECT_EQ(lastLabel(), "Gradient: Delete");
}

TEST_F(SoftboxRollouts, ClearAndCtrlZoomRewriteTheTablesAPlainZoomDoesNot) {
    // The handler answers the context menu with the clear command, so the right click below needs
    // no user. It is removed straight afterwards because it is global.
    win::setMenuHandler([](const win::MenuShown&) -> UINT_PTR { return kCmdClear; });
    win::mouseMessage(windowOf(frame), WM_RBUTTONDOWN, 5, 5);
    win::setMenuHandler(nullptr);
    EXPECT_EQ(lastLabel(), "Clear points");
    // The tables take over the two knots of GradientControl::Clear, so three rows become two and
    // the first is black.
    ASSERT_EQ(pb()->Count(sb_frameGradPos), 2);
    EXPECT_EQ(pb()->GetPoint3(sb_frameGradCol, 0, 0), Point3(0, 0, 0));

    const int records = theHold.NumUndoEntries();
    win::mouseWheel(windowOf(frame), 10, 5, 120);
    // A plain wheel step changes only the shown range, which is not in the tables, so there is
    // nothing to record.
    EXPECT_EQ(theHold.NumUndoEntries(), records);
    EXPECT_EQ(pb()->GetFloat(sb_frameGradPos, 0, 1), 1.0f);

    win::setKeyDown(VK_CONTROL, true);
    win::mouseWheel(windowOf(frame), 10, 5, 120);
    win::setKeyDown(VK_CONTROL, false);
    EXPECT_EQ(lastLabel(), "Transform points");
    // With Ctrl held the same wheel step scales the knots themselves, which pulls the last one
    // below 1.
    EXPECT_LT(pb()->GetFloat(sb_frameGradPos, 0, 1), 1.0f);
}

// A manager that binds one window only: the others are disabled and ignored.
class OneBinding : public DGManager {
  public:
    // The second id of -1 means that the binding has no second parameter.
    void Bind(IParamMap2*) override { SetBinding(IDC_VERT_GRADIENT, sb_vertGradPos, -1); }
    // The object lives on the test's stack, so the inherited delete this must not run.
    void DeleteThis() override {}
};

TEST_F(SoftboxRollouts, UnboundControlsAreDisabledAndIgnored) {
    OneBinding proc;
    IMtlParams other;
    IParamMap2* pmap =
        CreateMParamMap2(2, pb(), &other, hInstance, nullptr, nullptr, nullptr,
                         win::findDialog(hInstance, IDD_GRADIENTS), "Gradients", 0, &proc);
    ASSERT_TRUE(pmap);
    // Bindings are declared before every update, so the page is made stale before its windows are
    // checked.
    pmap->Invalidate();
    HWND page = pmap->GetHWnd();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_VERT_GRADIENT)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_FRAME_GRADIENT)));
    auto* unbound =
        dynamic_cast<GradientControl*>(CIWnd::FindObject(GetDlgItem(page, IDC_HORIZ_GRADIENT)));
    ASSERT_TRUE(unbound);
    win::setMenuHandler([](const win::MenuShown&) -> UINT_PTR { return kCmdClear; });
    // The message is sent directly to the control, since Windows gives a disabled window no mouse
    // input from the user.
    win::mouseMessage(unbound->Window(), WM_RBUTTONDOWN, 5, 5);
    win::setMenuHandler(nullptr);
    // The control may well clear its own knots, but without a binding the manager must make no
    // table edit and no record.
    EXPECT_EQ(theHold.NumUndoEntries(), 0);
    // The map holds pointers to proc and other, so it goes before they leave scope.
    DestroyMParamMap2(pmap);
}

}  // namespace
