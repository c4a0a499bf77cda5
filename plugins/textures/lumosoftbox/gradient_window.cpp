// The gradient control as a window: painting, knot marks, adding, dragging, panning,
// zooming, deleting, the context menu's commands and the .grd file dialogs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gradient_control.h"
#include "gradient_file.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0, kMagenta = 0xFF00FF;
// A drag that hits a neighbour covers this share of the gap, so the knot ends just before the
// neighbour instead of on it.
constexpr float kStayInGap = 0.99999f;

// The top bit tells whether the key is down at the moment of the call; the other bits are masked
// off.
bool keyDown(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// The upper limit is applied before the cast, because converting a float that does not fit an int
// is undefined. NaN fails the comparison and becomes 0; 0.5 scales to 127.5 and gives 128.
int channelByte(float v) {
    const float scaled = std::round(v * 255.0f);  // half away from zero
    return scaled > 0 ? static_cast<int>(std::min(scaled, 255.0f)) : 0;
}

COLORREF toColorRef(const Color& c) {
    return RGB(channelByte(c.r), channelByte(c.g), channelByte(c.b));
}

// COLORREF keeps red in the low byte, then green, then blue. A float colour that has been through
// toColorRef comes back rounded to a multiple of 1/255.
Color fromColorRef(COLORREF c) {
    return Color((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f);
}

}  // namespace

// With 200 columns and a range of 0 to 1, position 0.5 lands on column 100. Positions outside the
// range give columns outside the buffer, so the painter has to clip.
int GradientControl::ColumnOf(float position) const {
    // A zero range width makes this infinite, or NaN when the position equals the start. NaN is
    // not above 0, so it ends up at the far left.
    const double column =
        static_cast<double>(buffer_.width) * (position - rangeStart_) / rangeWidth_;
    // A degenerate range or a far-away knot: keep the column well inside int.
    if (!std::isfinite(column))
        return column > 0 ? 1 << 24 : -(1 << 24);
    // The bound of 1 << 24 keeps the cast defined and leaves room to add or subtract a mark's half
    // width without overflow.
    return static_cast<int>(std::round(std::clamp(column, -16777216.0, 16777216.0)));
}

// Undoes ColumnOf up to rounding: column 50 of 200 in a range of 0 to 1 is 0.25. An empty buffer
// yields the start, which avoids dividing by zero.
static float PositionOfColumn(int column, int width, float start, float range) {
    return width > 0 ? column * range / width + start : start;
}

float GradientControl::PositionOf(int column) const {
    return PositionOfColumn(column, buffer_.width, rangeStart_, rangeWidth_);
}

void GradientControl::OnAttach(CREATESTRUCTA*) {
    AddStyle(false, WS_BORDER);
    AddStyle(true, WS_EX_CLIENTEDGE);
}

// The order of drawing is the stacking order: ramp first, then the rubber band, then the knot
// marks on top.
void GradientControl::OnPaint(PAINTSTRUCT*) {
    const int width = buffer_.width, height = buffer_.height;
    const bool enabled = IsWindowEnabled(hwnd_);
    for (int x = 0; x < width; ++x) {
        // One lookup turns the position into the spline parameter that the three channels share,
        // so the colour is worked out once per column and copied down the rows.
        const float t = positions_.FindParam(PositionOf(x));
        Color c(channels_[0].Eval(t), channels_[1].Eval(t), channels_[2].Eval(t));
        // A disabled control shows every other column black.
        const std::uint32_t colour = enabled || (x & 1) ? toColorRef(c) : kBlack;
        for (int y = 0; y < height; ++y)
            *Pixel(x, y) = colour;
    }
    if (banding()) {
        const POINT cursor = GetCursorClient();
        DrawBand(anchor_.x, anchor_.y, cursor.x, cursor.y);
    }
    const std::uint32_t shadow = GetSysColor(COLOR_BTNSHADOW);
    for (int i = 0; i < KnotCount(); ++i) {
        const int px = ColumnOf(positions_.Value(i));
        const std::uint32_t inside = Selected(i) ? kMagenta : shadow;
        // Row 0 is the bottom line and the widest. With a mark size of 6 it spans px - 6 to px +
        // 6, and the top row, r = 5, spans px - 1 to px + 1. The loop bounds clip columns, while y
        // drops below 0 when the mark is taller than the buffer.
        for (int r = 0; r < markSize_; ++r) {
            const int y = height - 1 - r, half = markSize_ - r;
            for (int x = std::max(px - half, 0); x <= std::min(px + half, width - 1); ++x) {
                std::uint32_t* p = Pixel(x, y);
                if (p)
                    *p = x == px - half ? kWhite : x == px + half ? kBlack : inside;
            }
        }
    }
}

// Adds the horizontal and vertical distances from the point just under the bottom row. With a mark
// size of 6, a click on the bottom row may be up to 5 columns off. Where marks overlap, the lowest
// index wins; -1 means no knot.
int GradientControl::HitTest(POINT pt) {
    for (int i = 0; i < KnotCount(); ++i) {
        const long dx = std::labs(pt.x - ColumnOf(positions_.Value(i)));
        if (std::labs(pt.y - buffer_.height) + dx <= markSize_)
            return i;
    }
    return -1;
}

// The rubber band tests this point, so a band has to extend below the second row from the bottom
// to catch a knot. An index out of range counts as position 0.
POINT GradientControl::GetPointPos(int index) {
    const float p = index >= 0 && index < KnotCount() ? positions_.Value(index) : 0.0f;
    return POINT{ColumnOf(p), buffer_.height - 2};
}

// The axis is ignored, so a query for either axis gets the same range.
void GradientControl::GetRange(int, float& low, float& high) {
    low = rangeStart_;
    high = rangeStart_ + rangeWidth_;
}

// Moves the visible range and, with rescale, carries the knots along. It does not rebuild the ramp
// itself; the pan and wheel handlers call Rebuild() afterwards.
void GradientControl::SetRange(int, float start, float end, BOOL notify, BOOL rescale) {
    const float width = end - start;
    // Needs the old range, so it runs before the members are overwritten. A knot keeps its
    // relative place: 0.5 in 0 to 1 becomes 2 when the range turns into 1 to 3. An old width of 0
    // has no relative places, so the knots stay.
    if (rescale && rangeWidth_ != 0) {
        for (int i = 0; i < KnotCount(); ++i) {
            const float normalised = (positions_.Value(i) - rangeStart_) / rangeWidth_;
            positions_.SetValue(i, width * normalised + start);
        }
        positions_.RebuildTangents();
    }
    rangeStart_ = start;
    rangeWidth_ = width;
    if (notify)
        Notify(kNotifyRange, rescale ? 4 : 0);
    refreshValueDisplay();
}

// Adds the knot to the three channels, the positions and the selection states at the same index,
// since these run in parallel. The caller repaints.
void GradientControl::insertKnot(float position, const Color& colour) {
    // The whole part of the parameter is the knot to the left, so the new one goes one further:
    // between knots 1 and 2 it gets index 2. The clamp covers positions before the first knot or
    // after the last.
    const int k = static_cast<int>(std::round(std::floor(positions_.FindParam(position)))) + 1;
    const int at = std::clamp(k, 0, KnotCount());
    setCurrent(at);
    for (int c = 0; c < 3; ++c)
        channels_[c].Insert(at, colour[c], true);
    positions_.Insert(at, position, true);
    // The states follow their knots; the new one starts unselected.
    const int zero = kNotSelected;
    const int old = selection_.Count();
    selection_.Resize(std::max(old + 1, KnotCount()), &zero);
    // Runs from the end downwards so that a state is copied before its slot is overwritten. Three
    // selected knots with an insertion at 2 end as selected, selected, unselected, selected.
    for (int k = selection_.Count() - 1; k > at && k <= old; --k)
        selection_[k] = selection_[k - 1];
    if (at < selection_.Count())
        selection_[at] = kNotSelected;
    Notify(kNotifyAdded, at);
}

// On a knot this recolours it; elsewhere it inserts one. The picker starts from the ramp's present
// colour, and a declined pick returns before anything has changed.
void GradientControl::OnLButtonDblClk(POINT pt, WPARAM) {
    const int i = HitTest(pt);
    const float position = i >= 0 ? positions_.Value(i) : PositionOf(pt.x);
    COLORREF colour = toColorRef(Evaluate(position));
    if (!PickColor(colour))
        return;
    const Color chosen = fromColorRef(colour);
    if (i < 0) {
        insertKnot(position, chosen);
    } else {
        for (int c = 0; c < 3; ++c) {
            channels_[c].SetValue(i, chosen[c]);
            channels_[c].RebuildTangents();
        }
        Notify(kNotifyEdited, current_);
    }
    Invalidate(TRUE);
}

// With the lowest style bit set, the parent chooses: it gets the address of colour, writes through
// it and accepts with a non-zero result. Otherwise the system dialog runs, and a cancel leaves
// colour as it was.
BOOL GradientControl::PickColor(COLORREF& colour) {
    if (GetWindowLongPtrA(hwnd_, GWL_STYLE) & 1)
        return Notify(kNotifyPickColor, reinterpret_cast<std::int64_t>(&colour)) != 0;
    // The dialog requires an array of 16 custom colours. The first shows the current colour and
    // the rest are black; being local, they are forgotten after the call.
    COLORREF custom[16] = {colour};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = hwnd_;
    cc.rgbResult = colour;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    const BOOL ok = ChooseColorA(&cc);
    if (ok)
        colour = cc.rgbResult;
    return ok;
}

// Band, pan and knot drag are tried in that order, and anchor_ means something else in each: the
// band's fixed corner, the last pan position, or the offset from cursor to mark.
void GradientControl::OnMouseMove(POINT pt, WPARAM keys) {
    if (banding()) {
        MultiPoint::OnMouseMove(pt, keys);
        return;
    }
    if ((keys & MK_MBUTTON) && GetCapture() == hwnd_ && buffer_.width > 0) {
        const float w = static_cast<float>(buffer_.width);
        // Shifts the range against the mouse so that the ramp follows it: dragging from column 100
        // to 50 of 200 adds a quarter of the range width. The step is relative to the previous
        // move, hence the new anchor_ below.
        const float start = (anchor_.x / w - pt.x / w) * rangeWidth_ + rangeStart_;
        SetRange(0, start, start + rangeWidth_, TRUE, panRescales_);
        anchor_ = pt;
        Rebuild();
        return;
    }
    if (!grabbed() || current_ < 0 || current_ >= KnotCount())
        return;
    const int n = KnotCount();
    // The selected knots share this one delta, which keeps their spacing. The loop below shortens
    // it to the tightest limit before anything moves. A selected neighbour sets no limit because
    // it moves too.
    float delta = PositionOf(pt.x + anchor_.x) - positions_.Value(current_);
    // A selected knot stops just short of an unselected neighbour.
    for (int i = 0; i < n; ++i) {
        if (!Selected(i))
            continue;
        const float x = positions_.Value(i);
        if (delta > 0 && i <= n - 2 && !Selected(i + 1) && x + delta > positions_.Value(i + 1))
            delta = (positions_.Value(i + 1) - x) * kStayInGap;
        else if (delta <= 0 && i > 0 && !Selected(i - 1) && x + delta < positions_.Value(i - 1))
            delta = (positions_.Value(i - 1) - x) * kStayInGap;
    }
    // The knots are moved and the ramp rebuilt before the first notification, so the parent does
    // not see a half-moved group.
    for (int i = 0; i < n; ++i)
        if (Selected(i))
            positions_.SetValue(i, positions_.Value(i) + delta);
    Rebuild();
    for (int i = 0; i < n; ++i)
        if (Selected(i))
            Notify(kNotifyMoved, i);
    SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
}

void GradientControl::OnMButtonDown(POINT pt, WPARAM) {
    anchor_ = pt;
    // Ctrl is sampled at the press and holds for the whole pan, even if the key is released
    // midway.
    panRescales_ = keyDown(VK_CONTROL);
    Notify(kNotifyTransformBegins, 0);
    SetCapture(hwnd_);
}

void GradientControl::OnMButtonUp(POINT, WPARAM) {
    if (GetCapture() == hwnd_)
        ReleaseCapture();
    if (panRescales_)
        Notify(kNotifyTransformEnds, 0);
    panRescales_ = false;
}

// Zooms around the cursor. Steps from the Ctrl+button auto-repeat arrive here too, with a delta of
// +1 or -1; a delta of 0 counts as zooming in.
void GradientControl::OnMouseWheel(POINT pt, int, int delta) {
    if (buffer_.width <= 0 || buffer_.height <= 0)
        return;
    const float fx = static_cast<float>(pt.x) / buffer_.width;
    const float fy = static_cast<float>(pt.y) / buffer_.height;
    if (fx < 0 || fx > 1 || fy < 0 || fy > 1)
        return;
    // The factors are 9/8 and 8/9, so a step out undoes a step in.
    const float factor = delta < 0 ? 1.125f : 0.8888889f;
    // Keeps the position under the cursor fixed. At a quarter of a range 0 to 1, zooming in gives
    // a start of 0.0278 and a width of 0.8889, and 0.0278 + 0.25 * 0.8889 is again 0.25.
    const float start = fx * (1 - factor) * rangeWidth_ + rangeStart_;
    const bool ctrl = keyDown(VK_CONTROL);
    if (ctrl)
        Notify(kNotifyTransformBegins, 0);
    SetRange(0, start, start + factor * rangeWidth_, TRUE, ctrl);
    if (ctrl)
        Notify(kNotifyTransformEnds, 0);
    Rebuild();
}

// Removes the current knot alone if it is unselected, otherwise the selected ones, and stops at
// two knots. With two or fewer at the start, nothing is sent to the parent.
void GradientControl::deleteKnots() {
    if (current_ < 0 || current_ >= KnotCount() || KnotCount() <= 2)
        return;
    auto removeKnot = [this](int i) {
        for (CSpline& c : channels_)
            c.Remove(i, false);
        positions_.Remove(i, false);
        // Closes the gap in the states so that the later knots keep their own.
        for (int k = i; k + 1 < selection_.Count(); ++k)
            selection_[k] = selection_[k + 1];
        if (selection_.Count() > KnotCount())
            selection_.Resize(KnotCount());
        Notify(kNotifyDeleted, i);
    };
    Notify(kNotifyEditBegins, 0);
    if (!Selected(current_)) {
        removeKnot(current_);
    } else {
        // Going from the highest index down keeps the indexes still to be visited valid. With
        // three knots selected, knot 2 goes and knots 0 and 1 stay.
        for (int i = KnotCount() - 1; i >= 0 && KnotCount() > 2; --i)
            if (Selected(i))
                removeKnot(i);
        resetSelection();
    }
    Notify(kNotifyEditEnds, 0);
    setCurrent(-1);
    Rebuild();
}

void GradientControl::OnKeyDown(WPARAM key, LPARAM) {
    // The left and middle buttons hold the capture while pressed, so Delete is ignored in the
    // middle of a drag.
    if (key == VK_DELETE && GetCapture() != hwnd_)
        deleteKnots();
}

int GradientControl::OnSetCursor(HWND, int hitTest, int) {
    if (hitTest != HTCLIENT || HitTest(GetCursorClient()) < 0)
        return 0;
    SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
    return 1;
}

// Offers the knot as text and takes it back only if all four numbers parse in the same form.
void GradientControl::numericEdit() {
    if (current_ < 0 || current_ >= KnotCount())
        return;
    float x = 0;
    Color c;
    GetPoint(current_, x, &c);
    char text[256];
    std::snprintf(text, sizeof text, "x=%f R=%f G=%f B=%f", x, c.r, c.g, c.b);
    if (!Input("Color and position", text, sizeof text, hwnd_))
        return;
    if (std::sscanf(text, "x=%f R=%f G=%f B=%f", &x, &c.r, &c.g, &c.b) != 4)
        return;
    // sscanf accepts "nan" and "inf", and a NaN would pass through the clamps below unchanged.
    if (!std::isfinite(x) || !std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b))
        return;
    // Limits are inclusive here, so unlike a drag an edit may put the knot exactly on its
    // neighbour. The first and last knots are free on their outer side.
    if (current_ > 0)
        x = std::max(x, positions_.Value(current_ - 1));
    if (current_ < KnotCount() - 1)
        x = std::min(x, positions_.Value(current_ + 1));
    for (int k = 0; k < 3; ++k)
        c[k] = std::clamp(c[k], 0.0f, 1.0f);
    SetPoint(current_, x, c);
    Notify(kNotifyEdited, current_);
    Rebuild();
}

