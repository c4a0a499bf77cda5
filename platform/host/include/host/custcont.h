// The host's custom controls: spinners linked to an edit box, and push, pick and map buttons.
// Without a screen a spinner keeps its value and limits in its window; its edit box shows the
// value as text.
#pragma once

#include <windows.h>

#include "host/iparamb2.h"
#include "win/gdi.h"

class DADMgr;

// Sent to a spinner's parent when its value changes: LOWORD(wParam) is the spinner's id,
// lParam its window.
#define CC_SPINNER_CHANGE (WM_USER + 600)
#define CC_SPINNER_BUTTONUP (WM_USER + 602)
// Sent to a colour swatch's parent when its colour changes: LOWORD(wParam) is the swatch's id,
// lParam its window.
#define CC_COLOR_CHANGE (WM_USER + 603)

// Counts the calls; the controls need no registration without a screen.
void InitCustomControls(HINSTANCE module);

class ISpinnerControl {
  public:
    explicit ISpinnerControl(HWND spinner) : hwnd_(spinner) {}
    float GetFVal() const;
    int GetIVal() const;
    // Clamps to the limits; with `notify` the parent gets CC_SPINNER_CHANGE as from a drag.
    void SetValue(float v, BOOL notify);
    void SetValue(int v, BOOL notify);
    void SetLimits(float lo, float hi, BOOL limitCurValue = TRUE);
    void SetLimits(int lo, int hi, BOOL limitCurValue = TRUE);
    void SetScale(float) {}
    // The edit box that shows the value, and how it shows it.
    void LinkToEdit(HWND edit, EditSpinnerType type);
    void Enable(BOOL onOff = TRUE) { EnableWindow(hwnd_, onOff); }
    void Disable() { EnableWindow(hwnd_, FALSE); }
    BOOL IsEnabled() const { return IsWindowEnabled(hwnd_); }
    HWND GetHwnd() const { return hwnd_; }

  private:
    void showInEdit() const;
    // Both SetValue forms: the value clamped to the limits, shown, and told to the parent.
    void setClamped(double value, BOOL notify);
    HWND hwnd_;
};

ISpinnerControl* GetISpinner(HWND spinner);
void ReleaseISpinner(ISpinnerControl* spinner);

// A spinner of the dialog linked to its edit box, with its limits and value: the dialog
// procedure's usual set-up. The caller releases it (ReleaseISpinner).
ISpinnerControl* SetupIntSpinner(HWND dialog, int spinId, int editId, int lo, int hi, int value);
ISpinnerControl* SetupFloatSpinner(HWND dialog, int spinId, int editId, float lo, float hi,
                                   float value, float scale = 0.1f);

// A check box of the dialog.
BOOL GetCheckBox(HWND dialog, int id);
void SetCheckBox(HWND dialog, int id, BOOL checked);

// A colour swatch keeps its colour (an RGB value, 0x00BBGGRR) in its window.
class IColorSwatch {
  public:
    explicit IColorSwatch(HWND swatch) : hwnd_(swatch) {}
    COLORREF GetColor() const;
    // With `notify` the parent gets CC_COLOR_CHANGE, as when a user picks a colour.
    void SetColor(COLORREF color, int notify = FALSE);
    HWND GetHwnd() const { return hwnd_; }

  private:
    HWND hwnd_;
};

// The swatch's interface; the two-argument forms set its colour first. Null for no window.
IColorSwatch* GetIColorSwatch(HWND swatch);
IColorSwatch* GetIColorSwatch(HWND swatch, COLORREF color, const char* name);
void ReleaseIColorSwatch(IColorSwatch* swatch);

class ICustButton {
  public:
    explicit ICustButton(HWND button) : hwnd_(button) {}
    void SetText(const char* text) { SetWindowTextA(hwnd_, text); }
    // The drag-and-drop manager that takes things from and drops things onto the button.
    void SetDADMgr(DADMgr* manager);
    void Enable(BOOL onOff = TRUE) { EnableWindow(hwnd_, onOff); }
    void Disable() { EnableWindow(hwnd_, FALSE); }
    BOOL IsEnabled() const { return IsWindowEnabled(hwnd_); }

  private:
    HWND hwnd_;
};

ICustButton* GetICustButton(HWND button);
void ReleaseICustButton(ICustButton* button);

namespace host {
int customControlsInitCount();
// The drag-and-drop manager of a button (null when it has none).
DADMgr* buttonDADMgr(HWND button);
}  // namespace host
