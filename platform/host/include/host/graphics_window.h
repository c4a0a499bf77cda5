// The viewport, recorded: objects draw into a GraphicsWindow that keeps what they drew
// (triangles and segments in world space, texts at screen points, with their colours) instead
// of showing it, and in pick mode measures how far the drawing comes to a hit region on the
// screen. A view projects world points to pixels either orthographically (looking down -Z) or
// through a perspective camera.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "host/ipoint2.h"
#include "host/matrix3.h"
#include "host/point3.h"

// Render limits of a window.
constexpr DWORD GW_WIREFRAME = 0x1;
constexpr DWORD GW_ILLUM = 0x2;
constexpr DWORD GW_COLOR_VERTS = 0x400;  // triangles take their corners' colours
constexpr DWORD GW_PICK = 0x1000;

// Hit region kinds.
constexpr int POINT_RGN = 0x0001;
constexpr int RECT_RGN = 0x0002;

// Hit-test types and flags.
constexpr int HITTYPE_POINT = 1;
constexpr int HITTYPE_BOX = 2;
constexpr int HIT_SELONLY = 0x1;    // only what is selected may be hit
constexpr int HIT_UNSELONLY = 0x2;  // only what is not selected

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
constexpr int COLOR_CAMERA_OBJ = 30;
constexpr int COLOR_CAMERA_CONE = 31;
constexpr int COLOR_LIGHT_OBJ = 35;
constexpr int COLOR_TARGET_LINE = 36;
constexpr int COLOR_CAMERA_CLIP = 50;
Point3 GetUIColor(int which);
// The same as a wire colour, 0x00BBGGRR.
DWORD GetUIColorWire(int which);

enum ColorType { LINE_COLOR, FILL_COLOR, TEXT_COLOR };

// The shapes a marker is drawn as, a few pixels across whatever the zoom.
enum MarkerType {
    POINT_MRKR,
    HOLLOW_BOX_MRKR,
    PLUS_SIGN_MRKR,
    ASTERISK_MRKR,
    X_MRKR,
    BIG_BOX_MRKR,
    CIRCLE_MRKR,
    TRIANGLE_MRKR,
    DIAMOND_MRKR,
    SM_HOLLOW_BOX_MRKR,
    SM_CIRCLE_MRKR,
    SM_TRIANGLE_MRKR,
    SM_DIAMOND_MRKR,
    DOT_MRKR,
    SM_DOT_MRKR,
    BOX2_MRKR,
    BOX3_MRKR,
    BOX4_MRKR,
    BOX5_MRKR,
    BOX6_MRKR,
    BOX7_MRKR,
    DOT2_MRKR,
    DOT3_MRKR,
    DOT4_MRKR,
    DOT5_MRKR,
    DOT6_MRKR,
    DOT7_MRKR
};

// World points to pixels: x to the right, y down the screen, z the depth in world units
// (nearer is smaller; zero or less is at or behind a perspective eye).
class ViewProjection {
  public:
    // A top view: `pixelsPerUnit` pixels a world unit, `origin` at pixel (0, 0).
    static ViewProjection Orthographic(float pixelsPerUnit, const Point3& origin = Point3());
    // A top view as users see one: +Y up the screen, `centre` at the middle of the image.
    static ViewProjection Top(float pixelsPerUnit, const Point3& centre, int width, int height);
    // A host camera (it looks down its local -Z, +Y up) with a horizontal field of view
    // (radians) over an image of the size given, as the renderer's camera rays are made.
    static ViewProjection Perspective(const Matrix3& cameraToWorld, float horizontalFov, int width,
                                      int height);

    Point3 toScreen(const Point3& world) const;
    // The world ray through a screen point (direction of unit length).
    void rayThrough(float x, float y, Point3& origin, Point3& direction) const;
    // How many pixels one world unit covers at a world point.
    float pixelsPerUnit(const Point3& world) const;
    bool perspective() const { return perspective_; }

  private:
    bool perspective_ = false;
    Matrix3 toView_;    // world to camera (perspective) or to unscaled screen (orthographic)
    Matrix3 fromView_;  // camera to world
    float scale_ = 1;   // pixels a unit (orthographic) or focal length in pixels (perspective)
    float centreX_ = 0, centreY_ = 0;
};

class GraphicsWindow {
  public:
    enum class Kind { Triangle, Segment, Text, Marker };
    struct Primitive {
        Kind kind;
        Point3 points[3];  // world space; a segment uses the first two, a text the first,
                           // its top-left corner on the screen (pixels and depth)
        Point3 normals[3];
        Point3 colour;
        std::string text;
        // A triangle drawn with a colour at each corner (triangle with colours).
        bool cornerColours = false;
        Point3 colours[3];
        MarkerType marker = POINT_MRKR;  // a marker's shape; its point is the first
    };
    // Text is drawn in a fixed-pitch font of cells this size.
    static constexpr int kCharWidth = 6, kCharHeight = 12;

