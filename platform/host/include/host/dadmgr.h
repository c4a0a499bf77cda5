// Drag and drop between the material editor's buttons: a button's manager says what a drag
// from it picks up and takes what is dropped onto it. The texture manager does it for the
// sub-texture buttons of a map's dialog, which tells it the sub-texture a button stands for.
#pragma once

#include <windows.h>

#include "host/ref.h"

class ParamDlg;

class DADMgr {
  public:
    virtual ~DADMgr() = default;
    // The super class of what a drag from the window would pick up; 0 for nothing.
    virtual SClass_ID GetDragType(HWND window, POINT p) = 0;
    virtual ReferenceTarget* GetInstance(HWND window, POINT p, SClass_ID type) = 0;
    virtual BOOL OkToDrop(ReferenceTarget* dropThis, HWND from, HWND to, POINT p,
                          SClass_ID type) = 0;
    virtual void Drop(ReferenceTarget* dropThis, HWND window, POINT p, SClass_ID type) = 0;
};

// The sub-textures of the dialog's object, found by button (ParamDlg::FindSubTexFromHWND).
class TexDADMgr : public DADMgr {
  public:
    explicit TexDADMgr(ParamDlg* dlg = nullptr) : dlg_(dlg) {}
    void Init(ParamDlg* dlg) { dlg_ = dlg; }
    SClass_ID GetDragType(HWND window, POINT p) override;
    ReferenceTarget* GetInstance(HWND window, POINT p, SClass_ID type) override;
    BOOL OkToDrop(ReferenceTarget* dropThis, HWND from, HWND to, POINT p, SClass_ID type) override;
    void Drop(ReferenceTarget* dropThis, HWND window, POINT p, SClass_ID type) override;

  private:
    ParamDlg* dlg_;
};

namespace host {
// A user dragging from one button onto another (each with its manager, ICustButton::SetDADMgr):
// false when there is nothing to pick up or the target refuses it.
bool DragAndDrop(HWND from, HWND to);
}  // namespace host
