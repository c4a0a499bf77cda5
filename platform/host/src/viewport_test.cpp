// The viewport's projections, text and snaps.
#include <gtest/gtest.h>

#include <cmath>

#include "host/graphics_window.h"

namespace {

// A camera at (0, -500, 100) looking along +Y (its -Z), +Z up, 45 degrees over 200 pixels.
ViewProjection sceneCamera() {
    Matrix3 camToWorld(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3(0, -500, 100));
    return ViewProjection::Perspective(camToWorld, 0.785398f, 200, 200);
}

TEST(ViewProjection, PerspectiveMapsAsTheRenderersCameraRaysDo) {
    ViewProjection v = sceneCamera();
    Point3 centre = v.toScreen(Point3(0, 0, 100));
    EXPECT_NEAR(centre.x, 100, 1e-3);
    EXPECT_NEAR(centre.y, 100, 1e-3);
    EXPECT_NEAR(centre.z, 500, 1e-3);
    // tan(22.5 deg) * 500 units to the right at 500 units is the image's right edge.
    Point3 edge = v.toScreen(Point3(500 * std::tan(0.392699f), 0, 100));
    EXPECT_NEAR(edge.x, 200, 1e-2);
    Point3 above = v.toScreen(Point3(0, 0, 150));
    EXPECT_LT(above.y, 100);                           // up the world is up the screen
    EXPECT_LE(v.toScreen(Point3(0, -600, 100)).z, 0);  // behind the eye
    // A screen point's ray goes back through the point it came from.
    Point3 o, d;
    v.rayThrough(edge.x, above.y, o, d);
    Point3 p = o + d * (Length(Point3(500 * std::tan(0.392699f), 500, 50)));
    Point3 back = v.toScreen(p);
    EXPECT_NEAR(back.x, edge.x, 1e-2);
    EXPECT_NEAR(back.y, above.y, 1e-2);
}

TEST(ViewExp, WorldWidthFollowsTheDepthAndTheZoom) {
    ViewExp top(4.0f, 400);
    EXPECT_FLOAT_EQ(top.GetVPWorldWidth(Point3(7, 7, 7)), 100.0f);
    EXPECT_FLOAT_EQ(top.GetScreenScaleFactor(Point3()), 100.0f);
    ViewExp persp(sceneCamera(), 200, 200);
    float near = persp.GetVPWorldWidth(Point3(0, -250, 100));
    float far = persp.GetVPWorldWidth(Point3(0, 0, 100));
    EXPECT_NEAR(far, 2 * 500 * std::tan(0.392699f), 1e-2);
    EXPECT_NEAR(far / near, 2.0f, 1e-4);
}

TEST(GraphicsWindow, TextIsMeasuredDrawnAndHitOnItsCells) {
    GraphicsWindow gw(ViewProjection::Orthographic(1.0f));
    SIZE size;
    gw.getTextExtents("LumoPlane", &size);
    EXPECT_EQ(size.cx, 54);
    EXPECT_EQ(size.cy, 12);
    gw.setTransform(Matrix3::Translation(Point3(10, 20, 0)));
    IPoint3 at;
    Point3 origin;
    gw.wTransPoint(&origin, &at);
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 20);
    gw.setColor(TEXT_COLOR, 1, 0, 0);
    gw.wText(&at, "ab");
    ASSERT_EQ(gw.primitives().size(), 1u);
    EXPECT_EQ(gw.primitives()[0].kind, GraphicsWindow::Kind::Text);
    EXPECT_EQ(gw.primitives()[0].text, "ab");
    EXPECT_EQ(gw.primitives()[0].colour, Point3(1, 0, 0));

    struct Case {
        IPoint2 click;
        bool hit;
    };
    // "ab" covers x 10..22, y 20..32; the region reaches 4 pixels further.
    for (Case c : {Case{{15, 25}, true}, Case{{25, 34}, true}, Case{{27, 25}, false},
                   Case{{15, 15}, false}}) {
        HitRegion region;
        MakeHitRegion(region, HITTYPE_POINT, 0, 4, &c.click);
        gw.setHitRegion(&region);
        gw.setRndLimits(GW_PICK);
        gw.clearHitCode();
        gw.wText(&at, "ab");
        EXPECT_EQ(gw.checkHitCode() != FALSE, c.hit) << c.click.x << "," << c.click.y;
    }
    EXPECT_EQ(gw.primitives().size(), 1u);  // picking draws nothing
}

TEST(GraphicsWindow, ADiscardingWindowKeepsNothingButStillPicks) {
    GraphicsWindow gw(ViewProjection::Orthographic(1.0f));
    gw.setDiscard(true);
    gw.setRndLimits(GW_COLOR_VERTS);
    const Point3 xyz[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const Point3 rgb[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    gw.triangle(xyz, rgb);
    gw.polyline(3, xyz, nullptr, 1, nullptr);
    gw.text(&xyz[1], "x");
    EXPECT_TRUE(gw.primitives().empty());
    IPoint2 click{1, 1};
    HitRegion region;
    MakeHitRegion(region, HITTYPE_POINT, 0, 4, &click);
    gw.setHitRegion(&region);
    gw.setRndLimits(GW_PICK);
    gw.clearHitCode();
    gw.triangle(xyz, rgb);
    EXPECT_TRUE(gw.checkHitCode());
    gw.setDiscard(false);
    gw.setRndLimits(GW_COLOR_VERTS);
    gw.triangle(xyz, rgb);
    ASSERT_EQ(gw.primitives().size(), 1u);
    EXPECT_TRUE(gw.primitives()[0].cornerColours);
}

TEST(ViewExp, SnapPointFindsTheConstructionPlaneUnderTheCursor) {
    ViewExp persp(sceneCamera(), 200, 200);
    // The pixel below the centre sees the ground plane in front of the camera.
    IPoint2 out;
    Point3 p = persp.SnapPoint({100, 150}, out, nullptr, SNAP_IN_3D);
    EXPECT_NEAR(p.x, 0, 1e-2);
    EXPECT_GT(p.y, -500);
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(out.x, 100);
    EXPECT_EQ(out.y, 150);
    // On a plane lifted 10 units, answered in that plane's own coordinates, on its grid.
    Matrix3 lifted = Matrix3::Translation(Point3(0, 0, 10));
    persp.SetSnapSpacing(10);
    Point3 q = persp.SnapPoint({130, 160}, out, &lifted, SNAP_IN_3D);
    EXPECT_EQ(q.z, 0);
    EXPECT_FLOAT_EQ(std::fmod(q.x, 10.0f), 0.0f);
    EXPECT_FLOAT_EQ(std::fmod(q.y, 10.0f), 0.0f);
    Point3 s = persp.getGW()->screenOf(q * lifted);
    EXPECT_EQ(out.x, int(std::lround(s.x)));
    EXPECT_EQ(out.y, int(std::lround(s.y)));
}

}  // namespace
