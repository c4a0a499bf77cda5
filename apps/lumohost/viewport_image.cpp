/*
 * Rasterises the primitives a GraphicsWindow recorded into a float colour buffer, in software.
 * draw goes over the recorded list once for each layer; triangles are cut at the eye, projected,
 * split into a fan and depth-tested, while lines, markers and text reach the colours through plot,
 * which ignores depth and so paints over what is there. The buffers are filled only by the
 * constructor, so a second draw on the same image adds to the first. rgba8 turns the colours into
 * bytes at the end.
 */
#include "viewport_image.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bitmap_font.h"

namespace lumohost {

namespace {

// Nearer than this a perspective eye sees nothing; primitives are cut there.
constexpr float kNearDepth = 1e-3f;

// Clamped before scaling, so an over-bright colour saturates instead of wrapping: 1.3 gives 255,
// and 0.5 gives 127.5, rounded to 128.
std::uint8_t toByte(float v) {
    return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Cuts the part of a polygon nearer than the near depth (depths as the view measures them).
std::vector<Point3> clipNear(const ViewProjection& view, const std::vector<Point3>& world) {
    // Walks the edges in order, keeping each corner in front and adding a point where an edge
    // crosses the plane. A triangle with one corner behind comes out with four points, with two
    // behind three, with all behind none.
    std::vector<Point3> out;
    const std::size_t n = world.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point3& a = world[i];
        const Point3& b = world[(i + 1) % n];
        // Signed distances from the near plane: zero or more is kept.
        float da = view.toScreen(a).z - kNearDepth, db = view.toScreen(b).z - kNearDepth;
        if (da >= 0)
            out.push_back(a);
        // The signs differ here, so the divisor can't be zero. With da = 3 and db = -1 the new
        // point lies 3/4 of the way from a to b.
        if ((da >= 0) != (db >= 0))
            out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out;
}

}  // namespace

// Sizes below 1 become 1, so the buffers are never empty. Infinite depth lets the first triangle
// of finite depth win at each pixel.
ViewportImage::ViewportImage(int width, int height, const Point3& background)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      colour_(std::size_t(width_) * height_, background),
      depth_(std::size_t(width_) * height_, std::numeric_limits<float>::infinity()) {}

void ViewportImage::draw(const GraphicsWindow& gw) {
    const ViewProjection& view = gw.view();
    const bool lit = (gw.getRndLimits() & GW_ILLUM) != 0;
    // Lines and labels stay visible over the shaded surfaces, as the host's viewports show.
    for (const auto& p : gw.primitives())
        if (p.kind == GraphicsWindow::Kind::Triangle)
            triangle(view, p, lit);
    for (const auto& p : gw.primitives())
        if (p.kind == GraphicsWindow::Kind::Segment)
            line(view, p.points[0], p.points[1], p.colour);
    for (const auto& p : gw.primitives())
        if (p.kind == GraphicsWindow::Kind::Marker)
            marker(view, p);
    for (const auto& p : gw.primitives())
        if (p.kind == GraphicsWindow::Kind::Text)
            text(p);
}

// Every marker shows as a hollow box five pixels across: the picture tells where, not which.
void ViewportImage::marker(const ViewProjection& view, const GraphicsWindow::Primitive& p) {
    const Point3 s = view.toScreen(p.points[0]);
    // Only a perspective view has a behind; orthographic depths may be negative and still be
    // visible.
    if (view.perspective() && s.z <= 0)
        return;
    const int cx = int(std::lround(s.x)), cy = int(std::lround(s.y));
    for (int d = -2; d <= 2; ++d) {
        plot(cx + d, cy - 2, p.colour);
        plot(cx + d, cy + 2, p.colour);
        plot(cx - 2, cy + d, p.colour);
        plot(cx + 2, cy + d, p.colour);
    }
}

void ViewportImage::triangle(const ViewProjection& view, const GraphicsWindow::Primitive& p,
                             bool lit) {
    Point3 colour = p.colour;
    // Vertex-coloured triangles carry their own shading (the mean of their corners).
    if (lit && !p.cornerColours) {
        // A headlight: faces toward the eye at full colour, edge-on ones at half.
        Point3 n = CrossProd(p.points[1] - p.points[0], p.points[2] - p.points[0]).Normalize();
        Point3 o, dir;
        // The eye's direction is taken through the triangle's centre, once, so the whole triangle
        // gets a single flat colour.
        Point3 c = view.toScreen((p.points[0] + p.points[1] + p.points[2]) / 3.0f);
        view.rayThrough(c.x, c.y, o, dir);
        // A dot product of 1 keeps the full colour, 0.5 gives 0.75 of it and 0 gives half.
        colour = colour * (0.5f + 0.5f * std::fabs(DotProd(n, dir)));
    }
    std::vector<Point3> poly(p.points, p.points + 3);
    if (view.perspective())
        poly = clipNear(view, poly);
    // Nothing is left when the whole triangle lies nearer than the near depth.
    if (poly.size() < 3)
        return;
    std::vector<Point3> s;
    for (const Point3& w : poly)
        s.push_back(view.toScreen(w));
    // A fan from the first point: four points 0 1 2 3 become triangles 0 1 2 and 0 2 3. This needs
    // a convex polygon, which a triangle cut by one plane always is.
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        const Point3 tri[3] = {s[0], s[i], s[i + 1]};
        rasterTriangle(tri, colour);
    }
}

void ViewportImage::rasterTriangle(const Point3* s, const Point3& colour) {
    // Twice the signed area of a, b and the point; its sign tells on which side of the edge the
    // point lies.
    auto edge = [](const Point3& a, const Point3& b, float x, float y) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    float area = edge(s[0], s[1], s[2].x, s[2].y);
    // Written as a negation so that a NaN area is dropped along with a zero one, before it is
    // divided by.
    if (!(std::fabs(area) > 0))
        return;
    float minX = std::min({s[0].x, s[1].x, s[2].x}), maxX = std::max({s[0].x, s[1].x, s[2].x});
    float minY = std::min({s[0].y, s[1].y, s[2].y}), maxY = std::max({s[0].y, s[1].y, s[2].y});
    // Limits are clamped as floats before the cast, since converting an out-of-range float to int
    // is undefined. A box left of the image, say maxX = -5, gives x1 = -5 below x0 = 0, so the
    // loop doesn't run.
    int x0 = int(std::max(std::floor(minX), 0.0f));
    int x1 = int(std::min(std::ceil(maxX), float(width_ - 1)));
    int y0 = int(std::max(std::floor(minY), 0.0f));
    int y1 = int(std::min(std::ceil(maxY), float(height_ - 1)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Dividing by the signed area makes the weights positive inside for either winding, so
            // no face is culled. Each weight belongs to the corner opposite its edge.
            float w0 = edge(s[1], s[2], px, py) / area, w1 = edge(s[2], s[0], px, py) / area;
            float w2 = 1.0f - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            float z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
            float& d = depth_[std::size_t(y) * width_ + x];
            // Strictly nearer: at equal depth the triangle recorded first stays.
            if (z < d) {
                d = z;
                colour_[std::size_t(y) * width_ + x] = colour;
            }
        }
}

void ViewportImage::line(const ViewProjection& view, Point3 a, Point3 b, const Point3& colour) {
    if (view.perspective()) {
        float da = view.toScreen(a).z - kNearDepth, db = view.toScreen(b).z - kNearDepth;
        if (da < 0 && db < 0)
            return;
        // Moves the end behind the eye onto the near plane: da = -1 and db = 3 move a by a quarter
        // of the way to b.
        if (da < 0)
            a = a + (b - a) * (da / (da - db));
        else if (db < 0)
            b = b + (a - b) * (db / (db - da));
    }
    Point3 sa = view.toScreen(a), sb = view.toScreen(b);
    // Cut the segment to the image (Liang-Barsky) so that far-off ends cost nothing.
    float t0 = 0, t1 = 1, dx = sb.x - sa.x, dy = sb.y - sa.y;
    // One entry for each border: left, right, top, bottom. A negative p means the line enters
    // across that border, a positive one that it leaves.
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {sa.x + 1, float(width_) - sa.x, sa.y + 1, float(height_) - sa.y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this border: either wholly outside it, or not limited by it.
        if (p[i] == 0) {
            if (q[i] < 0)
                return;
            continue;
        }
        // For width 40, sa.x = -11 and dx = 100, the left border gives 10/100 = 0.1 and the right
        // 51/100 = 0.51, so x runs from -1 to 40.
        float r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 > t1)
        return;
    float x0 = sa.x + t0 * dx, y0 = sa.y + t0 * dy, x1 = sa.x + t1 * dx, y1 = sa.y + t1 * dy;
    // One step per pixel along the longer axis leaves no gaps; a segment of no length still plots
    // one pixel.
    int steps = int(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))));
    for (int i = 0; i <= steps; ++i) {
        float f = steps ? float(i) / float(steps) : 0.0f;
        plot(int(std::floor(x0 + f * (x1 - x0))), int(std::floor(y0 + f * (y1 - y0))), colour);
    }
}

