// The viewport, recorded: objects draw into a GraphicsWindow that keeps what they drew
// (triangles and segments in world space, with their colours) instead of showing it, and in
// pick mode measures how far the drawing comes to a hit region on the screen. The view is an
// orthographic projection: world points map to pixels through one affine transform.
#pragma once

#include <vector>

#include <windows.h>

#include "host/ipoint2.h"
#include "host/matrix3.h"
#include "host/point3.h"

// Render limits of a window.
constexpr DWORD GW_WIREFRAME = 0x1;
constexpr DWORD GW_ILLUM = 0x2;
constexpr DWORD GW_PICK = 0x1000;

// Hit region kinds.
constexpr int POINT_RGN = 0x0001;
constexpr int RECT_RGN = 0x0002;

// Hit-test types and flags.
constexpr int HITTYPE_POINT = 1;
constexpr int HITTYPE_BOX = 2;

struct HitRegion {
    int type = POINT_RGN;
    int crossing = 0;
    int epsilon = 0;  // pixels
    IPoint2 pt;       // a point region's point
    IPoint2 rectMin, rectMax;
};

// A point region of `epsilon` pixels around *p (for HITTYPE_POINT), otherwise a box region
// spanning the point and the epsilon around it.
void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, IPoint2* p);

// Colours the host's user interface uses for objects.
constexpr int COLOR_SELECTION = 0;
constexpr int COLOR_FREEZE = 2;
constexpr int COLOR_LIGHT_OBJ = 35;
constexpr int COLOR_TARGET_LINE = 36;
Point3 GetUIColor(int which);
// The same as a wire colour, 0x00BBGGRR.
DWORD GetUIColorWire(int which);

enum ColorType { LINE_COLOR, FILL_COLOR };

class GraphicsWindow {
  public:
    enum class Kind { Triangle, Segment };
    struct Primitive {
        Kind kind;
        Point3 points[3];  // world space; a segment uses the first two
        Point3 normals[3];
        Point3 colour;
    };

    // World (pixels) from world space.
    explicit GraphicsWindow(const Matrix3& worldToScreen = Matrix3()) : toScreen_(worldToScreen) {}

    void setTransform(const Matrix3& objectToWorld) { transform_ = objectToWorld; }
    const Matrix3& getTransform() const { return transform_; }
    DWORD getRndLimits() const { return limits_; }
    void setRndLimits(DWORD limits) { limits_ = limits; }
    void setColor(ColorType which, float r, float g, float b);
    void setColor(ColorType which, const Point3& c) { setColor(which, c.x, c.y, c.z); }

    void startTriangles() {}
    // Three corners in object space with their normals; texture coordinates are not kept.
    void triangleN(const Point3* xyz, const Point3* normals, const Point3* uvw);
    void endTriangles() {}
    void startSegments() {}
    void segment(const Point3* xyz, int visible);
    void endSegments() {}

    // Pick mode: with GW_PICK in the limits, drawing records nothing and lowers the hit
    // code to the smallest screen distance (pixels) of a primitive within the region's
    // epsilon.
    void setHitRegion(HitRegion* region) { region_ = region ? *region : HitRegion(); }
    void clearHitCode() { hitCode_ = kNoHit; }
    DWORD getHitCode() const { return hitCode_; }
    BOOL checkHitCode() const { return hitCode_ != kNoHit ? TRUE : FALSE; }

    const std::vector<Primitive>& primitives() const { return drawn_; }
    void clear() { drawn_.clear(); }
    Point3 screenOf(const Point3& world) const { return world * toScreen_; }
    const Matrix3& worldToScreen() const { return toScreen_; }

  private:
    static constexpr DWORD kNoHit = 0xffffffff;
    void pick(const Point3* world, int count);

    Matrix3 toScreen_;
    Matrix3 transform_;
    DWORD limits_ = GW_ILLUM;
    Point3 lineColour_, fillColour_;
    HitRegion region_;
    DWORD hitCode_ = kNoHit;
    std::vector<Primitive> drawn_;
};

// A viewport: its graphics window and its scale.
class ViewExp {
  public:
    // `pixelsPerUnit` pixels show one world unit; the viewport is `widthPixels` wide.
    ViewExp(float pixelsPerUnit = 1.0f, int widthPixels = 640, const Point3& origin = Point3());

    GraphicsWindow* getGW() { return &gw_; }
    // The user's size of objects that keep their size on the screen (1 here).
    float NonScalingObjectSize() { return 1.0f; }
    // The width of the world the viewport shows at a point (the same everywhere here).
    float GetVPWorldWidth(const Point3& wPoint);

  private:
    float pixelsPerUnit_;
    int width_;
    GraphicsWindow gw_;
};
