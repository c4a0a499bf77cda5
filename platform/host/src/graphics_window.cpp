/*
 * Records drawing calls as primitives, or in pick mode measures how near they come to a hit
 * region, and converts between world points and pixels. The GW_PICK limit makes this choice in
 * each drawing method, so a primitive is either stored or tested, never both. Geometry is moved to
 * world space by the current transform, and picking then projects it through the view. Transform,
 * colours, limits and region are read at the moment of each call, so they must be set beforehand.
 * The viewport class builds on the same projection to turn mouse pixels into points and lengths on
 * a plane.
 */
#include "host/graphics_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Projects the pixel onto the line and clamps to the ends. From (0,0) to (10,0), pixel (13,4)
// gives a fraction of 1.3, clamped to 1, and a distance of 5. A segment of no length is measured
// as its first point.
float distanceToSegment(float px, float py, const Point3& a, const Point3& b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    float f = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0f, 1.0f) : 0;
    return std::hypot(px - (a.x + f * dx), py - (a.y + f * dy));
}

// The sign tells on which side of the line a to b the pixel lies, and 0 means on it. For (0,0) to
// (10,0), pixel (5,3) gives 30 and (5,-3) gives -30.
float edgeSide(float px, float py, const Point3& a, const Point3& b) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Screen distance from a pixel to a point, a segment or a triangle (0 inside it).
float screenDistance(float px, float py, const Point3* s, int count) {
    if (count == 1)
        return std::hypot(px - s[0].x, py - s[0].y);
    if (count == 2)
        return distanceToSegment(px, py, s[0], s[1]);
    float e0 = edgeSide(px, py, s[0], s[1]), e1 = edgeSide(px, py, s[1], s[2]),
          e2 = edgeSide(px, py, s[2], s[0]);
    // Both signs are accepted because a triangle may be wound either way on the screen.
    if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
        return 0;
    return std::min({distanceToSegment(px, py, s[0], s[1]), distanceToSegment(px, py, s[1], s[2]),
                     distanceToSegment(px, py, s[2], s[0])});
}

}  // namespace

// Every type other than HITTYPE_POINT becomes a box region. The box reaches epsilon pixels each
// way: point (100,50) with epsilon 4 spans 96 to 104 and 46 to 54. Without a point the region
// keeps its default position.
void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, IPoint2* p) {
    hr = HitRegion();
    hr.type = type == HITTYPE_POINT ? POINT_RGN : RECT_RGN;
    hr.crossing = crossing;
    hr.epsilon = epsilon;
    if (p) {
        hr.pt = *p;
        hr.rectMin = {p->x - epsilon, p->y - epsilon};
        hr.rectMax = {p->x + epsilon, p->y + epsilon};
    }
}

Point3 GetUIColor(int which) {
    switch (which) {
        case COLOR_SELECTION:
            return {1.0f, 1.0f, 1.0f};
        case COLOR_FREEZE:
            return {0.6f, 0.6f, 0.6f};
        case COLOR_CAMERA_OBJ:
            return {0.34f, 0.52f, 0.79f};
        case COLOR_CAMERA_CONE:
            return {0.53f, 0.69f, 0.95f};
        case COLOR_LIGHT_OBJ:
            return {0.96f, 0.86f, 0.27f};
        case COLOR_TARGET_LINE:
            return {0.31f, 0.31f, 0.55f};
        case COLOR_CAMERA_CLIP:
            return {1.0f, 0.5f, 0.0f};
        default:
            return {0.5f, 0.5f, 0.5f};
    }
}

// Packs red into the lowest byte, then green, then blue. The clip colour (1, 0.5, 0) becomes 255,
// 128 and 0, which is 0x0080FF.
DWORD GetUIColorWire(int which) {
    const Point3 c = GetUIColor(which);
    auto byte = [](float v) { return DWORD(std::lround(v * 255.0f)) & 0xff; };
    return byte(c.x) | (byte(c.y) << 8) | (byte(c.z) << 16);
}

ViewProjection ViewProjection::Orthographic(float pixelsPerUnit, const Point3& origin) {
    ViewProjection v;
    // A scale that is zero, negative or NaN becomes 1, since rayThrough divides by it.
    v.scale_ = pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f;
    v.toView_ = Matrix3::Translation(-origin);
    v.fromView_ = Matrix3::Translation(origin);
    return v;
}

