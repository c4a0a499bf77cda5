/*
 * Wraps dialog child windows as spinners, colour swatches and buttons, keeping values and ranges
 * in the window itself rather than in the wrapper. Spinner setters run through one path that
 * clamps, stores, refreshes the linked edit box and then, if asked, messages the parent. Swatches
 * store and notify in the same way without the clamp. The exception is the drag manager of a
 * button, which sits in a map shared by the whole process and keyed by window handle.
 */
#include "host/custcont.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace {

int customControlsCalls = 0;

// A spinner keeps the id of its edit box in its user data and the edit type (plus one, so
// that 0 means unlinked) in its dialog-user slot.
int linkedEditId(HWND spinner) {
    return static_cast<int>(GetWindowLongPtrA(spinner, GWLP_USERDATA));
}
LONG_PTR linkedType(HWND spinner) {
    return GetWindowLongPtrA(spinner, DWLP_USER);
}

// A range of 0 to 0 counts as no range, so setting both limits to zero lifts the clamp instead of
// pinning the value at 0.
bool hasLimits(HWND spinner, double& lo, double& hi) {
    win::controlRange(spinner, lo, hi);
    return !(lo == 0 && hi == 0);
}

}  // namespace

void InitCustomControls(HINSTANCE) {
    ++customControlsCalls;
}

namespace host {
int customControlsInitCount() {
    return customControlsCalls;
}
}  // namespace host

float ISpinnerControl::GetFVal() const {
    return static_cast<float>(win::controlValue(hwnd_));
}
int ISpinnerControl::GetIVal() const {
    return static_cast<int>(std::lround(win::controlValue(hwnd_)));
}

// NaN and infinities are dropped whole: the old value and edit text stay and no message goes out.
// NaN would otherwise pass the clamp, since both of its comparisons are false.
void ISpinnerControl::SetValue(float v, BOOL notify) {
    if (std::isfinite(v))
        setClamped(v, notify);
}

void ISpinnerControl::SetValue(int v, BOOL notify) {
    setClamped(v, notify);
}

// With limits 0 to 10, a value of 12 is stored as 10. The store and the edit text come before the
// message, so a parent that reads the spinner in its handler gets the new value. The message goes
// out even when the value has not changed.
void ISpinnerControl::setClamped(double value, BOOL notify) {
    double lo, hi;
    if (hasLimits(hwnd_, lo, hi))
        value = value < lo ? lo : (value > hi ? hi : value);
    win::setControlValue(hwnd_, value);
    showInEdit();
    if (notify)
        SendMessageA(GetParent(hwnd_), CC_SPINNER_CHANGE,
                     MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd_)), 0),
                     reinterpret_cast<LPARAM>(hwnd_));
}

// Without limitCurValue a value outside the new range stays as it is until the next set.
void ISpinnerControl::SetLimits(float lo, float hi, BOOL limitCurValue) {
    win::setControlRange(hwnd_, lo, hi);
    if (limitCurValue)
        SetValue(GetFVal(), FALSE);
}

void ISpinnerControl::SetLimits(int lo, int hi, BOOL limitCurValue) {
    win::setControlRange(hwnd_, lo, hi);
    // Reads the raw value rather than GetIVal, so a fraction such as 2.5 is not rounded just
    // because the limits changed.
    if (limitCurValue)
        SetValue(static_cast<float>(win::controlValue(hwnd_)), FALSE);
}

// Only the id of the edit box is kept, and it is looked up later under the spinner's parent, so
// both must be children of the same dialog.
void ISpinnerControl::LinkToEdit(HWND edit, EditSpinnerType type) {
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, GetDlgCtrlID(edit));
    SetWindowLongPtrA(hwnd_, DWLP_USER, static_cast<LONG_PTR>(type) + 1);
    showInEdit();
}

