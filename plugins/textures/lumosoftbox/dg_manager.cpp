/*
 * Keeps a dialog's controls and the tables of a parameter block in step, in both directions.
 * Opening the dialog collects its control windows, and Bind links them to tables. Notifications
 * then carry user edits into the block, grouped into undo records, while Update carries block
 * values back into the controls. The busy_ flag keeps the second path shut while the first one
 * runs. A bound control's positions are in table tableId and its colours in tableId + 1, under the
 * same index; a tableId of -1 means unbound.
 */
#include "dg_manager.h"

#include <host/hsvdlg.h>

#include <algorithm>
#include <string>

#include "gradient_control.h"

namespace {

// The label of the undo record that a drag or a deletion closes.
std::string& undoLabel() {
    // One string serves all managers. It is cleared when an edit begins, set by a move or deletion
    // during it, and read when the edit ends.
    static std::string label;
    return label;
}

// The colour picker's callback: nothing to follow while it is open.
class CLB : public HSVCallback {};

// One table entry pair: the position and the colour at the same index.
struct Knot {
    float position = 0;
    Color colour;
};

Knot knotOf(const GradientControl& g, int i) {
    Knot k;
    g.GetPoint(i, k.position, &k.colour);
    return k;
}

// Writes both tables together, so that a position never changes without its colour being written
// at the same index.
void setKnot(IParamBlock2* block, int tableId, TimeValue t, int i, const Knot& k) {
    block->SetValue(tableId, t, k.position, i);
    block->SetValue(tableId + 1, t, Point3(k.colour.r, k.colour.g, k.colour.b), i);
}

// Grows a table by one at index `at`, the entries above moving up.
template <class Get, class Set>
void insertEntry(IParamBlock2* block, int id, int at, Get get, Set set) {
    // Room is made first, then entries move from the top down so that none is overwritten before
    // it is copied. With n = 3 and at = 1, entry 2 goes to 3 and 1 to 2; entry 1 keeps its old
    // value until the caller writes it. With at = n nothing moves.
    const int n = block->Count(id);
    if (at < 0 || at > n)
        return;
    block->SetCount(id, n + 1);
    for (int i = n; i > at; --i)
        set(i, get(i - 1));
}

}  // namespace

// Does nothing for an id that is not among the collected controls, so bindings can only be made
// after the collection.
void DGManager::SetBinding(int dialogId, int tableId, int secondId) {
    if (Entry* e = find(dialogId)) {
        e->tableId = tableId;
        e->secondId = secondId;
    }
}

// Finds unbound entries too, so callers that need a table must check tableId. The pointer goes
// into controls_ and must not be kept past a change of that list.
DGManager::Entry* DGManager::find(int dialogId) {
    for (Entry& e : controls_)
        if (e.dialogId == dialogId)
            return &e;
    return nullptr;
}

// Unlike find, answers null for a control that has no table.
CIWnd* DGManager::ControlOf(int dialogId) const {
    for (const Entry& e : controls_)
        if (e.dialogId == dialogId && e.tableId != -1)
            return e.control;
    return nullptr;
}

// The result is FALSE for every message; answers to a notification travel back in its value field
// instead.
INT_PTR DGManager::DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                           LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            // Asks the next Update to fit the curves once the controls hold the block's values.
            flags_ |= kFitPending;
            controls_.clear();
            // The enumeration reaches nested children as well. The callback cannot capture, so the
            // manager travels through the LPARAM.
            EnumChildWindows(
                hWnd,
                [](HWND child, LPARAM self) {
                    // Children that are not windows of this library have no object and are left
                    // out.
                    if (CIWnd* object = CIWnd::FindObject(child))
                        reinterpret_cast<DGManager*>(self)->controls_.push_back(
                            {object, GetDlgCtrlID(child), child});
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
            // Must follow the enumeration, since SetBinding looks its ids up in the list just
            // filled.
            Bind(map);
            break;
        }
        case WM_PAINT:
            // A wParam of 1 asks for the whole frame to be redrawn, not just a region of it.
            for (const Entry& e : controls_)
                if (e.tableId != -1)
                    SendMessageA(e.window, WM_NCPAINT, 1, 0);
            break;
        case WM_NOTIFY:
            handleNotify(t, map, wParam, lParam);
            break;
        case WM_DESTROY:
            // The entries hold plain pointers and handles, which must not outlive the dialog.
            controls_.clear();
            break;
        default:
            break;
    }
    return FALSE;
}