ViewProjection ViewProjection::Top(float pixelsPerUnit, const Point3& centre, int width,
                                   int height) {
    ViewProjection v = Orthographic(pixelsPerUnit);
    // The orthographic mapping adds y downwards on the screen, so y is mirrored here to make world
    // y point up. At 2 pixels per unit around the origin in a 200 by 100 view, (10,10,0) lands on
    // (120,30).
    v.toView_ = Matrix3::Translation(-centre) * Matrix3::Scale(Point3(1, -1, 1));
    v.fromView_ = Inverse(v.toView_);
    v.centreX_ = 0.5f * float(std::max(width, 1));
    v.centreY_ = 0.5f * float(std::max(height, 1));
    return v;
}

ViewProjection ViewProjection::Perspective(const Matrix3& cameraToWorld, float horizontalFov,
                                           int width, int height) {
    ViewProjection v;
    v.perspective_ = true;
    // The angle is in radians. Values near 0 or near a half turn would make the tangent below
    // useless, so they get the fallback angle, as do NaN and infinity.
    float fov = std::isfinite(horizontalFov) && horizontalFov > 1e-4f && horizontalFov < 3.14f
                    ? horizontalFov
                    : 0.785398f;
    v.centreX_ = 0.5f * float(std::max(width, 1));
    v.centreY_ = 0.5f * float(std::max(height, 1));
    // Makes the angle span the full width: at 640 pixels and a right angle the scale is 320, so a
    // point one unit ahead and one to the right lands on the right edge. The same scale serves y,
    // which keeps pixels square.
    v.scale_ = v.centreX_ / std::tan(0.5f * fov);
    v.fromView_ = cameraToWorld;
    v.toView_ = Inverse(cameraToWorld);
    return v;
}

Point3 ViewProjection::toScreen(const Point3& world) const {
    Point3 v = world * toView_;
    if (!perspective_)
        return Point3(centreX_ + v.x * scale_, centreY_ + v.y * scale_, -v.z);
    // The view looks along negative z, so depth is positive in front of the eye. Callers must test
    // it, because x and y are still filled in when it is not.
    float depth = -v.z;
    // Behind the eye there is no pixel; the depth tells the caller so.
    float w = depth > 1e-6f ? depth : 1e-6f;
    return Point3(centreX_ + scale_ * v.x / w, centreY_ - scale_ * v.y / w, depth);
}

// Undoes toScreen, so each branch must keep the same sign for y as its counterpart there. Parallel
// rays start far up the view axis, while perspective rays start at the eye.
void ViewProjection::rayThrough(float x, float y, Point3& origin, Point3& direction) const {
    if (!perspective_) {
        origin = Point3((x - centreX_) / scale_, (y - centreY_) / scale_, 1e6f) * fromView_;
        direction = fromView_.VectorTransform(Point3(0, 0, -1)).Normalize();
        return;
    }
    Point3 d((x - centreX_) / scale_, (centreY_ - y) / scale_, -1.0f);
    origin = fromView_.GetTrans();
    direction = fromView_.VectorTransform(d).Normalize();
}

float ViewProjection::pixelsPerUnit(const Point3& world) const {
    if (!perspective_)
        return scale_;
    float depth = -(world * toView_).z;
    // Things shrink with distance: a scale of 320 at depth 10 gives 32 pixels per unit. The floor
    // on depth prevents a division by zero at the eye.
    return scale_ / std::max(depth, 1e-6f);
}

// Any kind other than fill or text sets the line colour, which segments and markers use.
void GraphicsWindow::setColor(ColorType which, float r, float g, float b) {
    Point3 c(r, g, b);
    if (which == FILL_COLOR)
        fillColour_ = c;
    else if (which == TEXT_COLOR)
        textColour_ = c;
    else
        lineColour_ = c;
}

void GraphicsWindow::triangleN(const Point3* xyz, const Point3* normals, const Point3*) {
    Point3 world[3];
    for (int i = 0; i < 3; ++i)
        world[i] = xyz[i] * transform_;
    if (limits_ & GW_PICK) {
        pick(world, 3);
        return;
    }
    Primitive p{Kind::Triangle, {world[0], world[1], world[2]}, {}, fillColour_, {}, false, {}};
    // Normals are turned without the translation and are not brought back to unit length.
    if (normals)
        for (int i = 0; i < 3; ++i)
            p.normals[i] = VectorTransform(transform_, normals[i]);
    drawn_.push_back(p);
}

void GraphicsWindow::triangle(const Point3* xyz, const Point3* rgb) {
    triangleN(xyz, nullptr, nullptr);
    // In pick mode triangleN stores nothing, so returning here keeps back() from touching an older
    // primitive or an empty list.
    if ((limits_ & GW_PICK) || !rgb || !(limits_ & GW_COLOR_VERTS))
        return;
    Primitive& p = drawn_.back();
    p.cornerColours = true;
    // The single colour becomes the average of the corners, for readers that do not use the corner
    // colours.
    p.colour = (rgb[0] + rgb[1] + rgb[2]) / 3.0f;
    for (int i = 0; i < 3; ++i)
        p.colours[i] = rgb[i];
}

