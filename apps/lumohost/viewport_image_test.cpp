// Viewport pixels: depth-tested triangles, lines over them, text in the bitmap font, and
// primitives that reach behind a perspective eye cut at it.
#include <gtest/gtest.h>

#include "bitmap_font.h"
#include "viewport_image.h"

namespace {

using lumohost::ViewportImage;

const Point3 kGrey(0.25f, 0.25f, 0.25f), kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1);

void triangle(GraphicsWindow& gw, Point3 a, Point3 b, Point3 c, const Point3& colour) {
    const Point3 p[3] = {a, b, c};
    gw.setColor(FILL_COLOR, colour);
    gw.triangleN(p, nullptr, nullptr);
}

TEST(ViewportImage, NearerTrianglesWinAndLinesAndTextLieOnTop) {
    GraphicsWindow gw(ViewProjection::Orthographic(1.0f));
    gw.setRndLimits(0);  // flat colours
    // Depth is -z in a top view: the green one is nearer, though drawn first.
    triangle(gw, {0, 0, 5}, {20, 0, 5}, {0, 20, 5}, kGreen);
    triangle(gw, {0, 0, 1}, {30, 0, 1}, {0, 30, 1}, kRed);
    const Point3 seg[2] = {{0, 25, 0}, {39, 25, 0}};
    gw.setColor(LINE_COLOR, kBlue);
    gw.segment(seg, 1);
    gw.setColor(TEXT_COLOR, 1, 1, 1);
    IPoint3 at{30, 0, 0};
    gw.wText(&at, "L");
    ViewportImage img(40, 40, kGrey);
    img.draw(gw);
    EXPECT_EQ(img.pixel(3, 3), kGreen);
    EXPECT_EQ(img.pixel(22, 3), kRed);
    EXPECT_EQ(img.pixel(35, 35), kGrey);
    EXPECT_EQ(img.pixel(2, 25), kBlue);  // over the red triangle
    EXPECT_EQ(img.pixel(36, 25), kBlue);
    // "L": its stem down the cell's first column, its foot along the glyph's last row.
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(img.pixel(30, 0 + lumohost::kGlyphTop + r), Point3(1, 1, 1)) << r;
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(img.pixel(30 + c, lumohost::kGlyphTop + 6), Point3(1, 1, 1)) << c;
    EXPECT_EQ(img.pixel(32, lumohost::kGlyphTop + 2), kGrey);
}

TEST(ViewportImage, PrimitivesBehindThePerspectiveEyeAreCutThere) {
    // The eye at the origin looking down world -Z.
    ViewProjection view = ViewProjection::Perspective(Matrix3(), 1.5708f, 100, 100);
    GraphicsWindow gw(view);
    gw.setRndLimits(0);
    // A floor-like triangle that runs from in front of the eye to behind it.
    triangle(gw, {-10, -1, -50}, {10, -1, -50}, {0, -1, 50}, kRed);
    const Point3 seg[2] = {{0, 1, -10}, {0, 1, 10}};
    gw.setColor(LINE_COLOR, kBlue);
    gw.segment(seg, 1);
    ViewportImage img(100, 100, kGrey);
    img.draw(gw);
    // The part in front shows below the centre; the half behind paints nothing above it.
    EXPECT_EQ(img.pixel(50, 60), kRed);
    EXPECT_EQ(img.pixel(50, 45), kBlue);
    EXPECT_EQ(img.pixel(50, 5), kBlue);
    EXPECT_EQ(img.pixel(5, 5), kGrey);
}

TEST(BitmapFont, PrintableGlyphsDifferAndOthersDrawABox) {
    auto glyph = [](char c) {
        std::string rows;
        for (int r = 0; r < 9; ++r)
            rows += char(lumohost::glyphRow(c, r));
        return rows;
    };
    for (char a = 33; a < 126; ++a)
        for (char b = char(a + 1); b <= 126; ++b)
            EXPECT_NE(glyph(a), glyph(b)) << a << " " << b;
    EXPECT_EQ(glyph('\t'), glyph('\x7f'));
    EXPECT_NE(glyph('\t'), glyph('O'));
    EXPECT_EQ(lumohost::glyphRow('A', 9), 0);
}

}  // namespace