// Checks that the sender is a live, bound control before it reads the value, because only this
// library's notifications carry one after the header.
void DGManager::handleNotify(TimeValue t, IParamMap2* map, WPARAM id, LPARAM lParam) {
    auto* note = reinterpret_cast<CIWndNotify*>(lParam);
    IParamBlock2* block = map ? map->GetParamBlock() : nullptr;
    if (!note || !block)
        return;
    Bind(map);
    Entry* e = find(static_cast<int>(id));
    // Only the windows found when the rollout opened, and only while they live.
    if (!e || e->tableId == -1 || CIWnd::FindObject(e->window) != e->control)
        return;
    const int code = static_cast<int>(note->hdr.code);
    // Update returns at once while this is set, so writing to the block cannot reload the control
    // in the middle of its own edit.
    busy_ = true;
    if (dynamic_cast<MultiPoint*>(e->control))
        pointEditorNotify(*e, block, code, note->value);
    // An object of both types goes through both handlers, which act on different codes. This one
    // takes the value by reference, so that a pick's result reaches the control.
    if (auto* g = dynamic_cast<GradientControl*>(e->control))
        gradientNotify(*e, *g, block, t, code, note->value);
    busy_ = false;
}

void DGManager::pointEditorNotify(Entry& e, IParamBlock2* block, int code, std::int64_t value) {
    switch (code) {
        // Opens the undo record that kNotifyEditEnds closes; the table writes of a drag or
        // deletion fall between the two.
        case kNotifyEditBegins:
            undoLabel().clear();
            theHold.Begin();
            break;
        case kNotifyEditEnds:
            theHold.Accept(undoLabel().c_str());
            redrawViews();
            break;
        case kNotifyRange: {
            auto* source = dynamic_cast<MultiPoint*>(e.control);
            float lo = 0, hi = 0;
            source->GetRange(0, lo, hi);
            // The list of linked ids ends at the first zero or after ten. Linked controls need no
            // table here, since only their visible range changes.
            for (int k = 0; k < 10 && e.linkedIds[k]; ++k)
                if (Entry* linked = find(e.linkedIds[k]))
                    if (auto* mp = dynamic_cast<MultiPoint*>(linked->control)) {
                        mp->SetRange(0, lo, hi, FALSE, (value & 4) != 0);
                        mp->Invalidate(TRUE);
                    }
            break;
        }
        case kNotifyReplaced:
            // The knot count may have changed, so the tables are resized as well, for example from
            // 5 entries to 2. A value of 0 selects the label for clearing.
            theHold.Begin();
            writeKnots(e, block, true);
            theHold.Accept(value == 0 ? "Clear points" : "Load points");
            if (e.secondId != -1) {
                block->SetValue(e.secondId, 0, 0);
                block->SetValue(e.secondId + 1, 0, 0);
            }
            redrawViews();
            break;
        case kNotifyTransformEnds:
            // The control and its bound linked controls are written under one record, so a single
            // undo takes back the whole transform. The tables keep their sizes.
            theHold.Begin();
            writeKnots(e, block, false);
            for (int k = 0; k < 10 && e.linkedIds[k]; ++k)
                if (Entry* linked = find(e.linkedIds[k]); linked && linked->tableId != -1)
                    writeKnots(*linked, block, false);
            theHold.Accept("Transform points");
            redrawViews();
            break;
        default:
            break;
    }
}

