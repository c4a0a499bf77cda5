/*
 * Implements the infinite plane as a host geometry object: its class descriptor, parameter block,
 * mouse creation, editing and viewport icon. In the viewport the plane is drawn, hit-tested and
 * measured as an icon with an optional text label. For rendering, the host object also serves as a
 * LumoRenderObject, reached through GetInterface, and hands out InfinitePlaneInstance objects.
 * BeginEditParams and EndEditParams must come in pairs, because they share the dialog procedure
 * and the interface pointer.
 */
#include "lumoplane.h"

#include <plugin_entry.h>
#include <viewport_icon.h>

#include "plane_instance.h"
#include "resource.h"

namespace {

// The interface the host handed the rollouts while the plane is edited.
IObjParam* editInterface = nullptr;

class InfinitePlaneClassDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    // The loading flag is ignored, so a plane created for loading also starts with the parameter
    // block its constructor makes.
    Animatable* Create(BOOL) override { return new InfinitePlane; }
    const char* ClassName() override { return "LumoPlane"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return LUMOPLANE_CLASS_ID; }
    const char* Category() override { return "Lumo"; }
    DWORD InitialRollupPageState() override { return 0x7fffffff; }
    const char* InternalName() override { return "LumoPlane"; }
    HINSTANCE HInstance() override { return hInstance; }
};

ParamBlockDesc2 planeParams(plane_params, "InfinitePlaneParams", 0, GetInfinitePlaneDesc(),
                            P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
                            Rollout{IDD_PLANE_PARAMS, IDS_PARAMETERS, 0, 0, nullptr},
                            {
                                Param(plane_iconText_on, "IconText_on", TYPE_BOOL, 0, IDS_ICONTEXT)
                                    .def(1)
                                    .checkBox(IDC_ICONTEXT_CHECK),
                            });

InfinitePlaneCreateCallBack createCallBack;

}  // namespace

ClassDesc2* GetInfinitePlaneDesc() {
    // A local static is built on first call, so planeParams can ask for the descriptor while this
    // file's globals are still being initialised.
    static InfinitePlaneClassDesc desc;
    return &desc;
}

int InfinitePlaneCreateCallBack::proc(ViewExp* vpt, int msg, int point, int, IPoint2 m,
                                      Matrix3& mat) {
    IPoint2 snapped;
    switch (msg) {
        case MOUSE_ABORT:
            return CREATE_ABORT;
        case MOUSE_FREEMOVE:
            if (vpt)
                vpt->SnapPreview(m, snapped, nullptr, SNAP_IN_3D);
            return CREATE_CONTINUE;
        case MOUSE_POINT:
        case MOUSE_MOVE:
            // Only the first point places the plane; later points, or a call without a view,
            // change nothing.
            if (point != 0 || !vpt)
                return CREATE_CONTINUE;
            // Both moving and clicking write the snapped position into the node's matrix, so the
            // plane follows the cursor until the click ends creation.
            mat.SetTrans(vpt->SnapPoint(m, snapped, nullptr, SNAP_IN_3D));
            return msg == MOUSE_POINT ? CREATE_STOP : CREATE_CONTINUE;
        default:
            return CREATE_CONTINUE;
    }
}

void InfinitePlaneDlgProc::SetThing(ReferenceTarget* thing) {
    // Anything that is not an InfinitePlane is ignored and the previous plane is kept.
    if (auto* plane = dynamic_cast<InfinitePlane*>(thing))
        plane_ = plane;
}

InfinitePlane::InfinitePlane() {
    GetInfinitePlaneDesc()->MakeAutoParamBlocks(this);
}

void* InfinitePlane::GetInterface(ULONG id) {
    // The cast matters because the result travels as void*: it yields the address of the
    // LumoRenderObject base, which can differ from that of the plane itself.
    if (id == LumoUtils::LUMO_RENDER_OBJECT_INTERFACE)
        return static_cast<LumoUtils::LumoRenderObject*>(this);
    return GeomObject::GetInterface(id);
}

void InfinitePlane::ReleaseInterface(ULONG id, void* object) {
    // The render interface is the plane itself, so there is nothing to release for it.
    if (id != LumoUtils::LUMO_RENDER_OBJECT_INTERFACE)
        GeomObject::ReleaseInterface(id, object);
}