void GraphicsWindow::polyline(int count, const Point3* xyz, const Point3*, int closed, int*) {
    for (int i = 0; i + 1 < count; ++i)
        segment(xyz + i, 1);
    // With two points the closing line would only retrace the first, so it needs at least three:
    // four points closed give four segments. A count of 0 or 1 draws nothing.
    if (closed && count > 2) {
        const Point3 back[2] = {xyz[count - 1], xyz[0]};
        segment(back, 1);
    }
}

void GraphicsWindow::segment(const Point3* xyz, int) {
    Point3 world[2] = {xyz[0] * transform_, xyz[1] * transform_};
    if (limits_ & GW_PICK) {
        pick(world, 2);
        return;
    }
    drawn_.push_back(
        {Kind::Segment, {world[0], world[1], Point3()}, {}, lineColour_, {}, false, {}});
}

void GraphicsWindow::marker(const Point3* xyz, MarkerType type) {
    Point3 world = *xyz * transform_;
    if (limits_ & GW_PICK) {
        pick(&world, 1);
        return;
    }
    Primitive p{Kind::Marker, {world, Point3(), Point3()}, {}, lineColour_, {}, false, {}};
    p.marker = type;
    drawn_.push_back(p);
}

void GraphicsWindow::getTextExtents(const char* text, SIZE* size) const {
    if (!size)
        return;
    // Every byte of the text takes one fixed-width cell. Null text has no width but still has the
    // height of a line.
    size->cx = text ? LONG(std::strlen(text)) * kCharWidth : 0;
    size->cy = kCharHeight;
}

void GraphicsWindow::wTransPoint(const Point3* xyz, IPoint3* screen) const {
    if (!xyz || !screen)
        return;
    Point3 s = screenOf(*xyz * transform_);
    screen->x = int(std::lround(s.x));
    screen->y = int(std::lround(s.y));
    // The clamp keeps a very distant depth within the range of a 32-bit integer.
    screen->z = int(std::lround(std::clamp(s.z, -2e9f, 2e9f)));
}

void GraphicsWindow::wText(const IPoint3* xyz, const char* text) {
    if (!xyz || !text || !*text)
        return;
    if (limits_ & GW_PICK) {
        // Hit anywhere on the text's cells, or near them.
        SIZE size;
        getTextExtents(text, &size);
        float left = float(xyz->x), top = float(xyz->y);
        float right = left + float(size.cx), bottom = top + float(size.cy);
        // A point region measures the distance to the text rectangle, which is 0 inside it: a
        // pixel 3 to the right of the edge gives 3. A box region needs only an overlap, not a
        // corner inside it as geometry does.
        if (region_.type == POINT_RGN) {
            float dx = std::max({left - float(region_.pt.x), 0.0f, float(region_.pt.x) - right});
            float dy = std::max({top - float(region_.pt.y), 0.0f, float(region_.pt.y) - bottom});
            lowerHitCode(std::hypot(dx, dy));
        } else if (left <= float(region_.rectMax.x) && right >= float(region_.rectMin.x) &&
                   top <= float(region_.rectMax.y) && bottom >= float(region_.rectMin.y)) {
            lowerHitCode(0);
        }
        return;
    }
    Primitive p{Kind::Text, {}, {}, textColour_, text, false, {}};
    // Text is stored in pixels, whereas the other primitives are stored in world units.
    p.points[0] = Point3(float(xyz->x), float(xyz->y), float(xyz->z));
    drawn_.push_back(std::move(p));
}

void GraphicsWindow::text(const Point3* xyz, const char* text) {
    if (!xyz)
        return;
    IPoint3 at;
    wTransPoint(xyz, &at);
    wText(&at, text);
}

// Distances beyond epsilon are ignored, and the smallest one is kept, so over several primitives
// the nearest wins. With epsilon 4, a distance of 3.4 is recorded as 3.
void GraphicsWindow::lowerHitCode(float d) {
    if (d <= float(region_.epsilon))
        hitCode_ = std::min(hitCode_, DWORD(std::lround(d)));
}

