// The camera in the viewports: its icon (a body and a lens, kept at a constant size on the
// screen), the line to its target, the near, far and focus surfaces of its depth of field and
// its clipping planes; hit testing and bounding boxes of the same shapes.
#include <cmath>

#include "camera_display.h"
#include "lumo_camera.h"

namespace {

struct IconMesh {
    Point3 verts[16];
    int tris[24][3];
};

// 16 vertices and 24 triangles: a box body and a widening lens, turned by pi about x so that
// the lens points down -z, where the camera looks.
const IconMesh& cameraIcon() {
    static const IconMesh mesh = [] {
        IconMesh m;
        auto corners = [&](int first, float half, float z) {
            for (int i = 0; i < 4; ++i)
                m.verts[first + i] = Point3(i & 1 ? half : -half, i & 2 ? half : -half, z);
        };
        corners(0, 6.4f, -5);
        corners(4, 6.4f, 5);
        corners(8, 3.2f, 5);
        corners(12, 5.12f, 11.4f);
        const int body[12][3] = {{0, 2, 3}, {3, 1, 0}, {2, 0, 4}, {4, 6, 2}, {3, 2, 6}, {6, 7, 3},
                                 {1, 3, 7}, {7, 5, 1}, {0, 1, 5}, {5, 4, 0}, {4, 5, 7}, {7, 6, 4}};
        for (int t = 0; t < 12; ++t)
            for (int k = 0; k < 3; ++k) {
                m.tris[t][k] = body[t][k];
                m.tris[12 + t][k] = body[t][k] + 8;
            }
        for (Point3& v : m.verts)
            v = Point3(v.x, -v.y, -v.z);
        return m;
    }();
    return mesh;
}

// Draws (or, in pick mode, tests) the visible edges of the icon: in each triangle the first
// to the second and the second to the third vertex; the third edge is a quad's diagonal.
void drawIcon(GraphicsWindow* gw) {
    const IconMesh& m = cameraIcon();
    gw->startSegments();
    for (const auto& t : m.tris)
        for (int e = 0; e < 2; ++e) {
            Point3 seg[2] = {m.verts[t[e]], m.verts[t[e + 1]]};
            gw->segment(seg, 1);
        }
    gw->endSegments();
}

void line(GraphicsWindow* gw, const Point3& a, const Point3& b) {
    Point3 seg[2] = {a, b};
    gw->segment(seg, 1);
}

// Grid lines through a 9 x 9 set of points: nine rows and nine columns of eight segments.
void drawGrid(GraphicsWindow* gw, const Point3 (&p)[9][9]) {
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 8; ++j) {
            line(gw, p[i][j], p[i][j + 1]);
            line(gw, p[j][i], p[j + 1][i]);
        }
}

}  // namespace

DofPoints LumoCamera::computeDofDisplayPoints(double a, double b, const float up[2],
                                              const float view[3]) {
    const PhysicalCameraParams& p = ownParams;
    LumoUtils::CameraSpaceRay r =
        LumoUtils::cameraSpaceRay(a, b, 0, 0, nullptr, p.imageDistance, p, nullptr, up, view);
    Point3 o(float(r.origin[0]), float(r.origin[1]), float(r.origin[2]));
    Point3 d(r.dir[0], r.dir[1], r.dir[2]);
    double c = 2.5e-5 / getMetersPerUnit();  // 0.025 mm circle of confusion
    double H = double(p.focalLength) * p.focalLength / (c * p.fNumber);
    double s = p.focusDistance;
    double nearF = H / (H + s);
    // At or past the hyperfocal distance the far surface would lie at infinity.
    double farF = H > s ? H / (H - s) : nearF;
    return {o + d * float(nearF), o + d * float(farF), o + d};
}

Matrix3 LumoCamera::getIconTM(TimeValue t, INode* node, ViewExp* vpt) {
    Matrix3 tm = node->GetObjectTM(t);
    Point3 pos = tm.GetTrans();
    float scale = vpt->NonScalingObjectSize() * vpt->GetVPWorldWidth(pos) / 360.0f;
    for (int i = 0; i < 3; ++i)
        tm.SetRow(i, tm.GetRow(i).Normalize() * scale);
    return tm;
}

