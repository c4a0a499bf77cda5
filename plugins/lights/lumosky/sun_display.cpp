// The sun in the viewports: a disc the size the sun shows at its target's distance, with two
// arrows along the light's way, a line to the target and, for a selected sun, the cylinder
// its photons leave through. One routine draws and hit-tests the icon; the boxes hold the
// same points.
#include <cmath>
#include <numbers>

#include <host/graphics_window.h>
#include <host/inode.h>

#include "lumo_sun.h"

namespace LumoUtils {

namespace {

constexpr int kIconSegments = 20;
constexpr int kCylinderSegments = 40;
const Point3 kCylinderColour(0.5f, 0.8f, 0.5f);

// The colour word holds red in its low byte, then green, then blue; 0x00008000 gives green
// 128/255, about 0.5, and no red or blue.
Point3 wireColour(DWORD w) {
    return {(w & 0xff) / 255.0f, ((w >> 8) & 0xff) / 255.0f, ((w >> 16) & 0xff) / 255.0f};
}

void line(GraphicsWindow* gw, const Point3& a, const Point3& b) {
    Point3 seg[2] = {a, b};
    gw->segment(seg, 1);
}

// Draws chords, each starting at the angle where the last ended; 20 segments make chords of 18
// degrees. Call it between startSegments and endSegments.
void circle(GraphicsWindow* gw, float radius, float z, int segments) {
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * std::numbers::pi_v<float> * float(i) / float(segments);
        const float a1 = 2.0f * std::numbers::pi_v<float> * float(i + 1) / float(segments);
        line(gw, {radius * std::cos(a0), radius * std::sin(a0), z},
             {radius * std::cos(a1), radius * std::sin(a1), z});
    }
}

// A missing node or target gives 0, which shrinks the icon's disc and arrows to a point; callers
// need no null test of their own before asking.
float targetDistance(TimeValue t, INode* node) {
    INode* target = node ? node->GetTarget() : nullptr;
    if (!target)
        return 0;
    return Length(node->GetNodeTM(t).GetTrans() - target->GetNodeTM(t).GetTrans());
}

// The disc's radius in the icon: the sun's angular size at the target's distance.
float iconRadius(IParamBlock2* pb, TimeValue t, float distance) {
    // Similar triangles: the sun's radius over its distance, times the distance to the target,
    // then times ten and the size multiplier. Doubling either the multiplier or the target
    // distance doubles the disc.
    return pb->GetFloat(sun_size_multiplier, t) * 10.0f * float(kSunRadiusKm / kSunDistanceKm) *
           distance;
}

// The length of the target line in the node's own (scaled) frame.
float targetLineLength(TimeValue t, INode* node, float distance) {
    // Row 2 of the matrix is the node's z axis, so its length is the z scale. A target 100 away
    // under a scale of 2 gives 50, which the transform stretches back to 100; a zero scale gives 0
    // instead of a division by zero.
    const float zScale = node->GetObjectTM(t).GetRow(2).Length();
    return zScale > 0 ? distance / zScale : 0;
}

// The arrow heads' points, two in the xz and two in the yz plane.
void arrowHeads(float k, Point3 (&p)[4]) {
    // The caller passes a negative k: for -10 the points lie at z -8, 2 units off the axis, behind
    // the tip at -10. Points 0 and 1 make one head, 2 and 3 the other, and drawIcon relies on that
    // pairing.
    p[0] = {0.2f * k, 0, 0.8f * k};
    p[1] = {-0.2f * k, 0, 0.8f * k};
    p[2] = {0, 0.2f * k, 0.8f * k};
    p[3] = {0, -0.2f * k, 0.8f * k};
}

}  // namespace

