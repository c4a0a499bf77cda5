// The camera in the viewports: its icon (a body and a lens, kept at a constant size on the
// screen), the line to its target, the near, far and focus surfaces of its depth of field and
// its clipping planes; hit testing and bounding boxes of the same shapes.
#include <cmath>

#include <cstdint>

#include <host/mesh.h>

#include "camera_display.h"
#include "lumo_camera.h"

namespace {

// 16 vertices and 24 triangles: a box body and a widening lens, turned by pi about x so that
// the lens points down -z, where the camera looks. In each triangle the edges from the first
// to the second and from the second to the third vertex show; the third is a quad's diagonal.
void buildCameraIconMesh(Mesh& m) {
    m.setNumVerts(16);
    auto corners = [&](int first, float half, float z) {
        for (int i = 0; i < 4; ++i)
            m.setVert(first + i, Point3(i & 1 ? half : -half, i & 2 ? half : -half, z));
    };
    corners(0, 6.4f, -5);
    corners(4, 6.4f, 5);
    corners(8, 3.2f, 5);
    corners(12, 5.12f, 11.4f);
    const std::uint32_t body[12][4] = {{0, 2, 3, 1},  {3, 1, 0, 1},  {2, 0, 4, 2},  {4, 6, 2, 2},
                                       {3, 2, 6, 4},  {6, 7, 3, 4},  {1, 3, 7, 8},  {7, 5, 1, 8},
                                       {0, 1, 5, 16}, {5, 4, 0, 16}, {4, 5, 7, 32}, {7, 6, 4, 32}};
    m.setNumFaces(24);
    for (int t = 0; t < 12; ++t)
        for (int part = 0; part < 2; ++part) {
            Face& f = m.faces[std::size_t(t + 12 * part)];
            std::uint32_t o = 8u * std::uint32_t(part);
            f.setVerts(body[t][0] + o, body[t][1] + o, body[t][2] + o);
            f.smGroup = body[t][3];
            f.setEdgeVisFlags(1, 1, 0);
        }
    for (Point3& v : m.verts)
        v = Point3(v.x, -v.y, -v.z);
    m.buildNormals();
    m.EnableEdgeList(1);
}

// Built by the first camera that asks, kept while the deliverable is loaded.
const Mesh& cameraIcon() {
    static const Mesh mesh = [] {
        Mesh m;
        buildCameraIconMesh(m);
        return m;
    }();
    return mesh;
}

// Draws (or, in pick mode, tests) the visible edges of the icon as two-point lines, each
// once, though two triangles share it.
void drawIcon(GraphicsWindow* gw) {
    const Mesh& m = cameraIcon();
    gw->startSegments();
    for (const MeshEdge& e : m.edges())
        if (e.visible) {
            Point3 seg[2] = {m.getVert(int(e.v[0])), m.getVert(int(e.v[1]))};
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

ClipPoints LumoCamera::computeClipDisplayPoints(TimeValue t, double a, double b, const float up[2],
                                                const float view[3]) {
    const PhysicalCameraParams& p = ownParams;
    LumoUtils::CameraSpaceRay r =
        LumoUtils::cameraSpaceRay(a, b, 0, 0, nullptr, p.imageDistance, p, nullptr, up, view);
    LumoUtils::CameraSpaceRay axis =
        LumoUtils::cameraSpaceRay(0, 0, 0, 0, nullptr, p.imageDistance, p, nullptr, up, view);
    Point3 o(float(r.origin[0]), float(r.origin[1]), float(r.origin[2]));
    Point3 dn = Point3(r.dir[0], r.dir[1], r.dir[2]).Normalize();
    Point3 da = Point3(axis.dir[0], axis.dir[1], axis.dir[2]).Normalize();
    // Along the ray, the planes across the axis lie 1 / cos farther than on it.
    float e = DotProd(dn, da);
    return {o + dn * (GetClipDist(t, 1) / e), o + dn * (GetClipDist(t, 2) / e)};
}

void LumoCamera::computeDisplayBox(TimeValue t, const Matrix3& tm, Box3& box) {
    fillCameraParams(t, ownParams, nullptr, 0);
    const float up[2] = {0, 1}, view[3] = {0, 0, 1};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            DofPoints d = computeDofDisplayPoints(i / 4.0 - 0.5, j / 4.0 - 0.5, up, view);
            box += d.nearPoint * tm;
            box += d.farPoint * tm;
            box += d.focusPoint * tm;
        }
    if (!GetManualClip())
        return;
    for (int c = 0; c < 4; ++c) {
        ClipPoints clip =
            computeClipDisplayPoints(t, c & 1 ? 0.5 : -0.5, c & 2 ? 0.5 : -0.5, up, view);
        box += clip.nearPoint * tm;
        box += clip.farPoint * tm;
    }
}

Matrix3 LumoCamera::getIconTM(TimeValue t, INode* node, ViewExp* vpt) {
    Matrix3 tm = node->GetObjectTM(t);
    Point3 pos = tm.GetTrans();
    float scale = vpt ? vpt->NonScalingObjectSize() * vpt->GetVPWorldWidth(pos) / 360.0f : 1.0f;
    for (int i = 0; i < 3; ++i)
        tm.SetRow(i, tm.GetRow(i).Normalize() * scale);
    return tm;
}

bool LumoCamera::showsDofSurfaces(INode* node) {
    int cone = pblock->GetInt(pc_show_camera_cone, 0);
    return cone != 2 && (node->Selected() || cone == 1);
}

int LumoCamera::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
    UpdateTargDistance(t, node);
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
        if (GetManualClip()) {
            for (int i = 0; i < 9; ++i)
                for (int j = 0; j < 9; ++j) {
                    ClipPoints c =
                        computeClipDisplayPoints(t, i / 8.0 - 0.5, j / 8.0 - 0.5, up, view);
                    nearP[i][j] = c.nearPoint;
                    farP[i][j] = c.farPoint;
                }
            gw->setColor(LINE_COLOR, GetUIColor(COLOR_CAMERA_CLIP));
            drawGrid(gw, nearP);
            drawGrid(gw, farP);
        }
        gw->endSegments();
    }
    gw->setRndLimits(limits);
    gw->setTransform(Matrix3());
    return 1;
}

