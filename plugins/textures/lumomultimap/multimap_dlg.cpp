/*
 * Shows a window of slot rows over the parameter block and writes edits back to it. Creating the
 * dialog builds a parameter map that passes its window messages to one shared procedure, which
 * finds the texture as the owner of the map's block. A row control's id gives its row, and row
 * plus firstRow gives the slot, so painting, edits, clicks and drops agree on the slot. After a
 * scroll or a change of the slot count, refreshSlotRows clamps firstRow and reads the block back
 * into the controls.
 */
#include "multimap_dlg.h"

#include <cstdio>

#include <host/custcont.h>
#include <host/interface.h>
#include <host/mparammap2.h>
#include <plugin_entry.h>

namespace LumoMultiSub {

namespace {

// One instance can serve several rollouts, because it keeps no state and looks the texture up on
// each message. It is static, which is why its DeleteThis does nothing.
SkelTexDlgProc dlgProc;

// The eight controls of row r.
constexpr int kRowControls[] = {idc_row_on,        idc_row_id_edit, idc_row_id_spin,
                                idc_row_color,     idc_row_texmap,  idc_row_mult_edit,
                                idc_row_mult_spin, idc_row_map_on};

// Row r of a control id of the row family starting at `first`, or -1.
int rowOf(int id, int first) {
    // With first at 1301, id 1303 is row 2, while 1321 is past the twenty rows and gives -1.
    return id >= first && id < first + kRows ? id - first : -1;
}

void setSpinner(HWND dialog, int spinId, int value) {
    if (ISpinnerControl* s = GetISpinner(GetDlgItem(dialog, spinId))) {
        // FALSE sets the number without a change notice; otherwise a repaint would come back as
        // CC_SPINNER_CHANGE and write to the block.
        s->SetValue(value, FALSE);
        ReleaseISpinner(s);
    }
}

void setSpinner(HWND dialog, int spinId, float value) {
    if (ISpinnerControl* s = GetISpinner(GetDlgItem(dialog, spinId))) {
        s->SetValue(value, FALSE);
        ReleaseISpinner(s);
    }
}

}  // namespace

void LumoMultiMap::refreshSlotRows() {
    // Clamping comes first, even with no rollout open, because callers may leave firstRow out of
    // range and the reads below index the tables with it.
    clampFirstRow();
    IParamMap2* map = pblock ? pblock->GetMap(0) : nullptr;
    HWND hWnd = map ? map->GetHWnd() : nullptr;
    if (!hWnd)
        return;
    const int c = slotCount();
    setSpinner(hWnd, idc_count_spin, c);
    for (int r = 0; r < kRows; ++r) {
        // Visibility depends on the row number alone: 18 slots hide rows 18 and 19, all eight
        // controls of each.
        for (int id : kRowControls)
            ShowWindow(GetDlgItem(hWnd, id + r), r < c ? SW_SHOW : SW_HIDE);
        // A row without a slot is skipped before any table is read, since its index would lie past
        // the end.
        const int s = r + firstRow;
        if (r >= c || s >= c)
            continue;
        SetCheckBox(hWnd, idc_row_on + r, pblock->GetInt(mm_texmap_on, 0, s));
        setSpinner(hWnd, idc_row_id_spin + r, pblock->GetInt(mm_texmap_id, 0, s));
        if (IColorSwatch* swatch = GetIColorSwatch(GetDlgItem(hWnd, idc_row_color + r))) {
            swatch->SetColor(colorToRGB(pblock->GetColor(mm_texmap_color, 0, s)), FALSE);
            ReleaseIColorSwatch(swatch);
        }
        if (ICustButton* button = GetICustButton(GetDlgItem(hWnd, idc_row_texmap + r))) {
            char text[256] = "None";
            if (Texmap* tex = pblock->GetTexmap(mm_texmap, 0, s)) {
                MSTR className;
                tex->GetClassName(className);
                // A long name is cut to fit the 256 bytes, terminator included.
                std::snprintf(text, sizeof text, "%s ( %s )", tex->GetName().c_str(),
                              className.c_str());
            }
            button->SetText(text);
            ReleaseICustButton(button);
        }
        setSpinner(hWnd, idc_row_mult_spin + r, pblock->GetFloat(mm_texmap_mult, 0, s));
        SetCheckBox(hWnd, idc_row_map_on + r, pblock->GetInt(mm_texmap_mapOn, 0, s));
    }
    HWND scroll = GetDlgItem(hWnd, idc_scroll);
    // The top of the range is the last useful first row: 25 slots scroll from 0 to 5. Up to 20
    // slots fit without scrolling, so the bar is then disabled and hidden.
    SetScrollRange(scroll, SB_CTL, 0, c - kRows, FALSE);
    SetScrollPos(scroll, SB_CTL, firstRow, TRUE);
    EnableWindow(scroll, c > kRows);
    ShowWindow(scroll, c > kRows ? SW_SHOW : SW_HIDE);
}

ParamDlg* LumoMultiMap::CreateParamDlg(HWND editor, IMtlParams* params) {
    hwMtlEdit = editor;
    auto* dlg = new SkelTexParamDlg(this, editor, params);
    // Drag and drop asks this dialog which sub-texture a button window stands for, through
    // FindSubTexFromHWND.
    TexDADMgr::Init(dlg);
    paramDlg = dlg;
    return dlg;
}

SkelTexParamDlg::SkelTexParamDlg(LumoMultiMap* tex, HWND editor, IMtlParams* params) : thing_(tex) {
    paramMap_ = CreateMParamMap2(0, tex->pblock, params, hInstance, editor, nullptr, nullptr,
                                 win::findDialog(hInstance, kMultiDialogID),
                                 "LumoMultiSubTex Parameters", 0, &dlgProc, nullptr, 4000);
}

void SkelTexParamDlg::SetThing(ReferenceTarget* m) {
    auto* tex = dynamic_cast<LumoMultiMap*>(m);
    if (!tex)
        return;
    // The old texture is released only if it still points here, so that another dialog opened on
    // it since stays registered.
    if (thing_ && thing_->paramDlg == this)
        thing_->paramDlg = nullptr;
    thing_ = tex;
    tex->paramDlg = this;
    tex->TexDADMgr::Init(this);
    if (paramMap_) {
        // The map must hold the new block before the refresh, which looks for the window through
        // that block's own map.
        paramMap_->SetParamBlock(tex->pblock);
        tex->refreshSlotRows();
    }
}

void SkelTexParamDlg::DeleteThis() {
    // The texture outlives the dialog, so its pointers to it are cleared before anything is
    // destroyed. The destructor is private: closing goes through here, and the object must not be
    // used afterwards.
    if (thing_ && thing_->paramDlg == this) {
        thing_->paramDlg = nullptr;
        thing_->TexDADMgr::Init(nullptr);
    }
    if (paramMap_)
        DestroyMParamMap2(paramMap_);
    paramMap_ = nullptr;
    delete this;
}

int SkelTexParamDlg::FindSubTexFromHWND(HWND window) {
    const int id = window ? GetDlgCtrlID(window) : 0;
    const int r = rowOf(id, idc_row_texmap);
    if (id == 0 || r < 0 || !thing_ || r >= thing_->slotCount())
        return -1;
    // Sub-texture 0 is the default texture, so slots count from 1: row 2 with firstRow 10 is slot
    // 12, sub-texture 13.
    return thing_->firstRow + r + 1;
}

INT_PTR SkelTexDlgProc::DlgProc(TimeValue, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                                LPARAM lParam) {
    IParamBlock2* pb = map ? map->GetParamBlock() : nullptr;
    auto* owner = pb ? dynamic_cast<LumoMultiMap*>(pb->GetOwner()) : nullptr;
    if (!owner)
        return FALSE;
    const int id = LOWORD(wParam);
    // This is the count before the message takes effect; the count spinner compares its new value
    // with it.
    const int c = owner->slotCount();
    // The slot a row control shows, or -1 when the row shows none.
    auto slotOf = [&](int first) {
        const int r = rowOf(id, first);
        const int s = r < 0 ? -1 : r + owner->firstRow;
        return s < c ? s : -1;
    };
    switch (msg) {
        case WM_INITDIALOG:
            ReleaseISpinner(SetupIntSpinner(hWnd, idc_count_spin, idc_count_edit, 0, kMaxSlots, c));
            for (int r = 0; r < kRows; ++r) {
                // Every row's controls are set up; only rows with a slot read one.
                const int s = owner->firstRow + r;
                // Ranges and drag managers are set only here, while a refresh just sets values.
                // Rows without a slot therefore get placeholder values now, ready for slots added
                // later.
                const bool has = s < c;
                ReleaseISpinner(SetupIntSpinner(hWnd, idc_row_id_spin + r, idc_row_id_edit + r, 0,
                                                kMaxSlotID,
                                                has ? pb->GetInt(mm_texmap_id, 0, s) : 0));
                ReleaseIColorSwatch(GetIColorSwatch(
                    GetDlgItem(hWnd, idc_row_color + r),
                    colorToRGB(has ? pb->GetColor(mm_texmap_color, 0, s) : Color()), "Color"));
                if (ICustButton* button = GetICustButton(GetDlgItem(hWnd, idc_row_texmap + r))) {
                    button->SetDADMgr(static_cast<TexDADMgr*>(owner));
                    ReleaseICustButton(button);
                }
                ReleaseISpinner(SetupFloatSpinner(
                    hWnd, idc_row_mult_spin + r, idc_row_mult_edit + r, 0.0f, 100.0f,
                    has ? pb->GetFloat(mm_texmap_mult, 0, s) : 0.0f, 0.1f));
            }
            owner->refreshSlotRows();
            return TRUE;
        case WM_VSCROLL:
            // These steps may overshoot, and the refresh below brings firstRow back: with 25
            // slots, a page down from 0 gives 20, which becomes 5. Thumb messages carry the
            // position in the high word.
            switch (LOWORD(wParam)) {
                case SB_LINEUP:
                    --owner->firstRow;
                    break;
                case SB_LINEDOWN:
                    ++owner->firstRow;
                    break;
                case SB_PAGEUP:
                    owner->firstRow -= kRows;
                    break;
                case SB_PAGEDOWN:
                    owner->firstRow += kRows;
                    break;
                case SB_THUMBPOSITION:
                case SB_THUMBTRACK:
                    owner->firstRow = HIWORD(wParam);
                    break;
                default:
                    break;
            }
            owner->refreshSlotRows();
            return FALSE;
        case WM_COMMAND:
            if (id == idc_delete_unused) {
                if (MessageBoxA(nullptr, "This will delete all unused texmaps, are You sure?",
                                "Confirm delete", MB_YESNO | MB_ICONQUESTION) == IDYES)
                    owner->deleteUnused();
            } else if (int s = slotOf(idc_row_on); s >= 0) {
                // The box's present state is stored, rather than the stored value being flipped,
                // so the two cannot drift apart.
                pb->SetValue(mm_texmap_on, 0, int(GetCheckBox(hWnd, id)), s);
            } else if (int s = slotOf(idc_row_map_on); s >= 0) {
                pb->SetValue(mm_texmap_mapOn, 0, int(GetCheckBox(hWnd, id)), s);
            } else if (rowOf(id, idc_row_texmap) >= 0) {
                // The editor expects a sub-texture number: id 1503 with firstRow 10 gives 3 + 10 =
                // 13. Posting lets this procedure return before the editor acts.
                PostMessageA(owner->hwMtlEdit, kTexButtonMessage,
                             WPARAM(id - (idc_row_texmap - 1) + owner->firstRow),
                             reinterpret_cast<LPARAM>(owner));
            }
            return FALSE;
        case CC_SPINNER_CHANGE: {
            ISpinnerControl spin(reinterpret_cast<HWND>(lParam));
            if (id == idc_count_spin) {
                const int n = spin.GetIVal();
                if (c < n) {
                    owner->appendSlots(n - c);
                } else {
                    // Each table is cut by its own length, so one that is already short enough is
                    // left alone. Going from 23 to 20 deletes three entries from index 20.
                    for (ParamID table : {mm_texmap_on, mm_texmap_id, mm_texmap_color, mm_texmap,
                                          mm_texmap_mapOn, mm_texmap_mult}) {
                        const int len = pb->Count(table);
                        if (len > n)
                            pb->Delete(table, n, len - n);
                    }
                }
                owner->refreshSlotRows();
            } else if (int s = slotOf(idc_row_id_spin); s >= 0) {
                pb->SetValue(mm_texmap_id, 0, spin.GetIVal(), s);
            } else if (int s = slotOf(idc_row_mult_spin); s >= 0) {
                pb->SetValue(mm_texmap_mult, 0, spin.GetFVal(), s);
            }
            return FALSE;
        }
        case CC_COLOR_CHANGE:
            if (int s = slotOf(idc_row_color); s >= 0) {
                IColorSwatch swatch(reinterpret_cast<HWND>(lParam));
                // The colour is written at the current time, so with animation on the key lands on
                // the frame being edited; the other row controls write at time 0.
                pb->SetValue(mm_texmap_color, GetCOREInterface()->GetTime(),
                             rgbToColor(swatch.GetColor()), s);
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace LumoMultiSub
