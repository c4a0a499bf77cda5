/*
 * Implements the host-facing side of the fur: three parameter blocks held as references, the
 * change messages they send, and the viewport preview grown from them. A block change only marks
 * the preview out of date. The hairs are regrown by the next Display that is due to do so, or at
 * once by a forced buildPreview. Drawing, hit testing and the world box then read the same cached
 * result, whose points are in world space.
 */
#include "lumofur.h"

#include <plugin_entry.h>

#include <viewport_icon.h>
#include "lumofur_classdesc.h"
#include "resource.h"

LumoFur::LumoFur() {
    GetLumoFurDesc()->MakeAutoParamBlocks(this);
}

LumoFur::~LumoFur() = default;

Class_ID LumoFur::ClassID() {
    return LUMOFUR_CLASS_ID;
}

void LumoFur::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    GetLumoFurDesc()->BeginEditParams(ip, this, flags, prev);
}

void LumoFur::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    GetLumoFurDesc()->EndEditParams(ip, this, flags, next);
}

MSTR LumoFur::SubAnimName(int i) {
    // Ordered by block index, so a new block needs its name at the same position. GetString can
    // give null, which becomes an empty string below.
    static const int names[kNumBlocks] = {IDS_PARAMETERS, IDS_MAPS, IDS_VIEWPORT_DISPLAY};
    const char* text = i >= 0 && i < kNumBlocks ? GetString(names[i]) : nullptr;
    return text ? text : "";
}

IParamBlock2* LumoFur::GetParamBlockByID(BlockID id) {
    for (IParamBlock2* pb : pblocks_)
        if (pb && pb->ID() == id)
            return pb;
    return nullptr;
}

void LumoFur::SetReference(int i, ReferenceTarget* target) {
    // An index out of range is ignored, and a target that is not a parameter block leaves the slot
    // null.
    if (i >= 0 && i < kNumBlocks)
        pblocks_[i] = dynamic_cast<IParamBlock2*>(target);
}

RefResult LumoFur::NotifyRefChanged(Interval, ReferenceTarget* target, PartID& part,
                                    RefMessage message) {
    if (message != REFMSG_CHANGE)
        return REF_SUCCEED;
    // The null check is needed because an empty slot would otherwise equal a null target.
    if (target && target == pblocks_[lumofur_params]) {
        IParamBlock2* params = pblocks_[lumofur_params];
        if (IParamMap2* map = params->GetMap();
            map && LumoFurChangesEnableState(params->LastNotifyParamID()))
            LumoFurEnableControls(params, map, GetCOREInterface()->GetTime());
        GetLumoFurDesc()->InvalidateUI(params->GetDesc());
        // No real frame time equals this value, so buildPreview no longer takes the hairs as
        // current.
        preview_.time = TIME_NegInfinity;
        // The source node moving (its transform alone) keeps the mesh the preview grows on.
        if (part != PART_TM)
            preview_.snapshot.drop();
    } else if (target &&
               (target == pblocks_[lumofur_maps] || target == pblocks_[lumofur_display])) {
        // Maps and display settings do not alter the source mesh, so its snapshot is kept.
        preview_.time = TIME_NegInfinity;
    }
    return REF_SUCCEED;
}

ReferenceTarget* LumoFur::Clone(RemapDir& remap) {
    auto* copy = new LumoFur;
    BaseClone(this, copy, remap);
    // The new fur already has blocks from its constructor; these calls put clones of this fur's
    // blocks in their place.
    for (int i = 0; i < kNumBlocks; ++i)
        copy->ReplaceReference(i, remap.CloneRef(pblocks_[i]));
    return copy;
}

void LumoFur::GetDeformBBox(TimeValue, Box3& box, Matrix3* tm, BOOL) {
    box = tm ? kIconBox * *tm : kIconBox;
}

void* LumoFur::GetInterface(ULONG id) {
    // The cast must come before the conversion to void*, because the second base class may lie at
    // a different address from the object's start.
    if (id == LumoUtils::LUMO_RENDER_OBJECT_INTERFACE)
        return static_cast<LumoUtils::LumoRenderObject*>(this);
    return GeomObject::GetInterface(id);
}

void LumoFur::ReleaseInterface(ULONG id, void* object) {
    // GetInterface handed out this object itself, so there is nothing to release for that id.
    if (id != LumoUtils::LUMO_RENDER_OBJECT_INTERFACE)
        GeomObject::ReleaseInterface(id, object);
}

void LumoFur::buildPreview(TimeValue t, bool force) {
    IParamBlock2* display = pblocks_[lumofur_display];
    if (!display || !display->GetInt(fur_viewport_preview, 0)) {
        preview_.polylines.clear();
        preview_.snapshot.release();
        return;
    }
    // Unforced calls stop when the hairs already belong to t or automatic update is off. After a
    // block change at frame time 0 the first test fails, yet with automatic update off the old
    // hairs stay until a forced call.
    if (!force && (t == preview_.time || !display->GetInt(fur_viewport_autoUpdate, t)))
        return;
    IParamBlock2* params = pblocks_[lumofur_params];
    INode* source = params ? params->GetINode(fur_sourceNode, t) : nullptr;
    if (!source) {
        preview_.polylines.clear();
        return;
    }
    const LumoUtils::StaticTransformedMesh& snapshot = preview_.snapshot.at(source, t);
    LumoUtils::TempHairGen generator(*this, t, snapshot);
    LumoUtils::buildPreviewPolylines(snapshot, generator, display->GetInt(fur_viewport_maxHairs, t),
                                     preview_.polylines);
    // Start from an empty box, so that points of the previous preview do not widen it.
    preview_.box.Init();
    for (const auto& line : preview_.polylines)
        for (const Point3& p : line)
            preview_.box += p;
    preview_.time = t;
}

const char* LumoFur::iconLabel() {
    IParamBlock2* display = pblocks_[lumofur_display];
    return display && display->GetInt(fur_iconText_on, 0) ? "LumoFur" : nullptr;
}

void LumoFur::drawPreview(TimeValue t, INode* node, ViewExp* vpt) {
    LumoUtils::drawViewportIcon(t, node, vpt, iconLabel());
    GraphicsWindow* gw = vpt->getGW();
    // The points are already in world space, so the identity replaces whatever transform drawing
    // the icon left set.
    gw->setTransform(Matrix3());
    gw->setColor(LINE_COLOR, LumoUtils::iconColour(node));
    gw->startSegments();
    for (const auto& line : preview_.polylines)
        for (std::size_t k = 1; k < line.size(); ++k) {
            const Point3 segment[2] = {line[k - 1], line[k]};
            gw->segment(segment, 1);
        }
    gw->endSegments();
}

int LumoFur::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
    if (!node || !vpt)
        return 0;
    buildPreview(t, false);
    drawPreview(t, node, vpt);
    return 0;
}

int LumoFur::HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p,
                     ViewExp* vpt) {
    if (!node)
        return 0;
    // Draws without rebuilding, so picking works on the hairs held since the last build.
    return LumoUtils::hitTestDrawing(type, crossing, p, vpt, [&] { drawPreview(t, node, vpt); });
}

void LumoFur::GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
    if (!node) {
        box.Init();
        return;
    }
    LumoUtils::iconWorldBox(t, node, vpt, "LumoFur", box);
    box += preview_.box;
}
