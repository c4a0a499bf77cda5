// The IES light in the viewports: its luminous opening, a small arrow down its -Z, the line
// to its target and the web of its distribution (kept at one size on the screen); hit testing
// through the same drawing, and the box around all of it.
#include <cmath>

#include <host/graphics_window.h>
#include <host/inode.h>
#include <host/units.h>

#include "ies_light_desc.h"
#include "lumoies.h"

namespace LumoUtils {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kDegToRad = 0.017453292f;
// Both ends are included, so there are 18 steps: 20 degrees each over a full turn and 10 over a
// half, when the table gives no spacing of its own.
constexpr int kWebSteps = 19;  // vertices each way round the web
// A profile's opening of no size is drawn as three circles this big (metres).
constexpr float kPointMetres = 0.1f;

void line(GraphicsWindow* gw, const Point3& a, const Point3& b) {
    Point3 seg[2] = {a, b};
    gw->segment(seg, 1);
}

// A closed ring of `segments` pieces about `centre` with half-axes ra along a and rb along b.
void ring(GraphicsWindow* gw, const Point3& centre, const Point3& a, float ra, const Point3& b,
          float rb, int segments) {
    // Starts at angle 0 and the loop runs up to i == segments, a full turn, so the last piece ends
    // where the first began.
    Point3 prev = centre + a * ra;
    for (int i = 1; i <= segments; ++i) {
        const float angle = kTwoPi * float(i) / float(segments);
        const Point3 next = centre + a * (ra * std::cos(angle)) + b * (rb * std::sin(angle));
        line(gw, prev, next);
        prev = next;
    }
}

// A cylinder of radius r from -half to +half along `axis`: its side lines and end rings.
void cylinder(GraphicsWindow* gw, const Point3& axis, const Point3& a, const Point3& b, float r,
              float half) {
    for (float end : {-half, half})
        ring(gw, axis * end, a, r, b, r, 16);
    // These are the angles of the 16-piece end rings, so the side lines meet the rings at their
    // corners.
    for (int i = 0; i < 16; ++i) {
        const float angle = kTwoPi * float(i) / 16.0f;
        const Point3 side = a * (r * std::cos(angle)) + b * (r * std::sin(angle));
        line(gw, side - axis * half, side + axis * half);
    }
}

const Point3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

void drawShape(GraphicsWindow* gw, const IESProfile& profile, float unitsPerMetre) {
    int shape = kIESPoint;
    // The call also sets `shape`, which the signs of the dimensions encode. They come in metres;
    // below, the signs are dropped and the sizes halved, as the rings take half-axes: a width of
    // -0.2 m at 100 units per metre gives w = 10.
    const Point3 dims = profile.getShapeDims(shape) * unitsPerMetre;
    const float W = dims.x, L = dims.y, H = dims.z;
    const float w = std::fabs(W) / 2, l = std::fabs(L) / 2, h = std::fabs(H) / 2;
    switch (shape) {
        case kIESRectangle: {
            // The corners go round in order, so joining each to the next, modulo 4, closes the
            // outline without crossing it.
            const Point3 c[4] = {
                {-W / 2, -L / 2, 0}, {W / 2, -L / 2, 0}, {W / 2, L / 2, 0}, {-W / 2, L / 2, 0}};
            for (int i = 0; i < 4; ++i)
                line(gw, c[i], c[(i + 1) % 4]);
            break;
        }
        // A circle carries its diameter in the width alone and its length is 0, so w serves for
        // both axes; the sphere does the same.
        case kIESCircle:
            ring(gw, {}, kX, w, kY, w, 20);
            break;
        case kIESEllipseLength:
        case kIESEllipseWidth:
            ring(gw, {}, kX, w, kY, l, 20);
            break;
        case kIESSphere:
            ring(gw, {}, kX, w, kY, w, 20);
            ring(gw, {}, kY, w, kZ, w, 20);
            ring(gw, {}, kZ, w, kX, w, 20);
            break;
        case kIESEllipsoidLength:
        case kIESEllipsoidWidth:
            ring(gw, {}, kX, w, kY, l, 20);
            ring(gw, {}, kY, l, kZ, h, 20);
            ring(gw, {}, kZ, h, kX, w, 20);
            break;
        case kIESVerticalCylinder:
            cylinder(gw, kZ, kX, kY, w, h);
            break;
        // A lying cylinder has its diameter in the height, so h is the radius and l the
        // half-length along Y. The upright one above has its diameter in the width instead.
        case kIESHorizontalCylinderLength:
            cylinder(gw, kY, kZ, kX, h, l);
            break;
        case kIESHorizontalCylinderWidth:
            cylinder(gw, kX, kY, kZ, h, w);
            break;
        default: {
            // Half the size, as it is a radius: with centimetres, 0.1 * 100 / 2 gives 5 units.
            const float r = kPointMetres * unitsPerMetre / 2;
            ring(gw, {}, kX, r, kY, r, 20);
            ring(gw, {}, kY, r, kZ, r, 20);
            ring(gw, {}, kZ, r, kX, r, 20);
            break;
        }
    }
}

// An arrow down -Z, 0.07 units long, and a marker where the light is.
void drawIcon(GraphicsWindow* gw) {
    const Point3 tip(0, 0, -0.07071068f);
    line(gw, {}, tip);
    // Two barbs in the XZ plane and two in the YZ plane, so the arrow can be read from any side.
    for (const Point3& side : {kX, kY}) {
        line(gw, side * 0.014142136f + Point3(0, 0, -0.056568544f), tip);
        line(gw, tip, side * -0.014142136f + Point3(0, 0, -0.056568544f));
    }
    const Point3 origin;
    gw->marker(&origin, CIRCLE_MRKR);
}

Point3 wireColour(DWORD w) {
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128 / 255 and blue 1.
    return Point3(float(w & 0xff), float((w >> 8) & 0xff), float((w >> 16) & 0xff)) / 255.0f;
}

// The distance to the target in the node's own units along its z.
float targetDistance(INode* node, TimeValue t) {
    INode* target = node->GetTarget();
    if (!target)
        return 0;
    const Matrix3 tm = node->GetObjectTM(t);
    // The line is drawn under the node's transform, which scales it again, so the world distance
    // is divided by the z scale: 100 units away at a scale of 2 gives 50. A z axis of no length
    // gives 0 instead of a division by zero.
    const float zLength = tm.GetRow(2).Length();
    const float d = Length(target->GetNodeTM(t).GetTrans() - tm.GetTrans());
    return zLength > 0 ? d / zLength : 0;
}

// One angle of the web: step k of `steps` over `full` degrees, spread over a table of angles
// so that the web's lines follow the table's own spacing.
float webAngle(int k, float full, const std::vector<float>& table) {
    const int n = int(table.size());
    // An empty table or a single angle has no range, and its steps are then spread evenly. The
    // size test also keeps back() and front() off an empty table.
    const float range = n > 1 ? table.back() - table.front() : 0;
    if (!(range > 0))
        return full * float(k) / float(kWebSteps - 1);
    // g counts how often the table's range has been passed; its whole part shifts the angle and
    // its fraction is a position among the entries. For {0, 30, 90} over 360 degrees, step 3 gives
    // g = 0.667, f = 1.333 and an angle of 50; step 9 gives g = 2 and so 180.
    const float g = float(k) / float(kWebSteps - 1) * full / range;
    const float whole = std::trunc(g);
    const float f = (g - whole) * float(n - 1);
    const int q = int(f);
    // Interpolates between entry q and the next by the fraction of f; the test on q keeps table[q
    // + 1] inside the table.
    const float angle =
        q < n - 1 ? table[q] * (1 - (f - float(q))) + table[q + 1] * (f - float(q)) : table.back();
    return range * whole + angle;
}

}  // namespace

