// The multi-sub texture's rollout (slot rows over a scroll bar, the slot-count spinner,
// "Delete unused", row buttons with drag and drop), its scripting, its chunks and the
// conversion of older scenes.
#include <gtest/gtest.h>

#include <host/custcont.h>
#include <host/imtl_params.h>
#include <host/interface.h>
#include <plugin_entry.h>
#include <win/debug.h>

#include "multimap_dlg.h"
#include "multimap_test_support.h"

namespace LumoMultiSub {
namespace {

using test::ConstantMap;

// The length comes from the ID table, so comparing the result with a list checks the number of
// slots as well as their order.
std::vector<int> ids(IParamBlock2* pb) {
    std::vector<int> out;
    for (int i = 0; i < pb->Count(mm_texmap_id); ++i)
        out.push_back(pb->GetInt(mm_texmap_id, 0, i));
    return out;
}

class MultiEdit : public ::testing::Test {
  protected:
    void SetUp() override {
        // The dialog's template is looked up in the plug-in's module, so the instance handle must
        // be set before a rollout opens. The check keeps later tests from attaching again.
        if (!hInstance)
            DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
    }
    void TearDown() override {
        // The dialog goes first, because its DeleteThis still writes to the texture it shows.
        if (dlg)
            dlg->DeleteThis();
        if (editorWindow)
            DestroyWindow(editorWindow);
        tex->DeleteMe();
    }
    // Opens the rollout; the editor is a window of its own, so that posted messages reach it.
    HWND open() {
        static const win::DialogTemplate empty{1, "", nullptr, 0, 10, 10};
        editorWindow = CreateDialogIndirectParamA(nullptr, &empty, nullptr, nullptr, 0);
        dlg = static_cast<SkelTexParamDlg*>(tex->CreateParamDlg(editorWindow, &editor));
        return dlg->paramMap()->GetHWnd();
    }
    // Calls by script name through the host, not the C++ method, so that the declared argument
    // ranges and the dispatch are tested too. The returned value is dropped; only the status is
    // passed on.
    FPStatus call(const char* name, std::vector<FPValue> args = {}) {
        FPValue r;
        return host::CallFunction(tex, name, r, args);
    }
    int spinnerValue(HWND page, int id) { return ISpinnerControl(GetDlgItem(page, id)).GetIVal(); }