void DGManager::gradientNotify(Entry& e, GradientControl& g, IParamBlock2* block, TimeValue t,
                               int code, std::int64_t& value) {
    const int P = e.tableId, C = e.tableId + 1;
    // For kNotifyPickColor the value is a pointer, not an index, and that case does not use i.
    const int i = static_cast<int>(value);
    switch (code) {
        case kNotifyMoved:
            // Opens no record of its own: the write belongs to the one begun by kNotifyEditBegins,
            // and this label names it.
            undoLabel() = "Gradient: drag";
            if (i >= 0 && i < g.KnotCount())
                setKnot(block, P, t, i, knotOf(g, i));
            break;
        case kNotifyAdded: {
            if (i < 0 || i >= g.KnotCount())
                break;
            // The control already has the new knot and the tables do not. Both grow at i, then the
            // new values replace what the shift left there: adding at 1 to two entries moves entry
            // 1 to 2 and writes 1.
            theHold.Begin();
            const Knot k = knotOf(g, i);
            insertEntry(
                block, P, i, [&](int j) { return block->GetFloat(P, t, j); },
                [&](int j, float v) { block->SetValue(P, t, v, j); });
            insertEntry(
                block, C, i, [&](int j) { return block->GetPoint3(C, t, j); },
                [&](int j, const Point3& v) { block->SetValue(C, t, v, j); });
            setKnot(block, P, t, i, k);
            theHold.Accept("Gradient: add point");
            break;
        }
        case kNotifyDeleted:
            // The same index leaves both tables, so later positions stay paired with their
            // colours.
            block->Delete(P, i, 1);
            block->Delete(C, i, 1);
            undoLabel() = "Gradient: Delete";
            break;
        case kNotifyEdited:
            theHold.Begin();
            if (i >= 0 && i < g.KnotCount())
                setKnot(block, P, t, i, knotOf(g, i));
            theHold.Accept("Gradient: color changed");
            redrawViews();
            break;
        case kNotifyPickColor: {
            // The value arrives as the address of the colour to edit and goes back as the picker's
            // result, or 0 when there was no address.
            auto* colour = reinterpret_cast<DWORD*>(value);
            CLB callback;
            // Only a confirmed pick counts: a cancelled one leaves the knots as they were.
            value = colour ? HSVDlg_Do(e.window, colour, nullptr, &callback, "") : 0;
            break;
        }
        default:
            break;
    }
}

// Does nothing for a control that is not a gradient. Values are written at time 0.
void DGManager::writeKnots(Entry& e, IParamBlock2* block, bool resize) {
    auto* g = dynamic_cast<GradientControl*>(e.control);
    if (!g)
        return;
    const int P = e.tableId, C = e.tableId + 1, n = g->KnotCount();
    if (resize) {
        block->SetCount(P, n);
        block->SetCount(C, n);
    }
    // Without a resize the shortest of the three bounds the loop: 5 knots with tables of 4 and 3
    // entries write 3.
    const int writable = std::min({n, block->Count(P), block->Count(C)});
    for (int i = 0; i < writable; ++i)
        setKnot(block, P, 0, i, knotOf(*g, i));
}

void DGManager::redrawViews() {
    // No class of this library asks for viewport redraws (kRedrawViews stays clear).
}

// Loads the block into the controls.
void DGManager::Update(TimeValue t, Interval&, IParamMap2* map) {
    if (busy_ || !map)
        return;
    Bind(map);
    IParamBlock2* block = map->GetParamBlock();
    for (Entry& e : controls_) {
        // Comparing the object also rejects a handle that now belongs to a different one.
        if (CIWnd::FindObject(e.window) != e.control)
            continue;  // the window is gone
        // A control without a table is greyed out, and below it is only repainted.
        EnableWindow(e.window, e.tableId != -1);
        auto* g = dynamic_cast<GradientControl*>(e.control);
        if (e.tableId == -1 || !block || !g) {
            e.control->Invalidate(TRUE);
            continue;
        }
        const int P = e.tableId, C = e.tableId + 1;
        // Tables a script left uneven: the knots both of them hold.
        const int n = std::min(block->Count(P), block->Count(C));
        if (n != g->KnotCount())
            g->ResizeKnots(n);
        for (int i = 0; i < n; ++i) {
            const Point3 c = block->GetPoint3(C, t, i);
            g->SetPoint(i, block->GetFloat(P, t, i), Color(c.x, c.y, c.z));
        }
        // One rebuild after the loop covers all the points just set.
        g->Rebuild();
        if (flags_ & kFitPending)
            g->Fit();
    }
    // Cleared after the loop, so that every gradient loaded in this pass is fitted, not just the
    // first; later updates skip the fit.
    flags_ &= ~kFitPending;
}
