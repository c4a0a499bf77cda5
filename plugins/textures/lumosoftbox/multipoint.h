// The base of the control library's point editors: a current point, per-point selection
// states, rubber-band selection, point grabbing, a context menu, Ctrl+button auto-repeat
// (wheel steps every 20 ms) and the "Mark size" kept in the registry per window class.
#pragma once

#include "ciwnd.h"
#include "iarray.h"

// Context-menu commands of point editors.
enum : int {
    kCmdDelete = 0xF000,
    kCmdFit = 0xF001,
    kCmdClear = 0xF002,
    kCmdEdit = 0xF003,
    kCmdRefine = 0xF004,
    kCmdSave = 0xF005,
    kCmdLoad = 0xF006,
    kCmdMarkSize = 0xF007,
};

// Selection states.
enum : int { kNotSelected = 0, kSelected = 1, kInBand = 2 };

class MultiPoint : public CIWnd {
  public:
    static constexpr UINT_PTR kRepeatTimer = 0xFA34;
    static constexpr UINT kRepeatMs = 20;
    static constexpr int kDefaultMarkSize = 6;
    static constexpr int kMaxMarkSize = 100;

    virtual int HitTest(POINT pt) = 0;
    virtual int NumPoints() = 0;
    virtual POINT GetPointPos(int index) = 0;
    virtual void AddMenuItems(HMENU) {}
    virtual void GetRange(int /*axis*/, float& /*low*/, float& /*high*/) {}
    virtual void SetRange(int /*axis*/, float /*low*/, float /*high*/, BOOL /*notify*/,
                          BOOL /*rescale*/) {}
    virtual void Fit() {}

    void OnCreate(CREATESTRUCTA* cs) override;
    void OnMouseMove(POINT pt, WPARAM keys) override;
    void OnLButtonDown(POINT pt, WPARAM keys) override;
    void OnRButtonDown(POINT pt, WPARAM keys) override;
    void OnLButtonUp(POINT pt, WPARAM keys) override;
    void OnCommand(int id) override;
    int PreTranslate(UINT* message, WPARAM* wParam, LPARAM* lParam) override;

    int Current() const { return current_; }
    int MarkSize() const { return markSize_; }
    int SelectionState(int i) const {
        return i >= 0 && i < selection_.Count() ? selection_[i] : kNotSelected;
    }
    bool Selected(int i) const { return SelectionState(i) == kSelected; }
    void SetValueDisplayIds(int xLow, int xHigh, int yLow, int yHigh);
    // The registry key of a window class's settings.
    static void MarkSizeKey(const char* className, char* key, int size);

  protected:
    static constexpr int kRepeating = 1, kBanding = 2, kGrabbed = 4;

    // Makes i current, telling the parent when it changes.
    void setCurrent(int i);
    void resetSelection();
    void refreshValueDisplay();
    bool grabbed() const { return state_ & kGrabbed; }
    bool banding() const { return state_ & kBanding; }

    int state_ = 0;
    int current_ = -1;
    int markSize_ = kDefaultMarkSize;
    POINT anchor_{};
    POINT clickPoint_{};
    iArray<int> selection_{4};
    int valueDisplayIds_[4] = {};

  private:
    void stopRepeat();
    void writeMarkSize();
};
