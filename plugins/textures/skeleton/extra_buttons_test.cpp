/*
 * Checks that extra buttons get ids of their own behind a block's controls and that their clicks
 * reach the rollout's procedure. The ids are drawn from one counter during static initialisation,
 * the generator turns block and buttons into a dialog template, and the procedure records each
 * recognised click in `pressed`.
 */
#include "extra_buttons.h"

#include <gtest/gtest.h>

#include <host/iparamm2.h>

namespace LumoUtils {
namespace {

constinit ControlIdCounter ids;
// From 100, the spinner pair takes 100 (edit box) and 101 (spinner), and the check box 102.
const int kSpinner = ids.take(2);
const int kCheck = ids.take(1);
ParamBlockDesc2 desc(
    0, "Buttons", 0, nullptr, P_AUTO_CONSTRUCT, 0,
    {Param(0, "radius", TYPE_FLOAT, 0, 0).spinner(EDITTYPE_FLOAT, kSpinner, kSpinner + 1, 0.1f),
     Param(1, "on", TYPE_BOOL, 0, 0).checkBox(kCheck)});
// Must stay below the block's takes: the counter is now at 103, so the buttons get 103 and 104.
const int kExclude = takeButtonId(ids, ExcludeButton::excludeButtonID);
const int kAffect = takeButtonId(ids, ResultAffectButton::resultAffectButtonID);

std::vector<int> pressed;
// Acts on its two buttons' ids only, as a rollout's procedure does.
INT_PTR buttonsProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    int id = LOWORD(wParam);
    if (msg == WM_COMMAND &&
        (id == ExcludeButton::excludeButtonID || id == ResultAffectButton::resultAffectButtonID))
        pressed.push_back(id);
    return FALSE;
}

TEST(ExtraButtons, TakeTheIdsAfterTheBlocksAndAnUnknownIdIsIgnored) {
    EXPECT_EQ(kExclude, 103);
    EXPECT_EQ(kAffect, 104);
    ExcludeButton exclude;
    ResultAffectButton affect;
    Pb2ExtraControl* buttons[] = {&exclude, &affect};
    win::DialogTemplate* t =
        Pb2TemplateGenerator::GenerateTemplateEx(&desc, "Dirt", 217, buttons, 2);
    HWND dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, buttonsProc, 0);
    Pb2TemplateGenerator::ReleaseDlgTemplate(t);
    ASSERT_NE(GetDlgItem(dialog, kAffect), nullptr);
    EXPECT_STREQ(win::windowText(GetDlgItem(dialog, kExclude)), "Exclude...");
    pressed.clear();
    win::click(GetDlgItem(dialog, kAffect));
    win::click(GetDlgItem(dialog, kExclude));
    // No control has id 999; `pressed` must still hold just the two real clicks, in click order.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(999, BN_CLICKED), 0);
    EXPECT_EQ(pressed, (std::vector<int>{kAffect, kExclude}));
    DestroyWindow(dialog);
}

}  // namespace
}  // namespace LumoUtils