namespace {
// The .grd file dialog: "*.grd" both as description and pattern, no owner.
bool askGradientFile(bool save, char* path, int size) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    // The filter list ends with two zero bytes; the literal's own terminator supplies the second.
    ofn.lpstrFilter = "*.grd\0*.grd\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = static_cast<DWORD>(size);
    ofn.lpstrDefExt = "grd";
    return (save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn)) != FALSE;
}
}  // namespace

void GradientControl::saveFile() {
    char path[256] = "";
    if (!askGradientFile(true, path, 255))
        return;
    if (saveGradientFile(path, *this) != GradientFileResult::ok)
        MessageBoxA(hwnd_, "Can't write to file", "Gradient control", MB_OK);
}

// A file that is invalid brings up a message, while other failures pass silently. The selection is
// reset in each case, as its states may no longer match the knots.
void GradientControl::loadFile() {
    char path[256] = "";
    if (!askGradientFile(false, path, 255))
        return;
    switch (loadGradientFile(path, *this)) {
        case GradientFileResult::ok:
            setCurrent(-1);
            Notify(kNotifyReplaced, 0);
            Notify(kNotifyRange, 0);
            break;
        case GradientFileResult::invalid:
            MessageBoxA(hwnd_, "Invalid file", "Gradient control", MB_OK);
            break;
        default:
            break;
    }
    resetSelection();
}

// The base class handles the mark size and ignores the other commands. Delete and Edit act on the
// current knot that the right click set before the menu opened.
void GradientControl::OnCommand(int id) {
    MultiPoint::OnCommand(id);
    switch (id) {
        case kCmdDelete:
            deleteKnots();
            break;
        case kCmdFit:
            Fit();
            break;
        case kCmdClear:
            Clear();
            Notify(kNotifyReplaced, 0);
            Notify(kNotifyRange, 0);
            break;
        case kCmdEdit:
            numericEdit();
            break;
        case kCmdRefine: {
            // Uses the stored right-click point, since the mouse has moved to the menu by now. The
            // new knot takes the ramp's own colour at that place.
            const float position = PositionOf(clickPoint_.x);
            insertKnot(position, Evaluate(position));
            Rebuild();
            break;
        }
        case kCmdSave:
            saveFile();
            break;
        case kCmdLoad:
            loadFile();
            break;
        default:
            break;
    }
}
