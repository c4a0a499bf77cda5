/*
 * Draws, measures and hit-tests an icon that keeps its size on the screen. iconFrame supplies the
 * placement for both the drawing and the world box, which keeps the box in step with what is
 * drawn. Hit testing takes the drawing as a callback and runs it with the window in pick mode, so
 * that what can be clicked is what the callback draws.
 */
#include "viewport_icon.h"

#include <algorithm>

namespace LumoUtils {

namespace {

constexpr float kIconSpan = 360.0f;  // viewport widths are measured against this many units

const Point3 kCorners[4] = {{-40, -40, 0}, {40, -40, 0}, {40, 40, 0}, {-40, 40, 0}};
const Point3 kOrigin(0, 0, 0), kTip(0, 0, 40);

// Red is in the low byte, so 0x0000ff becomes (1, 0, 0).
Point3 wireColour(DWORD c) {
    return Point3(float(c & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f,
                  float((c >> 16) & 0xff) / 255.0f);
}

void filledTriangle(GraphicsWindow* gw, const Point3& a, const Point3& b, const Point3& c) {
    const Point3 p[3] = {a, b, c};
    // The normal follows the winding: corners 0, 1, 2 give (80, 0, 0) x (0, 80, 0), which points
    // along +z, the side the arrow is on. All three vertices share it, so the square is lit flat.
    Point3 n = CrossProd(b - a, c - b).Normalize();
    const Point3 normals[3] = {n, n, n};
    gw->triangleN(p, normals, nullptr);
}

void line(GraphicsWindow* gw, const Point3& a, const Point3& b) {
    const Point3 p[2] = {a, b};
    gw->segment(p, 1);
}

// The pixel size of the label (the host's text cells when there is no window to ask).
SIZE labelExtent(ViewExp* vpt, const char* label) {
    SIZE size;
    GraphicsWindow fallback;
    (vpt ? vpt->getGW() : &fallback)->getTextExtents(label, &size);
    return size;
}

}  // namespace

Matrix3 iconFrame(TimeValue t, INode* node, ViewExp* vpt) {
    Matrix3 tm = node->GetObjectTM(t);
    for (int i = 0; i < 3; ++i)
        tm.SetRow(i, tm.GetRow(i).Normalize());
    // With an object size of 1 and a world width of 720 the scale is 2: the 80-unit square becomes
    // 160 world units wide, the same 80/360 of the view as at any other zoom.
    float s =
        vpt ? vpt->NonScalingObjectSize() * vpt->GetVPWorldWidth(tm.GetTrans()) / kIconSpan : 1.0f;
    // Points are multiplied from the left, so the scale acts on the icon first. In the other order
    // it would also scale the node's position.
    return Matrix3::Scale(Point3(s, s, s)) * tm;
}

Point3 iconColour(INode* node) {
    if (node->IsFrozen())
        return GetUIColor(COLOR_FREEZE);
    if (node->Selected())
        return GetUIColor(COLOR_SELECTION);
    return wireColour(node->GetWireColor());
}

void drawViewportIcon(TimeValue t, INode* node, ViewExp* vpt, const char* label) {
    GraphicsWindow* gw = vpt->getGW();
    gw->setTransform(iconFrame(t, node, vpt));
    const Point3 colour = iconColour(node);
    const Point3* c = kCorners;
    if (!(gw->getRndLimits() & GW_WIREFRAME)) {
        gw->setColor(FILL_COLOR, colour);
        gw->startTriangles();
        filledTriangle(gw, c[0], c[1], c[2]);
        filledTriangle(gw, c[2], c[3], c[0]);
        gw->endTriangles();
    }
    gw->setColor(LINE_COLOR, colour);
    gw->startSegments();
    for (int i = 0; i < 4; ++i)
        line(gw, c[i], c[(i + 1) % 4]);
    line(gw, c[0], c[2]);
    line(gw, c[1], c[3]);
    line(gw, kOrigin, kTip);
    // Arrowhead: each barb ends a fifth of the way from the tip to a corner, for example at (-8,
    // -8, 32) for corner 0.
    for (int i = 0; i < 4; ++i)
        line(gw, kTip, kTip * 0.8f + c[i] * 0.2f);
    gw->endSegments();
    if (!label)
        return;
    IPoint3 at;
    // This relies on the icon frame set as the window's transform above.
    gw->wTransPoint(&kOrigin, &at);
    SIZE size;
    gw->getTextExtents(label, &size);
    at.x -= int(size.cx) / 2;
    at.y -= int(size.cy) / 2;
    gw->setColor(TEXT_COLOR, 0, 0, 0);
    gw->wText(&at, label);
    at.x -= 1;
    at.y -= 1;
    gw->setColor(TEXT_COLOR, 1, 1, 1);
    gw->wText(&at, label);
}

int hitTestDrawing(int type, int crossing, IPoint2* p, ViewExp* vpt,
                   const std::function<void()>& draw) {
    if (!vpt || !p)
        return 0;
    // Made anew for every test: a region kept from the first call would test every later
    // click at the first one's point.
    HitRegion region;
    MakeHitRegion(region, type, crossing, 4, p);
    GraphicsWindow* gw = vpt->getGW();
    const DWORD limits = gw->getRndLimits();
    gw->setRndLimits((limits | GW_PICK) & ~GW_ILLUM);
    gw->setHitRegion(&region);
    // A hit left from earlier drawing would otherwise be counted for this test.
    gw->clearHitCode();
    draw();
    gw->setRndLimits(limits);
    if (region.type != POINT_RGN && !crossing)
        return 1;
    return gw->checkHitCode() ? 1 : 0;
}

void iconWorldBox(TimeValue t, INode* node, ViewExp* vpt, const char* label, Box3& box) {
    const Matrix3 frame = iconFrame(t, node, vpt);
    box = kViewportIconBox * frame;
    const Point3 at = node->GetObjectTM(t).GetTrans();
    const SIZE size = labelExtent(vpt, label);
    const float scale = vpt ? vpt->GetScreenScaleFactor(at) / kIconSpan : 1.0f;
    // The extent is halved in whole pixels: a label of 61 by 12 gives 30, which is then scaled to
    // world units.
    const float h = scale * float(std::max(size.cx, size.cy) / 2);
    // Adding these two opposite corners makes the box enclose the whole cube around the node's
    // position.
    box += at + Point3(h, h, h);
    box += at - Point3(h, h, h);
}

void iconDeformBox(Box3& box, const Matrix3* tm) {
    if (!tm) {
        box = kViewportIconBox;
        return;
    }
    box = kViewportIconBox * *tm;
}

}  // namespace LumoUtils