void LumoIES::buildDistributionWeb() {
    // Set before anything can fail, so that a missing or broken file is not tried again at every
    // redraw. The emptied mesh and zero scale then make showsWeb answer false until a new file
    // clears the flag.
    webBuilt = true;
    webMesh = Mesh();
    webScale = 0;
    reloadProfile(false);
    if (!profileLoaded || profileFailed || !profile.hasTable())
        return;
    webMesh.setNumVerts(kWebSteps * kWebSteps);
    for (int i = 0; i < kWebSteps; ++i) {
        const float theta = webAngle(i, 360, profile.verticalAngles) * kDegToRad;
        for (int j = 0; j < kWebSteps; ++j) {
            const float alpha = profile.horizontalAngles.size() == 1
                                    ? float(j) * 3.1415927f / float(kWebSteps - 1)
                                    : webAngle(j, 180, profile.horizontalAngles) * kDegToRad;
            // Theta turns about Z and alpha leans away from +Z: alpha 0 gives +Z whatever theta
            // is, and theta 0 with alpha at 90 degrees gives +Y.
            const Point3 dir(std::sin(theta) * std::sin(alpha), std::cos(theta) * std::sin(alpha),
                             std::cos(alpha));
            // Row i holds one theta and column j one alpha. The vertex lies as far from the origin
            // as the candela in its direction.
            webMesh.setVert(kWebSteps * i + j,
                            dir * profile.evalCandela(dir, kCandelaSmooth, false));
        }
    }
    webMesh.setNumFaces((kWebSteps - 1) * kWebSteps * 2);
    int f = 0;
    for (int i = 1; i < kWebSteps; ++i)
        for (int j = 0; j < kWebSteps; ++j) {
            // Columns wrap from the last to the first, which makes 19 quads a row and 18 * 19 * 2
            // = 684 faces. Rows do not wrap, as theta has already gone full circle.
            const int j2 = (j + 1) % kWebSteps;
            const auto v = [](int a, int b) { return std::uint32_t(kWebSteps * a + b); };
            webMesh.faces[f].setVerts(v(i - 1, j), v(i, j), v(i - 1, j2));
            // The edge shared by the quad's two triangles is hidden in both, here the second and
            // in the next face the first, so draw shows a grid without diagonals.
            webMesh.faces[f++].setEdgeVisFlags(1, 0, 1);
            webMesh.faces[f].setVerts(v(i - 1, j2), v(i, j), v(i, j2));
            webMesh.faces[f++].setEdgeVisFlags(0, 1, 1);
        }
    webMesh.buildNormals();
    // An all-zero table has a web of no size: nothing to scale to the screen.
    const float diagonal = Length(webMesh.getBoundingBox().Width());
    webScale = diagonal > 0 ? 0.05f / diagonal : 0;
}