    // This must stay above pb, whose initialiser reads the new texture's block; members are
    // initialised in order of declaration.
    LumoMultiMap* tex = new LumoMultiMap;
    IParamBlock2* pb = tex->pblock;
    IMtlParams editor;
    HWND editorWindow = nullptr;
    SkelTexParamDlg* dlg = nullptr;
};

TEST_F(MultiEdit, TheSlotCountSpinnerAppendsAndCutsEveryTable) {
    HWND page = open();
    EXPECT_EQ(spinnerValue(page, idc_count_spin), 20);
    // TRUE makes the spinner send its change notice, as a user's edit would, so the dialog
    // procedure runs.
    ISpinnerControl(GetDlgItem(page, idc_count_spin)).SetValue(23, TRUE);
    EXPECT_EQ(ids(pb).size(), 23u);
    // New IDs carry on from the largest: the first 20 slots hold 1 to 20, so index 20 gets 21.
    EXPECT_EQ(ids(pb)[20], 21);
    EXPECT_EQ(ids(pb)[22], 23);
    for (int s : {20, 22}) {
        EXPECT_EQ(pb->GetInt(mm_texmap_on, 0, s), 1);
        EXPECT_EQ(pb->GetInt(mm_texmap_mapOn, 0, s), 1);
        EXPECT_EQ(pb->GetFloat(mm_texmap_mult, 0, s), 100.0f);
        EXPECT_EQ(pb->GetColor(mm_texmap_color, 0, s), Color(0.5f, 0.5f, 0.5f));
        EXPECT_EQ(pb->GetTexmap(mm_texmap, 0, s), nullptr);
    }
    ISpinnerControl(GetDlgItem(page, idc_count_spin)).SetValue(20, TRUE);
    // A slot is one index across six tables, so a table left longer or shorter would break the
    // pairing.
    for (ParamID table :
         {mm_texmap_on, mm_texmap_id, mm_texmap_color, mm_texmap, mm_texmap_mapOn, mm_texmap_mult})
        EXPECT_EQ(pb->Count(table), 20) << table;
    // IDs never pass the largest: appended slots after one at 65535 all take 65535.
    pb->SetValue(mm_texmap_id, 0, 65535, 4);
    // The largest ID sits in slot 4, not in the last slot, so this also shows that numbering
    // follows the largest. Index 21 is the second slot added, where counting on would have passed
    // the limit.
    tex->appendSlots(2);
    EXPECT_EQ(ids(pb)[21], 65535);
}

TEST_F(MultiEdit, ScriptingAddsAndDeletesSlotsWithinBounds) {
    EXPECT_EQ(call("addSubtex", {FPValue::Int(230)}), FPS_OK);
    EXPECT_EQ(tex->slotCount(), 250);
    // 250 + 10 would be 260, so only five slots are added and the call still succeeds. An argument
    // of 256, by contrast, is refused outright.
    EXPECT_EQ(call("addSubtex", {FPValue::Int(10)}), FPS_OK);
    EXPECT_EQ(tex->slotCount(), 255) << "cut to 255";
    EXPECT_EQ(call("addSubtex", {FPValue::Int(256)}), FPS_FAIL) << "outside the declared range";
    FPValue n;
    EXPECT_EQ(host::GetProperty(tex, "texmap_num", n), FPS_OK);
    EXPECT_EQ(n.i, 255);
    // The property accepts a write and reports success, yet slots are added and removed only by
    // the functions.
    EXPECT_EQ(host::SetProperty(tex, "texmap_num", FPValue::Int(3)), FPS_OK);
    EXPECT_EQ(tex->slotCount(), 255) << "setting the count changes nothing";

    tex->pblock->SetCount(mm_texmap_id, 20);
    for (ParamID t : {mm_texmap_on, mm_texmap_color, mm_texmap, mm_texmap_mapOn, mm_texmap_mult})
        tex->pblock->SetCount(t, 20);
    // The first argument is a slot number counted from 1, the second an optional number of slots,
    // one if absent. A run past the end stops at the last slot: 19 with 5 removes 19 and 20. Slot
    // 0 or 21, a float, a count of 0, or the wrong number of arguments removes nothing, and the
    // call still returns FPS_OK. The largest int as a count would overflow if simply added to the
    // start.
    struct Case {
        std::vector<FPValue> args;
        std::vector<int> removed;  // IDs (1 to 20 at the start) that go
    } cases[] = {
        {{FPValue::Int(3)}, {3}},
        {{FPValue::Int(19), FPValue::Int(5)}, {19, 20}},
        {{FPValue::Int(0)}, {}},
        {{FPValue::Int(21)}, {}},
        {{FPValue::Float(2.0f)}, {}},
        {{FPValue::Int(2), FPValue::Int(0)}, {}},
        {{FPValue::Int(2), FPValue::Int(2147483647)},
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {{}, {}},
        {{FPValue::Int(1), FPValue::Int(1), FPValue::Int(1)}, {}},
    };
    for (const Case& c : cases) {
        // Refills what the previous case removed. The IDs are then rewritten, because appended
        // slots continue from the largest ID and would not read 1 to 20.
        while (tex->slotCount() < 20)
            tex->appendSlots(1);
        for (int i = 0; i < 20; ++i)
            pb->SetValue(mm_texmap_id, 0, i + 1, i);
        EXPECT_EQ(call("deleteSubtex", c.args), FPS_OK);
        std::vector<int> expected;
        for (int id = 1; id <= 20; ++id)
            if (std::find(c.removed.begin(), c.removed.end(), id) == c.removed.end())
                expected.push_back(id);
        EXPECT_EQ(ids(pb), expected) << c.args.size() << " arguments";
        EXPECT_EQ(pb->Count(mm_texmap_mult), int(expected.size()));
    }
}

TEST_F(MultiEdit, DeleteUnusedRemovesSwitchedOffSlotsOnceConfirmed) {
    HWND page = open();
    // Indices 1 and 4 hold IDs 2 and 5. No slot here has a texture, so "unused" is shown to mean
    // switched off, not lacking a map.
    pb->SetValue(mm_texmap_on, 0, 0, 1);
    pb->SetValue(mm_texmap_on, 0, 0, 4);
    {
        // The inner block ends this scripted answer before the next one is set up.
        win::ScriptedMessageBoxes no({IDNO});
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(idc_delete_unused, BN_CLICKED), 0);
        ASSERT_EQ(no.boxes().size(), 1u);
        EXPECT_EQ(no.boxes()[0].caption, "Confirm delete");
        // 0x24 is MB_YESNO (0x04) with MB_ICONQUESTION (0x20).
        EXPECT_EQ(no.boxes()[0].type, UINT(0x24));
        EXPECT_EQ(tex->slotCount(), 20);
    }
    win::ScriptedMessageBoxes yes({IDYES});
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(idc_delete_unused, BN_CLICKED), 0);
    std::vector<int> expected;
    for (int id = 1; id <= 20; ++id)
        if (id != 2 && id != 5)
            expected.push_back(id);
    EXPECT_EQ(ids(pb), expected);
    // 18 slots remain, so row index 17 is the last one shown, which also proves the rollout was
    // refreshed after the deletion.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, idc_row_on + 18))) << "row 19 has no slot";
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, idc_row_on + 17)));
}

