// The colour-gradient editor of the control library. Its knots live in four curves over the
// knot index: three colour channels and the knot positions, so the colour at a position x is
// the channels evaluated where the position curve reaches x. Without a window it is the
// softbox texture's gradient evaluator: the texture sets its knots and asks for colours. In a
// window it shows the ramp over the shown range with a triangular mark per knot along the
// bottom edge, and tells its parent about every edit (codes below) so that the parent can
// keep its own copy of the knots.
#pragma once

#include <host/point3.h>

#include "cspline.h"
#include "multipoint.h"

// Notification codes of point editors to their parent (CIWnd::Notify).
enum : int {
    kNotifyEditBegins = 1,
    kNotifyEditEnds = 2,
    kNotifyMoved = 3,
    kNotifyAdded = 4,
    kNotifyDeleted = 5,
    kNotifyRange = 6,
    kNotifyReplaced = 7,
    kNotifyEdited = 8,
    kNotifyTransformBegins = 9,
    kNotifyTransformEnds = 10,
    kNotifyCurrent = 11,
    kNotifyPickColor = 101,
};

class GradientControl : public MultiPoint {
  public:
    static constexpr const char* kClassName = "GradientControl";
    static CIWnd* create() { return new GradientControl; }

    GradientControl();
    ~GradientControl() override = default;

    // Two knots, black at 0 and white at 1, shown over [0, 1].
    void Clear();
    // Every curve gets n knots, undefined until set.
    void ResizeKnots(int n);
    // Knot i's position and colour, for 0 <= i < NumPoints() only; no rebuild.
    void SetPoint(int i, float position, const Color& colour);
    void GetPoint(int i, float& position, Color* colour) const;
    // After knots were set: new tangents for every curve.
    void Rebuild();
    // The colour at position x, each channel in [0, 1]; white without knots, so a gradient
    // that a script emptied leaves what it multiplies unchanged.
    Color Evaluate(float x) const;
    int KnotCount() const { return positions_.Count(); }
    int NumPoints() override { return KnotCount(); }

    // The shown range: start at the left edge and width.
    float RangeStart() const { return rangeStart_; }
    float RangeWidth() const { return rangeWidth_; }
    void SetRangeData(float start, float width) {
        rangeStart_ = start;
        rangeWidth_ = width;
    }
    // The range becomes [lowest, highest position]; all positions at p give [p, p/1000 + p + 1].
    void Fit() override;

    // The window side.
    void OnAttach(CREATESTRUCTA* cs) override;
    void OnPaint(PAINTSTRUCT* ps) override;
    void OnMouseMove(POINT pt, WPARAM keys) override;
    void OnMButtonDown(POINT pt, WPARAM keys) override;
    void OnMButtonUp(POINT pt, WPARAM keys) override;
    void OnLButtonDblClk(POINT pt, WPARAM keys) override;
    void OnMouseWheel(POINT pt, int keys, int delta) override;
    void OnCommand(int id) override;
    int OnSetCursor(HWND window, int hitTest, int mouseMessage) override;
    void OnKeyDown(WPARAM key, LPARAM flags) override;
    int HitTest(POINT pt) override;
    POINT GetPointPos(int index) override;
    void GetRange(int axis, float& low, float& high) override;
    void SetRange(int axis, float start, float end, BOOL notify, BOOL rescale) override;
    // Asks for a colour (0x00BBGGRR, in and out); FALSE when the user declined.
    virtual BOOL PickColor(COLORREF& colour);

    // The column of a position and the position of a column in the window.
    int ColumnOf(float position) const;
    float PositionOf(int column) const;

  protected:
    void deleteKnots();
    void insertKnot(float position, const Color& colour);
    void numericEdit();
    void saveFile();
    void loadFile();

    bool panRescales_ = false;
    CSpline channels_[3];  // red, green, blue
    CSpline positions_;
    float rangeStart_ = 0;
    float rangeWidth_ = 1;
};