Matrix3 LumoIES::webTransform(TimeValue t, INode* node, ViewExp* vpt, bool withNode) {
    const Matrix3 tm = node->GetObjectTM(t);
    float size = webScale;
    // The view's world width at the light cancels the zoom: twice the width doubles the web in the
    // world and leaves it the same on the screen.
    if (vpt)
        size *= vpt->NonScalingObjectSize() * vpt->GetVPWorldWidth(tm.GetTrans());
    Matrix3 web =
        Matrix3::Scale({size, size, size}) * iesRotation(pblock->GetFloat(ies_rotation_X, t),
                                                         pblock->GetFloat(ies_rotation_Y, t),
                                                         pblock->GetFloat(ies_rotation_Z, t));
    if (!withNode)
        return web;
    // The axes are made unit length so that a scaled node does not stretch the web; the position
    // row is kept.
    Matrix3 frame = tm;
    for (int i = 0; i < 3; ++i)
        frame.SetRow(i, tm.GetRow(i).Normalize());
    return web * frame;
}

bool LumoIES::showsWeb(TimeValue t) {
    if (!pblock->GetInt(ies_show_distribution, t))
        return false;
    // The web is built on first need, so either a redraw or a bounding box request may be what
    // loads the file.
    if (!webBuilt)
        buildDistributionWeb();
    return webMesh.getNumFaces() > 0 && webScale > 0;
}