TEST_F(MultiEdit, RowsScrollOverTheSlotsAndTheirButtonsStandForTheirSlot) {
    HWND page = open();
    HWND scroll = GetDlgItem(page, idc_scroll);
    EXPECT_FALSE(IsWindowVisible(scroll)) << "20 slots fit";
    EXPECT_FALSE(IsWindowEnabled(scroll));
    tex->appendSlots(5);
    SendMessageA(page, WM_VSCROLL, SB_PAGEDOWN, 0);
    // A page is 20 rows, but 25 slots leave only 25 - 20 = 5 to scroll.
    EXPECT_EQ(tex->firstRow, 5) << "clamped from 20";
    int lo = -1, hi = -1;
    GetScrollRange(scroll, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(GetScrollPos(scroll, SB_CTL), 5);
    EXPECT_TRUE(IsWindowVisible(scroll));
    EXPECT_TRUE(IsWindowEnabled(scroll));
    // Row index 0 now shows slot index 5, whose ID is 6.
    EXPECT_EQ(spinnerValue(page, idc_row_id_spin), 6) << "row 1 shows slot 6";
    SendMessageA(page, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(tex->firstRow, 4);
    SendMessageA(page, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 2), 0);
    EXPECT_EQ(tex->firstRow, 2);

    tex->appendSlots(10);  // 35 slots
    // 35 slots allow a first row of up to 15, so 10 stands as given.
    SendMessageA(page, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), 0);
    HWND button = GetDlgItem(page, idc_row_texmap + 2);
    // 10 + 2 is slot index 12, and slots start at sub-texture 1, hence 13.
    EXPECT_EQ(dlg->FindSubTexFromHWND(button), 13);
    EXPECT_EQ(dlg->FindSubTexFromHWND(GetDlgItem(page, idc_delete_unused)), -1);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(idc_row_texmap + 2, BN_CLICKED), 0);
    MSG msg{};
    // The click is posted to the editor, not sent, so it has to be fetched from the queue before
    // it can be checked.
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, editorWindow);
    EXPECT_EQ(msg.message, kTexButtonMessage);
    EXPECT_EQ(msg.wParam, WPARAM(13));
    EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(tex));

    // Drag and drop: a map dropped on row 3 lands in sub-texture 13, then moves to row 1.
    auto* map = new ConstantMap(AColor(1, 0, 0, 1));
    map->SetName("red");
    tex->SetSubTexmap(14, map);  // slot 13, shown in row 4
    // The drag runs from row index 3 to row index 2, sub-texture 14 to 13, with both buttons
    // resolved at first row 10.
    ASSERT_TRUE(host::DragAndDrop(GetDlgItem(page, idc_row_texmap + 3), button));
    EXPECT_EQ(tex->GetSubTexmap(13), map);
    // The caption is the map's name and class, so it shows that the drop repainted the row as well
    // as setting the block.
    EXPECT_EQ(std::string(win::windowText(button)), "red ( Constant )");
    EXPECT_FALSE(host::DragAndDrop(GetDlgItem(page, idc_row_texmap), button))
        << "an empty slot gives nothing to drag";
}

