/*
 * Gives a hair bridge's helper node its viewport icon, its picking and its link to the renderer.
 * Display and HitTest share drawIcon, so what is picked is what is drawn. The renderer side asks
 * for the render object through GetInterface and gets from it an instance, moving or static, that
 * keeps a pointer back to this geometry.
 */
#include "hair_bridge_geom.h"

#include <new>

#include <lumocore/core.h>

#include "hair_bridge_instance.h"

namespace LumoUtils {

namespace {

// Red is in the low byte: 0x0000ff gives (1, 0, 0).
Point3 colourOf(DWORD c) {
    return Point3(float(c & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f,
                  float((c >> 16) & 0xff) / 255.0f);
}

// Only rows 0 to 2 are normalized; the translation row stays, so the icon still sits at its node.
Matrix3 withoutScale(const Matrix3& tm) {
    Matrix3 r = tm;
    for (int i = 0; i < 3; ++i)
        r.SetRow(i, tm.GetRow(i).Normalize());
    return r;
}

}  // namespace

void* HairBridgeGeom::GetInterface(ULONG id) {
    // The cast matters because the pointer leaves as void*: with two base classes, the
    // LumoRenderObject part need not start at this. Nothing is allocated, so ReleaseInterface has
    // nothing to do for this id.
    if (id == LUMO_RENDER_OBJECT_INTERFACE)
        return static_cast<LumoRenderObject*>(this);
    return GeomObject::GetInterface(id);
}

void HairBridgeGeom::ReleaseInterface(ULONG id, void* p) {
    if (id != LUMO_RENDER_OBJECT_INTERFACE)
        GeomObject::ReleaseInterface(id, p);
}

void HairBridgeGeom::drawIcon(TimeValue t, INode* node, ViewExp* vpt) {
    GraphicsWindow* gw = vpt->getGW();
    Matrix3 tm = withoutScale(node->GetObjectTM(t));
    // The icon keeps its size on the screen: 40 units at a 360-unit wide view.
    float scale = vpt->NonScalingObjectSize() * vpt->GetVPWorldWidth(tm.GetTrans()) / 360.0f;
    gw->setTransform(Matrix3::Scale(Point3(scale, scale, scale)) * tm);
    Point3 colour = colourOf(node->GetWireColor());
    // Frozen is tested first and wins over selected.
    if (node->IsFrozen())
        colour = GetUIColor(COLOR_FREEZE);
    else if (node->Selected())
        colour = GetUIColor(COLOR_SELECTION);
    if (gw->getRndLimits() & GW_WIREFRAME)
        return;
    const Point3 a[3] = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}};
    const Point3 b[3] = {{20, 20, 0}, {-20, 20, 0}, {-20, -20, 0}};
    const Point3 n[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Point3 uvw[3] = {};
    gw->setColor(FILL_COLOR, colour);
    gw->startTriangles();
    gw->triangleN(a, n, uvw);
    gw->triangleN(b, n, uvw);
    gw->endTriangles();
}

int HairBridgeGeom::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
    if (node && vpt)
        drawIcon(t, node, vpt);
    return 0;
}

int HairBridgeGeom::HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p,
                            ViewExp* vpt) {
    if (!node || !vpt || !p)
        return 0;
    HitRegion region;
    MakeHitRegion(region, type, crossing, 4, p);
    GraphicsWindow* gw = vpt->getGW();
    DWORD limits = gw->getRndLimits();
    // Pick mode makes the drawing below record hits in the region instead of showing pixels. The
    // old limits go back right after it, since the window is also used for normal drawing.
    gw->setRndLimits((limits | GW_PICK) & ~GW_ILLUM);
    gw->setHitRegion(&region);
    gw->clearHitCode();
    drawIcon(t, node, vpt);
    gw->setRndLimits(limits);
    if (region.type == POINT_RGN || crossing)
        return gw->checkHitCode();
    return 1;
}

ReferenceTarget* HairBridgeGeom::Clone(RemapDir& remap) {
    // This class is abstract, so the class descriptor makes the bridge's own type. The copy refers
    // to the same source node, as the pointer is not passed through remap.
    auto* copy = static_cast<HairBridgeGeom*>(cd_->Create(FALSE));
    copy->wFlag = wFlag;
    copy->sourceNode = sourceNode;
    copy->hairObjectIndex = hairObjectIndex;
    BaseClone(this, copy, remap);
    return copy;
}

int HairBridgeGeom::init(const ObjectState& os, INode* node, LumoCore* core) {
    LumoRenderObject::init(os, node, core);
    return 1;
}

LumoRenderInstance* HairBridgeGeom::newRenderInstance(INode* node, LumoCore* core, int renderID) {
    LumoRenderInstance* inst = nullptr;
    // Without a core the static instance is chosen; if memory runs out, the result is null.
    if (core && core->isMotionBlur())
        inst = new (std::nothrow) HairBridgeInstanceMoving(this, node, core, renderID);
    else
        inst = new (std::nothrow) HairBridgeInstanceStatic(this, node, core, renderID);
    return inst;
}

}  // namespace LumoUtils
