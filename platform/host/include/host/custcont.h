// The host's custom controls: spinners linked to an edit box, and push, pick and map buttons.
// Without a screen a spinner keeps its value and limits in its window; its edit box shows the
// value as text.
#pragma once

#include <windows.h>

#include "host/iparamb2.h"

// Sent to a spinner's parent when its value changes: LOWORD(wParam) is the spinner's id,
// lParam its window.
#define CC_SPINNER_CHANGE (WM_USER + 0x600)
#define CC_SPINNER_BUTTONUP (WM_USER + 0x602)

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

class ICustButton {
  public:
    explicit ICustButton(HWND button) : hwnd_(button) {}
    void SetText(const char* text) { SetWindowTextA(hwnd_, text); }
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
}