void ViewportImage::text(const GraphicsWindow::Primitive& p) {
    // A text's point is already in window pixels, so it isn't projected.
    const int left = int(p.points[0].x), top = int(p.points[0].y);
    for (std::size_t i = 0; i < p.text.size(); ++i) {
        const int cellX = left + int(i) * GraphicsWindow::kCharWidth;
        for (int r = 0; r < 9; ++r) {
            // The low five bits are the columns, leftmost highest: 0x10 is column 0, 0x01 column
            // 4.
            std::uint8_t bits = glyphRow(p.text[i], r);
            for (int c = 0; c < 5; ++c)
                if (bits & (0x10 >> c))
                    plot(cellX + c, top + kGlyphTop + r, p.colour);
        }
    }
}

void ViewportImage::plot(int x, int y, const Point3& colour) {
    // The bounds check lets callers plot partly outside the image.
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
        colour_[std::size_t(y) * width_ + x] = colour;
}

std::vector<std::uint8_t> ViewportImage::rgba8() const {
    std::vector<std::uint8_t> out;
    out.reserve(colour_.size() * 4);
    for (const Point3& c : colour_) {
        out.push_back(toByte(c.x));
        out.push_back(toByte(c.y));
        out.push_back(toByte(c.z));
        out.push_back(255);
    }
    return out;
}

}  // namespace lumohost