MSTR InfinitePlane::SubAnimName(int i) {
    const char* text = i == 0 ? GetString(IDS_PARAMETERS) : nullptr;
    return text ? text : "";
}

IParamBlock2* InfinitePlane::GetParamBlockByID(BlockID id) {
    return pblock && pblock->ID() == id ? pblock : nullptr;
}

void InfinitePlane::SetReference(int i, ReferenceTarget* target) {
    // A null target clears pblock, and so does one that is not a parameter block.
    if (i == 0)
        pblock = dynamic_cast<IParamBlock2*>(target);
}

RefResult InfinitePlane::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                          RefMessage message) {
    // Only a change in the plane's own block refreshes the rollout, and just for the parameter
    // that was last notified.
    if (message == REFMSG_CHANGE && target && target == pblock)
        GetInfinitePlaneDesc()->InvalidateUI(pblock->GetDesc(), pblock->LastNotifyParamID());
    return REF_SUCCEED;
}

ReferenceTarget* InfinitePlane::Clone(RemapDir& remap) {
    auto* copy = new InfinitePlane;
    BaseClone(this, copy, remap);
    // The constructor has already given the copy a default block; this replaces it with the clone
    // of the original's block.
    copy->ReplaceReference(0, remap.CloneRef(pblock));
    return copy;
}

void InfinitePlane::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    editInterface = ip;
    GetInfinitePlaneDesc()->BeginEditParams(ip, this, flags, prev);
    // Lives for one edit session; EndEditParams deletes it.
    dlgProc_ = new InfinitePlaneDlgProc(this);
    planeParams.SetUserDlgProc(dlgProc_);
}

void InfinitePlane::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    GetInfinitePlaneDesc()->EndEditParams(ip, this, flags, next);
    // Detached before the deletion below, so planeParams is not left pointing at a freed
    // procedure.
    planeParams.SetUserDlgProc(nullptr);
    if (dlgProc_)
        dlgProc_->DeleteThis();
    dlgProc_ = nullptr;
    editInterface = nullptr;
}

Mesh* InfinitePlane::GetRenderMesh(TimeValue, INode*, BOOL& needDelete) {
    // The mesh is a member of the plane, so the caller must not delete it.
    needDelete = FALSE;
    return &mesh;
}

CreateMouseCallBack* InfinitePlane::GetCreateMouseCallBack() {
    // All planes share one callback object, so it is pointed at this plane each time it is handed
    // out.
    createCallBack.ob = this;
    return &createCallBack;
}

const char* InfinitePlane::label() {
    // A null label draws the icon without text; this also covers a plane that has no block.
    return pblock && pblock->GetInt(plane_iconText_on, 0) ? "LumoPlane" : nullptr;
}

int InfinitePlane::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
    if (node && vpt)
        LumoUtils::drawViewportIcon(t, node, vpt, label());
    return 0;
}

int InfinitePlane::HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p,
                           ViewExp* vpt) {
    if (!node)
        return 0;
    // Draws the same icon and label as Display, so what can be picked matches what is seen.
    return LumoUtils::hitTestDrawing(type, crossing, p, vpt,
                                     [&] { LumoUtils::drawViewportIcon(t, node, vpt, label()); });
}

void InfinitePlane::GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) {
    box = LumoUtils::kViewportIconBox;
}

void InfinitePlane::GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
    if (!node) {
        box.Init();
        return;
    }
    // Passes the text even when label() would give null, so the argument does not depend on the
    // checkbox.
    LumoUtils::iconWorldBox(t, node, vpt, "LumoPlane", box);
}

void InfinitePlane::GetDeformBBox(TimeValue, Box3& box, Matrix3* tm, BOOL) {
    LumoUtils::iconDeformBox(box, tm);
}

int InfinitePlane::init(const ObjectState& os, INode* node, LumoUtils::LumoCore* core) {
    // The base class's result is dropped and 1 is returned in each case.
    LumoRenderObject::init(os, node, core);
    return 1;
}

LumoUtils::LumoRenderInstance* InfinitePlane::newRenderInstance(INode* node,
                                                                LumoUtils::LumoCore* core,
                                                                int renderID) {
    return new InfinitePlaneInstance(this, node, core, renderID);
}

void InfinitePlane::deleteRenderInstance(LumoUtils::LumoRenderInstance* instance) {
    // Counterpart of newRenderInstance: instances allocated there with new are freed here.
    delete instance;
}