TEST_F(MultiEdit, RowControlsSetTheirSlotColoursAtTheCurrentTime) {
    HWND page = open();
    tex->appendSlots(5);
    SendMessageA(page, WM_VSCROLL, SB_PAGEDOWN, 0);  // first row 5
    // CheckDlgButton changes the box without telling the dialog, so the click is sent by hand; the
    // procedure then reads the box's state.
    CheckDlgButton(page, idc_row_on + 1, BST_UNCHECKED);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(idc_row_on + 1, BN_CLICKED), 0);
    // Row 1 with first row 5 is slot 6; likewise rows 0 and 2 below are slots 5 and 7.
    EXPECT_EQ(pb->GetInt(mm_texmap_on, 0, 6), 0);
    ISpinnerControl(GetDlgItem(page, idc_row_id_spin)).SetValue(77, TRUE);
    EXPECT_EQ(pb->GetInt(mm_texmap_id, 0, 5), 77);
    ISpinnerControl(GetDlgItem(page, idc_row_mult_spin + 2)).SetValue(25.0f, TRUE);
    EXPECT_EQ(pb->GetFloat(mm_texmap_mult, 0, 7), 25.0f);

    Interface* ip = GetCOREInterface();
    ip->SetTime(320);
    // With animation on, a value set at a time other than 0 makes a key. Both the button and the
    // time belong to the shared interface, so they are put back afterwards.
    ip->SetAnimateButtonState(TRUE);
    IColorSwatch(GetDlgItem(page, idc_row_color)).SetColor(RGB(255, 0, 0), TRUE);
    ip->SetAnimateButtonState(FALSE);
    ip->SetTime(0);
    EXPECT_EQ(pb->GetColor(mm_texmap_color, 320, 5), Color(1, 0, 0));
    EXPECT_GT(pb->NumKeys(mm_texmap_color, 5), 0) << "keyed at the current time";
    // A swatch of a colour beyond white shows white, not a wrapped value.
    pb->SetValue(mm_texmap_color, 0, Color(1.2f, 1.2f, 1.2f), 6);
    // 1.2 * 255 is 306, which would wrap to 50 in a byte; each channel is held at 255 instead.
    EXPECT_EQ(IColorSwatch(GetDlgItem(page, idc_row_color + 1)).GetColor(), DWORD(0x00ffffff));
}

