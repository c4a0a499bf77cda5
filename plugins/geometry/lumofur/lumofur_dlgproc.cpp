/*
 * Connects the two rollouts to the fur being edited. SetThing stores the fur, opening a dialog
 * sets which controls are enabled, and the manual update button regrows the preview.
 */
#include "lumofur_dlgproc.h"

#include "lumofur.h"
#include "lumofur_params.h"
#include "resource.h"

LumoFurDlgProc& LumoFurDlgProc::instance() {
    static LumoFurDlgProc proc;
    return proc;
}

void LumoFurDlgProc::SetThing(ReferenceTarget* m) {
    // Any other kind of target, or null, clears the pointer, and DlgProc then does nothing.
    fur = dynamic_cast<LumoFur*>(m);
}

INT_PTR LumoFurDlgProc::DlgProc(TimeValue t, IParamMap2* map, HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG && fur)
        LumoFurEnableControls(fur->GetParamBlock(lumofur_params), map, t);
    return 0;
}

LumoFurDlgProc_Viewport& LumoFurDlgProc_Viewport::instance() {
    static LumoFurDlgProc_Viewport proc;
    return proc;
}

void LumoFurDlgProc_Viewport::SetThing(ReferenceTarget* m) {
    fur = dynamic_cast<LumoFur*>(m);
}

INT_PTR LumoFurDlgProc_Viewport::DlgProc(TimeValue t, IParamMap2* map, HWND, UINT msg,
                                         WPARAM wParam, LPARAM) {
    if (!fur)
        return 0;
    if (msg == WM_INITDIALOG)
        LumoFurEnableControls(fur->GetParamBlock(lumofur_params), map, t);
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_MANUAL_UPDATE) {
        // Forced, so it works with automatic update off. It must precede the notification, so that
        // the redraw finds the new hairs.
        fur->buildPreview(t, true);
        // Redraws the viewports: everything that shows the fur hears of a change over all time.
        fur->NotifyDependents(Interval(TIME_NegInfinity, TIME_PosInfinity), PART_ALL, REFMSG_CHANGE,
                              NOTIFY_ALL);
    }
    return 0;
}