bool LumoCamera::showsDofSurfaces(INode* node) {
    int cone = pblock->GetInt(pc_show_camera_cone, 0);
    return cone != 2 && (node->Selected() || cone == 1);
}

int LumoCamera::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
    GraphicsWindow* gw = vpt->getGW();
    DWORD limits = gw->getRndLimits();
    gw->setTransform(getIconTM(t, node, vpt));
    Point3 colour;
    if (node->Selected()) {
        colour = GetUIColor(COLOR_SELECTION);
    } else {
        DWORD w = node->GetWireColor();
        colour =
            Point3((w & 0xff) / 255.0f, ((w >> 8) & 0xff) / 255.0f, ((w >> 16) & 0xff) / 255.0f);
    }
    gw->setColor(LINE_COLOR, colour);
    drawIcon(gw);

    gw->setRndLimits(0x200001);
    Matrix3 tm = node->GetObjectTM(t);
    gw->setTransform(tm);
    gw->setColor(LINE_COLOR, GetUIColor(COLOR_TARGET_LINE));
    gw->startSegments();
    line(gw, Point3(), Point3(0, 0, -GetTDist(t)));
    gw->endSegments();

    if (showsDofSurfaces(node)) {
        fillCameraParams(t, ownParams, nullptr, 0);
        const float up[2] = {tm.GetRow(1).Normalize().x, tm.GetRow(1).Normalize().y};
        Point3 z = tm.GetRow(2).Normalize();
        const float view[3] = {z.x, z.y, z.z};
        Point3 nearP[9][9], farP[9][9], focusP[9][9];
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j) {
                DofPoints d = computeDofDisplayPoints(i / 8.0 - 0.5, j / 8.0 - 0.5, up, view);
                nearP[i][j] = d.nearPoint;
                farP[i][j] = d.farPoint;
                focusP[i][j] = d.focusPoint;
            }
        gw->startSegments();
        gw->setColor(LINE_COLOR, GetUIColor(COLOR_TARGET_LINE));
        for (int c = 0; c < 4; ++c)
            line(gw, Point3(), farP[c & 1 ? 8 : 0][c & 2 ? 8 : 0]);
        gw->setColor(LINE_COLOR, GetUIColor(COLOR_CAMERA_CONE));
        drawGrid(gw, nearP);
        drawGrid(gw, farP);
        gw->setColor(LINE_COLOR, GetUIColor(COLOR_TARGET_LINE));
        drawGrid(gw, focusP);
        gw->endSegments();
    }
    gw->setRndLimits(limits);
    gw->setTransform(Matrix3());
    return 1;
}

int LumoCamera::HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p,
                        ViewExp* vpt) {
    GraphicsWindow* gw = vpt->getGW();
    DWORD limits = gw->getRndLimits();
    gw->setRndLimits((limits | GW_PICK) & ~DWORD(GW_ILLUM));
    HitRegion region;
    MakeHitRegion(region, type, crossing, 4, p);
    gw->setHitRegion(&region);
    gw->clearHitCode();
    gw->setTransform(getIconTM(t, node, vpt));
    drawIcon(gw);
    bool hit = gw->checkHitCode();
    if (!hit) {
        gw->setTransform(node->GetObjectTM(t));
        gw->clearHitCode();
        line(gw, Point3(), Point3(0, 0, -GetTDist(t)));
        hit = gw->checkHitCode();
    }
    gw->setRndLimits(limits);
    return hit ? 1 : 0;
}

void LumoCamera::GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
    box.Init();
    float scale = 1;
    if (node && vpt) {
        Matrix3 icon = getIconTM(t, node, vpt);
        scale = icon.GetRow(0).Length();
    }
    for (const Point3& v : cameraIcon().verts)
        box += v * scale;
    box += Point3(0, 0, -GetTDist(t));
    if (node && showsDofSurfaces(node)) {
        fillCameraParams(t, ownParams, nullptr, 0);
        const float up[2] = {0, 1}, view[3] = {0, 0, 1};
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                DofPoints d = computeDofDisplayPoints(i / 4.0 - 0.5, j / 4.0 - 0.5, up, view);
                box += d.nearPoint;
                box += d.farPoint;
                box += d.focusPoint;
            }
    }
}