void LumoIES::draw(TimeValue t, INode* node, ViewExp* vpt) {
    GraphicsWindow* gw = vpt->getGW();
    const bool enabled = pblock->GetInt(ies_enabled, t) != 0;
    const float dim = enabled ? 1.0f : 0.25f;
    const bool stateColour = node->IsFrozen() || node->Selected();
    const Point3 colour = node->IsFrozen()   ? GetUIColor(COLOR_FREEZE)
                          : node->Selected() ? GetUIColor(COLOR_SELECTION)
                                             : GetUIColor(COLOR_LIGHT_OBJ) * dim;
    gw->setColor(LINE_COLOR, colour);
    gw->setTransform(node->GetObjectTM(t));
    const float unitsPerMetre = float(1.0 / GetMasterScale(UNITS_METERS));
    drawShape(gw, profile, unitsPerMetre);
    drawIcon(gw);
    if (node->GetTarget()) {
        Point3 lineColour = colour;
        if (!stateColour) {
            const DWORD wire = node->GetWireColor();
            // A wire colour still equal to the host's light colour counts as unset and gives the
            // target line's own colour; any other is used for the line, undimmed.
            lineColour = wire == GetUIColorWire(COLOR_LIGHT_OBJ)
                             ? GetUIColor(COLOR_TARGET_LINE) * (enabled ? 1.0f : 0.5f)
                             : wireColour(wire);
        }
        gw->setColor(LINE_COLOR, lineColour);
        line(gw, {}, {0, 0, -targetDistance(node, t)});
        // The web below is drawn in the light's colour, not in that of the target line.
        gw->setColor(LINE_COLOR, colour);
    }
    if (showsWeb(t)) {
        // This replaces the node's transform, so whatever is drawn in the node's space has to come
        // before it.
        gw->setTransform(webTransform(t, node, vpt, true));
        for (const Face& face : webMesh.faces)
            for (int e = 0; e < 3; ++e)
                if (face.getEdgeVis(e))
                    line(gw, webMesh.getVert(int(face.v[e])),
                         webMesh.getVert(int(face.v[(e + 1) % 3])));
    }
}

int LumoIES::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
    if (!node || !vpt)
        return 0;
    draw(t, node, vpt);
    return 0;
}

int LumoIES::HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p,
                     ViewExp* vpt) {
    if (!node || !vpt || !p)
        return 0;
    GraphicsWindow* gw = vpt->getGW();
    // The window is shared with normal drawing, so its limits are saved here and put back after
    // the pick. The hit code is cleared before draw, or an earlier hit would be reported as this
    // light's.
    const DWORD limits = gw->getRndLimits();
    HitRegion region;
    MakeHitRegion(region, type, crossing, 4, p);
    gw->setHitRegion(&region);
    gw->setRndLimits((limits & ~DWORD(0x1102)) | GW_PICK);
    gw->clearHitCode();
    draw(t, node, vpt);
    const int hit = gw->checkHitCode();
    gw->setRndLimits(limits);
    return hit;
}

void LumoIES::GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
    box.Init();
    // The box is wanted in the node's own space, so the web's transform is taken without the
    // node's frame.
    if (node && showsWeb(t))
        box = webMesh.getBoundingBox() * webTransform(t, node, vpt, false);
    const float unitsPerMetre = float(1.0 / GetMasterScale(UNITS_METERS));
    int shape = kIESPoint;
    const Point3 d = profile.getShapeDims(shape) * (unitsPerMetre / 2);
    const float W = std::fabs(d.x), L = std::fabs(d.y), H = std::fabs(d.z);
    Point3 e;
    switch (shape) {
        case kIESRectangle:
        case kIESEllipseLength:
        case kIESEllipseWidth:
            e = {W, L, 0};
            break;
        case kIESCircle:
            e = {W, W, 0};
            break;
        case kIESSphere:
            e = {W, W, W};
            break;
        case kIESVerticalCylinder:
            e = {W, W, H};
            break;
        case kIESHorizontalCylinderLength:
            e = {H, L, H};
            break;
        case kIESHorizontalCylinderWidth:
            e = {W, H, H};
            break;
        case kIESEllipsoidLength:
        case kIESEllipsoidWidth:
            e = {W, L, H};
            break;
        default:
            e = {kPointMetres * unitsPerMetre, kPointMetres * unitsPerMetre, 0};
            break;
    }
    box += e;
    box += -e;
    // The tip and barbs of an arrow in drawIcon's proportions, 0.2 to the side and 0.8 along, but
    // sized by the opening: e = (0.1, 0.1, 0) gives s = -0.0707, the icon's own length.
    const float s = -0.5f * std::sqrt(e.x * e.x + e.y * e.y);
    for (const Point3& p :
         {Point3(0, 0, s), Point3(0.2f * s, 0, 0.8f * s), Point3(-0.2f * s, 0, 0.8f * s),
          Point3(0, 0.2f * s, 0.8f * s), Point3(0, -0.2f * s, 0.8f * s)})
        box += p;
    // The same end point as draw gives the target line, so the line stays inside the box.
    if (node && node->GetTarget())
        box += Point3(0, 0, -targetDistance(node, t));
}

}  // namespace LumoUtils