// Frozen takes precedence over selected for the colour. The window keeps the node's transform on
// return: Display draws the cylinder in it, and both callers must reset it afterwards.
bool LumoSun::drawIcon(TimeValue t, INode* node, GraphicsWindow* gw, bool hitTest) {
    const bool enabled = pblock->GetInt(sun_enabled, t) != 0;
    Point3 colour = node->IsFrozen()   ? GetUIColor(COLOR_FREEZE)
                    : node->Selected() ? GetUIColor(COLOR_SELECTION)
                                       : GetUIColor(COLOR_LIGHT_OBJ);
    if (!enabled)
        colour = colour * 0.25f;
    const float d = targetDistance(t, node);
    const float l = iconRadius(pblock, t, d);
    gw->setTransform(node->GetObjectTM(t));
    gw->setColor(LINE_COLOR, colour);
    gw->startSegments();
    circle(gw, l, 0, kIconSegments);
    line(gw, {-l, 0, 0}, {l, 0, 0});
    line(gw, {0, -l, 0}, {0, l, 0});
    // This is half the diagonal of a square of side l, made negative because the light runs down
    // the local z axis: a radius of 10 gives about -7.07. GetLocalBoundBox repeats the formula, so
    // change both together.
    const float k = -0.5f * std::sqrt(2.0f * l * l);
    line(gw, {0, 0, 0}, {0, 0, k});
    Point3 heads[4];
    arrowHeads(k, heads);
    for (int i = 0; i < 4; i += 2) {
        line(gw, heads[i], {0, 0, k});
        line(gw, {0, 0, k}, heads[i + 1]);
    }
    gw->endSegments();
    const Point3 origin(0, 0, 0);
    // The marker doesn't depend on the radius, so a sun without a target still shows something.
    gw->marker(&origin, CIRCLE_MRKR);

    if (node->GetTarget()) {
        const float f = targetLineLength(t, node, d);
        // On a frozen node the line keeps the freeze colour set above. Otherwise it takes the
        // node's wire colour, unless that is still the default light colour, which is swapped for
        // the target line's; only that default is dimmed when the sun is off.
        if (!node->IsFrozen()) {
            const DWORD wire = node->GetWireColor();
            Point3 c = wireColour(wire);
            if (wire == GetUIColorWire(COLOR_LIGHT_OBJ)) {
                c = GetUIColor(COLOR_TARGET_LINE);
                if (!enabled)
                    c = c * 0.5f;
            }
            gw->setColor(LINE_COLOR, c);
        }
        gw->startSegments();
        // For picking, the line stops a tenth short, at -90 for a length of 100, so a click close
        // to the target doesn't hit the sun's line.
        line(gw, origin, {0, 0, -(hitTest ? 0.9f : 1.0f) * f});
        gw->endSegments();
    }
    return hitTest && gw->checkHitCode();
}

int LumoSun::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
    if (!node || !vpt)
        return 0;
    GraphicsWindow* gw = vpt->getGW();
    drawIcon(t, node, gw, false);
    const float d = targetDistance(t, node);
    // The distance test leaves out suns without a target, whose distance is 0, and targets lying
    // on the sun.
    if (node->Selected() && d >= 1e-6f) {
        const float r = pblock->GetFloat(sun_photon_emit_radius, t);
        gw->setColor(LINE_COLOR, kCylinderColour);
        gw->startSegments();
        circle(gw, r, 0, kCylinderSegments);
        circle(gw, r, -d, kCylinderSegments);
        // Steps of 10 out of 40 segments put the four side lines at 0, 90, 180 and 270 degrees.
        for (int i = 0; i < kCylinderSegments; i += 10) {
            const float a = 2.0f * std::numbers::pi_v<float> * float(i) / float(kCylinderSegments);
            const Point3 rim(r * std::cos(a), r * std::sin(a), 0);
            line(gw, rim, rim + Point3(0, 0, -d));
        }
        gw->endSegments();
    }
    gw->setTransform(Matrix3());
    return 1;
}

int LumoSun::HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p,
                     ViewExp* vpt) {
    if (!node || !vpt)
        return 0;
    GraphicsWindow* gw = vpt->getGW();
    HitRegion region;
    MakeHitRegion(region, type, crossing, 4, p);
    gw->setHitRegion(&region);
    // The render limits are saved because pick mode must not outlast this call. The hit code is
    // cleared before drawing so that an earlier hit can't count for this sun.
    const DWORD limits = gw->getRndLimits();
    gw->setRndLimits((limits & ~DWORD(GW_ILLUM)) | GW_PICK);
    gw->clearHitCode();
    const bool hit = drawIcon(t, node, gw, true);
    gw->setRndLimits(limits);
    gw->setTransform(Matrix3());
    return hit ? 1 : 0;
}

void LumoSun::GetLocalBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box) {
    box.Init();
    const float d = targetDistance(t, node);
    const float l = iconRadius(pblock, t, d);
    const float k = -0.5f * std::sqrt(2.0f * l * l);
    // The corners of the square round the disc enclose the whole circle. At radius 0 they all fall
    // on the origin.
    for (float x : {-l, l})
        for (float y : {-l, l})
            box += Point3(x, y, 0);
    box += Point3(0, 0, k);
    Point3 heads[4];
    arrowHeads(k, heads);
    for (const Point3& h : heads)
        box += h;
    if (!node || !node->GetTarget())
        return;
    const float f = targetLineLength(t, node, d);
    box += Point3(0, 0, -f);
    if (node->Selected()) {
        const float r = pblock->GetFloat(sun_photon_emit_radius, t);
        for (float x : {-r, r})
            for (float y : {-r, r}) {
                box += Point3(x, y, 0);
                box += Point3(x, y, -f);
            }
    }
}

void LumoSun::GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
    Box3 local;
    GetLocalBoundBox(t, node, vpt, local);
    box = node ? local * node->GetObjectTM(t) : local;
}

}  // namespace LumoUtils
