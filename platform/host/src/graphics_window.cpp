#include "host/graphics_window.h"

#include <algorithm>
#include <cmath>

namespace {

float distanceToSegment(float px, float py, const Point3& a, const Point3& b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    float f = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0f, 1.0f) : 0;
    return std::hypot(px - (a.x + f * dx), py - (a.y + f * dy));
}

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
    if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
        return 0;
    return std::min({distanceToSegment(px, py, s[0], s[1]), distanceToSegment(px, py, s[1], s[2]),
                     distanceToSegment(px, py, s[2], s[0])});
}

}  // namespace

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
        case COLOR_LIGHT_OBJ:
            return {0.96f, 0.86f, 0.27f};
        case COLOR_TARGET_LINE:
            return {0.31f, 0.48f, 0.86f};
        default:
            return {0.5f, 0.5f, 0.5f};
    }
}

DWORD GetUIColorWire(int which) {
    const Point3 c = GetUIColor(which);
    auto byte = [](float v) { return DWORD(std::lround(v * 255.0f)) & 0xff; };
    return byte(c.x) | (byte(c.y) << 8) | (byte(c.z) << 16);
}

void GraphicsWindow::setColor(ColorType which, float r, float g, float b) {
    (which == FILL_COLOR ? fillColour_ : lineColour_) = Point3(r, g, b);
}

void GraphicsWindow::triangleN(const Point3* xyz, const Point3* normals, const Point3*) {
    Point3 world[3];
    for (int i = 0; i < 3; ++i)
        world[i] = xyz[i] * transform_;
    if (limits_ & GW_PICK) {
        pick(world, 3);
        return;
    }
    Primitive p{Kind::Triangle, {world[0], world[1], world[2]}, {}, fillColour_};
    if (normals)
        for (int i = 0; i < 3; ++i)
            p.normals[i] = VectorTransform(transform_, normals[i]);
    drawn_.push_back(p);
}

void GraphicsWindow::segment(const Point3* xyz, int) {
    Point3 world[2] = {xyz[0] * transform_, xyz[1] * transform_};
    if (limits_ & GW_PICK) {
        pick(world, 2);
        return;
    }
    drawn_.push_back({Kind::Segment, {world[0], world[1], Point3()}, {}, lineColour_});
}

void GraphicsWindow::pick(const Point3* world, int count) {
    Point3 s[3];
    for (int i = 0; i < count; ++i)
        s[i] = screenOf(world[i]);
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
    if (d <= float(region_.epsilon))
        hitCode_ = std::min(hitCode_, DWORD(std::lround(d)));
}

ViewExp::ViewExp(float pixelsPerUnit, int widthPixels, const Point3& origin)
    : pixelsPerUnit_(pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f),
      width_(widthPixels > 0 ? widthPixels : 1),
      gw_(Matrix3::Translation(-origin) * Matrix3::Scale(Point3(1, 1, 1) * pixelsPerUnit_)) {}

float ViewExp::GetVPWorldWidth(const Point3&) {
    return float(width_) / pixelsPerUnit_;
}