int LumoCamera::HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p,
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
    INode* target = node->GetTarget();
    // Picking among the selection, the line stands for the camera and its target together:
    // it may be hit only when both are selected.
    bool lineMayHit = !(flags & HIT_SELONLY) || !target || target->Selected();
    if (!hit && lineMayHit) {
        gw->setTransform(node->GetObjectTM(t));
        gw->clearHitCode();
        line(gw, Point3(), Point3(0, 0, -GetTDist(t)));
        hit = gw->checkHitCode();
        if (hit)
            node->SetTargetNodePair(1);
    }
    gw->setRndLimits(limits);
    return hit ? 1 : 0;
}

void LumoCamera::GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
    if (node)
        UpdateTargDistance(t, node);
    box.Init();
    float scale = node ? getIconTM(t, node, vpt).GetRow(0).Length() : 1.0f;
    box += cameraIcon().getBoundingBox() * Matrix3::Scale(Point3(scale, scale, scale));
    if (extDispFlags & EXT_DISP_ONLY_SELECTED)
        box += Point3(0, 0, -GetTDist(t));
    if (node && showsDofSurfaces(node))
        computeDisplayBox(t, Matrix3(), box);
}

void LumoCamera::GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
    box.Init();
    if (!node)
        return;
    UpdateTargDistance(t, node);
    Matrix3 icon = getIconTM(t, node, vpt);
    // Zooming to extents frames the camera's place, not its screen-sized icon.
    if (extDispFlags & EXT_DISP_ZOOM_EXT)
        box += icon.GetTrans();
    else
        for (const Point3& v : cameraIcon().verts)
            box += v * icon;
    Matrix3 tm = node->GetObjectTM(t);
    box += Point3(0, 0, -GetTDist(t)) * tm;
    if (showsDofSurfaces(node))
        computeDisplayBox(t, tm, box);
}