void GraphicsWindow::pick(const Point3* world, int count) {
    // Holds at most three corners, so count must be 1, 2 or 3.
    Point3 s[3];
    for (int i = 0; i < count; ++i) {
        s[i] = screenOf(world[i]);
        if (view_.perspective() && s[i].z <= 0)
            return;  // behind the eye: nothing of it is on the screen to hit
    }
    float d;
    if (region_.type == POINT_RGN) {
        d = screenDistance(float(region_.pt.x), float(region_.pt.y), s, count);
    } else {
        // A box region is hit by any corner inside it (a crossing selection's rule).
        d = kNoHit;
        for (int i = 0; i < count; ++i)
            if (s[i].x >= float(region_.rectMin.x) && s[i].x <= float(region_.rectMax.x) &&
                s[i].y >= float(region_.rectMin.y) && s[i].y <= float(region_.rectMax.y))
                d = 0;
    }
    lowerHitCode(d);
}

// Makes a square viewport. The height copies the width already corrected here, so width_ must be
// declared before height_.
ViewExp::ViewExp(float pixelsPerUnit, int widthPixels, const Point3& origin)
    : width_(widthPixels > 0 ? widthPixels : 1),
      height_(width_),
      gw_(ViewProjection::Orthographic(pixelsPerUnit, origin)) {}

// The view brings its own centre and scale, which these sizes do not change, so they should be the
// sizes the view was made for.
ViewExp::ViewExp(const ViewProjection& view, int widthPixels, int heightPixels)
    : width_(std::max(widthPixels, 1)), height_(std::max(heightPixels, 1)), gw_(view) {}

// At 32 pixels per unit, a viewport 640 pixels wide shows 20 units at that point's depth.
float ViewExp::GetVPWorldWidth(const Point3& wPoint) {
    return float(width_) / gw_.view().pixelsPerUnit(wPoint);
}

Point3 ViewExp::SnapPoint(IPoint2 in, IPoint2& out, Matrix3* plane2d, DWORD) {
    const Matrix3 plane = plane2d ? *plane2d : Matrix3();
    Point3 origin, dir;
    gw_.view().rayThrough(float(in.x), float(in.y), origin, dir);
    // Into the plane's own space, where the plane is z = 0.
    const Matrix3 toPlane = Inverse(plane);
    Point3 o = origin * toPlane, d = toPlane.VectorTransform(dir);
    // A ray along the plane meets it nowhere; its point at the eye's height stands in.
    float t = std::fabs(d.z) > 1e-9f ? -o.z / d.z : 0.0f;
    Point3 p = o + d * t;
    p.z = 0;
    // With a spacing of 5, 12.4 becomes 10 and 13 becomes 15. Snapping happens in the plane's
    // axes, so the grid turns with the plane.
    if (snapSpacing_ > 0) {
        p.x = std::round(p.x / snapSpacing_) * snapSpacing_;
        p.y = std::round(p.y / snapSpacing_) * snapSpacing_;
    }
    // The pixel handed back is that of the snapped point, while the returned point stays in the
    // plane's own coordinates.
    Point3 s = gw_.screenOf(p * plane);
    out = {int(std::lround(s.x)), int(std::lround(s.y))};
    return p;
}

Point3 ViewExp::GetPointOnCP(const IPoint2& ps) {
    const float spacing = snapSpacing_;
    // Snapping is switched off for this one call, so that lengths are measured from the exact
    // mouse position, and the spacing is then restored.
    snapSpacing_ = 0;
    IPoint2 unused;
    Point3 p = SnapPoint(ps, unused);
    snapSpacing_ = spacing;
    return p;
}

float ViewExp::GetCPDisp(const Point3&, const Point3& dir, const IPoint2& sp1, const IPoint2& sp2,
                         BOOL snap) {
    Point3 d = dir.Normalize();
    float length;
    if (std::fabs(d.z) > 0.999f) {
        // Up out of the plane: screen pixels upwards, at the scale of the plane's origin.
        const float unitsPerPixel = GetVPWorldWidth(Point3()) / float(width_ > 0 ? width_ : 1);
        // Screen y grows downwards, so an upward drag is sp1.y - sp2.y. From 200 to 150 at 0.1
        // units per pixel gives 5, or -5 when the direction points down.
        length = float(sp1.y - sp2.y) * unitsPerPixel * (d.z > 0 ? 1.0f : -1.0f);
    } else {
        // Only movement along the direction counts: a drag of (3,4,0) measured along x gives 3.
        length = DotProd(GetPointOnCP(sp2) - GetPointOnCP(sp1), d);
    }
    return snap ? SnapLength(length) : length;
}

float ViewExp::SnapLength(float length) {
    return snapSpacing_ > 0 ? std::round(length / snapSpacing_) * snapSpacing_ : length;
}

BOOL ViewExp::IsCPEdgeOnInView() {
    return FALSE;
}

void ViewExp::SnapPreview(IPoint2 in, IPoint2& out, Matrix3* plane2d, DWORD flags) {
    SnapPoint(in, out, plane2d, flags);
    ++previews_;
    lastPreview_ = out;
}