void ISpinnerControl::showInEdit() const {
    LONG_PTR type = linkedType(hwnd_) - 1;
    if (type < 0)
        return;
    HWND edit = GetDlgItem(GetParent(hwnd_), linkedEditId(hwnd_));
    char text[64];
    double v = win::controlValue(hwnd_);
    switch (static_cast<EditSpinnerType>(type)) {
        case EDITTYPE_INT:
        case EDITTYPE_POS_INT:
            std::snprintf(text, sizeof text, "%ld", std::lround(v));
            break;
        case EDITTYPE_TIME:
            // The value is in ticks and the text in whole frames: at 160 ticks a frame, 400 ticks
            // is 2.5 and shows as 3.
            std::snprintf(text, sizeof text, "%ld", std::lround(v / GetTicksPerFrame()));
            break;
        default:
            std::snprintf(text, sizeof text, "%.3f", v);
            break;
    }
    SetWindowTextA(edit, text);
}

// The caller owns the wrapper and hands it back to ReleaseISpinner, which leaves the window and
// its value alone.
ISpinnerControl* GetISpinner(HWND spinner) {
    return IsWindow(spinner) ? new ISpinnerControl(spinner) : nullptr;
}
void ReleaseISpinner(ISpinnerControl* spinner) {
    delete spinner;
}
ICustButton* GetICustButton(HWND button) {
    return IsWindow(button) ? new ICustButton(button) : nullptr;
}
void ReleaseICustButton(ICustButton* button) {
    delete button;
}

ISpinnerControl* SetupIntSpinner(HWND dialog, int spinId, int editId, int lo, int hi, int value) {
    ISpinnerControl* spin = GetISpinner(GetDlgItem(dialog, spinId));
    if (!spin)
        return nullptr;
    // Limits go first so that the starting value is clamped by them; the value the window held
    // before is about to be replaced, so it needs no clamp.
    spin->SetLimits(lo, hi, FALSE);
    spin->LinkToEdit(GetDlgItem(dialog, editId), EDITTYPE_INT);
    spin->SetValue(value, FALSE);
    return spin;
}

ISpinnerControl* SetupFloatSpinner(HWND dialog, int spinId, int editId, float lo, float hi,
                                   float value, float scale) {
    ISpinnerControl* spin = GetISpinner(GetDlgItem(dialog, spinId));
    if (!spin)
        return nullptr;
    spin->SetLimits(lo, hi, FALSE);
    spin->SetScale(scale);
    spin->LinkToEdit(GetDlgItem(dialog, editId), EDITTYPE_FLOAT);
    spin->SetValue(value, FALSE);
    return spin;
}

BOOL GetCheckBox(HWND dialog, int id) {
    // A three-state box in its indeterminate state reads as FALSE.
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? TRUE : FALSE;
}

void SetCheckBox(HWND dialog, int id, BOOL checked) {
    CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

COLORREF IColorSwatch::GetColor() const {
    return static_cast<COLORREF>(win::controlValue(hwnd_));
}

void IColorSwatch::SetColor(COLORREF color, int notify) {
    // Keeps the low 24 bits, which a double holds exactly: 0xFF102030 is stored as 0x102030.
    win::setControlValue(hwnd_, double(color & 0xffffffu));
    if (notify)
        SendMessageA(GetParent(hwnd_), CC_COLOR_CHANGE,
                     MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd_)), 0),
                     reinterpret_cast<LPARAM>(hwnd_));
}

IColorSwatch* GetIColorSwatch(HWND swatch) {
    return IsWindow(swatch) ? new IColorSwatch(swatch) : nullptr;
}

IColorSwatch* GetIColorSwatch(HWND swatch, COLORREF color, const char*) {
    IColorSwatch* s = GetIColorSwatch(swatch);
    if (s)
        s->SetColor(color, FALSE);
    return s;
}

void ReleaseIColorSwatch(IColorSwatch* swatch) {
    delete swatch;
}

namespace {
// Buttons live on the main thread only, as their dialogs do.
std::map<HWND, DADMgr*>& buttonManagers() {
    static std::map<HWND, DADMgr*> managers;
    return managers;
}
}  // namespace

// The map does not own the manager, so a manager must outlive its entry; passing null removes the
// entry.
void ICustButton::SetDADMgr(DADMgr* manager) {
    if (manager)
        buttonManagers()[hwnd_] = manager;
    else
        buttonManagers().erase(hwnd_);
}

namespace host {
DADMgr* buttonDADMgr(HWND button) {
    auto it = buttonManagers().find(button);
    // An entry can outlast its button, so a destroyed window is reported as having no manager.
    return it != buttonManagers().end() && IsWindow(button) ? it->second : nullptr;
}
}  // namespace host