    explicit GraphicsWindow(const ViewProjection& view = ViewProjection::Orthographic(1.0f))
        : view_(view) {}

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
    // A triangle with a colour at each corner, used when the limits have GW_COLOR_VERTS
    // (otherwise the fill colour).
    void triangle(const Point3* xyz, const Point3* rgb);
    // Segments through `count` points in the line colour, back to the first when closed.
    void polyline(int count, const Point3* xyz, const Point3* rgb, int closed, int* edgeFlags);
    void startSegments() {}
    void segment(const Point3* xyz, int visible);
    void endSegments() {}
    // A marker at an object-space point, in the line colour.
    void marker(const Point3* xyz, MarkerType type);

    // Text: its pixel size, an object-space point to the screen, and text drawn with its
    // top-left corner at a screen point (wText) or at an object-space point (text).
    void getTextExtents(const char* text, SIZE* size) const;
    void wTransPoint(const Point3* xyz, IPoint3* screen) const;
    void wText(const IPoint3* xyz, const char* text);
    void text(const Point3* xyz, const char* text);

    // Pick mode: with GW_PICK in the limits, drawing records nothing and lowers the hit
    // code to the smallest screen distance (pixels) of a primitive within the region's
    // epsilon.
    void setHitRegion(HitRegion* region) { region_ = region ? *region : HitRegion(); }
    void clearHitCode() { hitCode_ = kNoHit; }
    DWORD getHitCode() const { return hitCode_; }
    BOOL checkHitCode() const { return hitCode_ != kNoHit ? TRUE : FALSE; }

    // A window that is not on a screen: each primitive is still placed in the world, then
    // dropped instead of recorded.
    void setDiscard(bool on) { discard_ = on; }

    const std::vector<Primitive>& primitives() const { return drawn_; }
    void clear() { drawn_.clear(); }
    Point3 screenOf(const Point3& world) const { return view_.toScreen(world); }
    const ViewProjection& view() const { return view_; }

  private:
    static constexpr DWORD kNoHit = 0xffffffff;
    void pick(const Point3* world, int count);
    void lowerHitCode(float distance);

    ViewProjection view_;
    Matrix3 transform_;
    DWORD limits_ = GW_ILLUM;
    Point3 lineColour_, fillColour_, textColour_;
    HitRegion region_;
    DWORD hitCode_ = kNoHit;
    bool discard_ = false;
    std::vector<Primitive> drawn_;
};

// SnapPoint and SnapPreview flags.
constexpr DWORD SNAP_IN_3D = 0x0;
constexpr DWORD SNAP_IN_PLANE = 0x1;

// A viewport: its graphics window, its scale and the snaps of the cursor.
class ViewExp {
  public:
    // A top view: `pixelsPerUnit` pixels show one world unit; the viewport is `widthPixels`
    // wide.
    ViewExp(float pixelsPerUnit = 1.0f, int widthPixels = 640, const Point3& origin = Point3());
    // A view through a camera (see ViewProjection::Perspective).
    ViewExp(const ViewProjection& view, int widthPixels, int heightPixels);

    GraphicsWindow* getGW() { return &gw_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The user's size of objects that keep their size on the screen (1 here).
    float NonScalingObjectSize() { return 1.0f; }
    // The width of the world the viewport shows at a world point.
    float GetVPWorldWidth(const Point3& wPoint);
    // World units per 360 pixels at a world point, scaled to the viewport: objects that keep
    // their screen size divide it by 360 (here equal to the world width).
    float GetScreenScaleFactor(const Point3& wPoint) { return GetVPWorldWidth(wPoint); }

    // Snaps apply to points on the construction plane: the world's XY plane, or plane2d's
    // when given. A spacing above 0 snaps them to its grid; 0 turns snapping off.
    void SetSnapSpacing(float spacing) { snapSpacing_ = spacing > 0 ? spacing : 0; }
    // The construction-plane point under the screen point, snapped; `out` is its pixel.
    Point3 SnapPoint(IPoint2 in, IPoint2& out, Matrix3* plane2d = nullptr, DWORD flags = 0);
    // Shows the snapped cursor: recorded as the last preview.
    void SnapPreview(IPoint2 in, IPoint2& out, Matrix3* plane2d = nullptr, DWORD flags = 0);
    // The construction-plane point under the screen point, not snapped.
    Point3 GetPointOnCP(const IPoint2& ps);
    // How far the mouse went from sp1 to sp2 along `dir` (in world units), measured on the
    // construction plane; a direction out of the plane is measured by the screen's height.
    float GetCPDisp(const Point3& base, const Point3& dir, const IPoint2& sp1, const IPoint2& sp2,
                    BOOL snap = FALSE);
    // A length snapped to the snap spacing (unchanged when snapping is off).
    float SnapLength(float length);
    // Whether the construction plane is seen edge-on (never in a top view).
    BOOL IsCPEdgeOnInView();
    int SnapPreviewCount() const { return previews_; }
    IPoint2 LastSnapPreview() const { return lastPreview_; }

  private:
    int width_, height_;
    GraphicsWindow gw_;
    float snapSpacing_ = 0;
    int previews_ = 0;
    IPoint2 lastPreview_;
};
