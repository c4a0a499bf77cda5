// A viewport drawn into pixels: the triangles (depth-tested, lit by their normals when the
// window lights), segments, markers and texts a GraphicsWindow recorded, in that order of
// layers.
#pragma once

#include <cstdint>
#include <vector>

#include <host/graphics_window.h>

namespace lumohost {

class ViewportImage {
  public:
    ViewportImage(int width, int height, const Point3& background);

    // Draws what the window recorded, through its projection.
    void draw(const GraphicsWindow& gw);

    int width() const { return width_; }
    int height() const { return height_; }
    Point3 pixel(int x, int y) const { return colour_[std::size_t(y) * width_ + x]; }
    std::vector<std::uint8_t> rgba8() const;

  private:
    void triangle(const ViewProjection& view, const GraphicsWindow::Primitive& p, bool lit);
    void rasterTriangle(const Point3* s, const Point3& colour);
    void line(const ViewProjection& view, Point3 a, Point3 b, const Point3& colour);
    void text(const GraphicsWindow::Primitive& p);
    void marker(const ViewProjection& view, const GraphicsWindow::Primitive& p);
    void plot(int x, int y, const Point3& colour);

    int width_, height_;
    std::vector<Point3> colour_;
    std::vector<float> depth_;
};

}  // namespace lumohost