TEST_F(MultiEdit, TheVersionChunkAndTheConversionOfOlderScenes) {
    ISave save;
    ASSERT_EQ(tex->Save(&save), IO_OK);
    // The version chunk comes first: ID 0x0100 in two bytes, low byte first, then a four-byte
    // length of 10 that counts the six-byte header, then the version 1 as a four-byte integer.
    const std::vector<std::uint8_t> head(save.Bytes().begin(), save.Bytes().begin() + 10);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0x00, 0x01, 0x0A, 0, 0, 0, 0x01, 0, 0, 0}));

    // An older object: values in the per-slot groups, no version chunk.
    auto* old = new LumoMultiMap;
    IParamBlock2* ob = old->pblock;
    ob->SetCount(mm_texmap_id, 3);  // fewer than the groups: the tables grow to take them
    auto* map = new ConstantMap(AColor(0, 1, 0, 1));
    for (int k = 0; k < kOldGroups; ++k) {
        // Group k starts at parameter 5 + 5k with the ID, followed by colour, texture, switch and
        // multiplier; the last group, k = 19, takes 100 to 104.
        const ParamID g = ParamID(5 + 5 * k);
        ob->SetValue(g, 0, 40 + k);
        ob->SetValue(ParamID(g + 1), 0, Color(0.01f * float(k), 0, 0));
        ob->SetValue(ParamID(g + 3), 0, k % 2);
        ob->SetValue(ParamID(g + 4), 0, float(k));
    }
    // 7 + 5 * 3 = 22 is the texture of group 3, so the map should end up in slot 3.
    ob->SetValue(ParamID(7 + 5 * 3), 0, map);
    ISave olderSave;
    // Writing the base data directly, instead of calling Save, leaves out the version chunk as an
    // older scene would.
    olderSave.BeginChunk(0x4000);
    old->SaveBase(&olderSave);
    olderSave.EndChunk();
    ILoad in(olderSave.Bytes().data(), olderSave.Bytes().size());
    ASSERT_EQ(old->Load(&in), IO_OK);
    // With no version chunk the version reads 0, which marks the object for conversion. That waits
    // for the post-load callbacks, when the whole scene is there.
    EXPECT_EQ(old->sceneVersion, 0);
    in.RunPostLoadCallbacks();
    EXPECT_EQ(old->sceneVersion, 1);
    EXPECT_EQ(ob->Count(mm_texmap_id), 20);
    EXPECT_EQ(ob->Count(mm_texmap_mult), 20);
    EXPECT_EQ(ob->GetInt(mm_texmap_id, 0, 0), 40);
    EXPECT_EQ(ob->GetInt(mm_texmap_id, 0, 19), 59);
    EXPECT_NEAR(ob->GetColor(mm_texmap_color, 0, 7).r, 0.07f, 1e-6f);
    EXPECT_EQ(ob->GetTexmap(mm_texmap, 0, 3), map);
    EXPECT_EQ(ob->GetInt(mm_texmap_mapOn, 0, 1), 1);
    EXPECT_EQ(ob->GetInt(mm_texmap_mapOn, 0, 2), 0);
    EXPECT_EQ(ob->GetFloat(mm_texmap_mult, 0, 9), 9.0f);
    // The old switch governed the texture and went to mm_texmap_mapOn; a group has no switch for
    // the slot itself, so converted slots come out enabled.
    EXPECT_EQ(ob->GetInt(mm_texmap_on, 0, 5), 1);

    // With the version chunk holding 1, nothing is converted.
    ob->SetValue(mm_texmap_id, 0, 5, 0);
    ISave current;
    ASSERT_EQ(old->Save(&current), IO_OK);
    ILoad again(current.Bytes().data(), current.Bytes().size());
    ASSERT_EQ(old->Load(&again), IO_OK);
    again.RunPostLoadCallbacks();
    EXPECT_EQ(ob->GetInt(mm_texmap_id, 0, 0), 5);
    // The fixture deletes only its own texture, so this one is deleted here.
    old->DeleteMe();

    // A cut version chunk fails the load.
    ISave cut;
    cut.BeginChunk(0x100);
    ULONG n;
    // Two bytes are too few for the four-byte version, so the read comes up short.
    const std::uint8_t two[2] = {1, 0};
    cut.Write(two, 2, &n);
    cut.EndChunk();
    ILoad broken(cut.Bytes().data(), cut.Bytes().size());
    EXPECT_NE(tex->Load(&broken), IO_OK);
}

}  // namespace
}  // namespace LumoMultiSub
