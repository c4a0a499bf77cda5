// The infinite plane on the host side: a geometric object that only the renderer draws. The
// viewport shows a small icon of constant screen size placed with one click; other renderers
// get an empty mesh.
#pragma once

#include <host.h>
#include <lumorender/render_object.h>

constexpr Class_ID LUMOPLANE_CLASS_ID(0x628140f6, 0x3bdb0e0c);

enum InfinitePlaneBlockID : BlockID { plane_params };
enum InfinitePlaneParamID : ParamID { plane_iconText_on = 1 };

class InfinitePlane;

// One click places the plane: the snapped point becomes its position on the construction
// plane.
class InfinitePlaneCreateCallBack : public CreateMouseCallBack {
  public:
    int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) override;
    InfinitePlane* ob = nullptr;
};

// The rollout's own procedure, attached while the plane is edited: the bindings do all the
// work, so it handles no message.
class InfinitePlaneDlgProc : public ParamMap2UserDlgProc {
  public:
    explicit InfinitePlaneDlgProc(InfinitePlane* plane) : plane_(plane) {}
    INT_PTR DlgProc(TimeValue, IParamMap2*, HWND, UINT, WPARAM, LPARAM) override { return FALSE; }
    void SetThing(ReferenceTarget* thing) override;
    void DeleteThis() override { delete this; }
    InfinitePlane* plane() const { return plane_; }

  private:
    InfinitePlane* plane_;
};

class InfinitePlane : public GeomObject, public LumoUtils::LumoRenderObject {
  public:
    InfinitePlane();

    void DeleteThis() override { delete this; }
    void GetClassName(MSTR& name) override { name = "LumoPlane"; }
    Class_ID ClassID() override { return LUMOPLANE_CLASS_ID; }
    void* GetInterface(ULONG id) override;
    void ReleaseInterface(ULONG id, void* object) override;

    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override { return i == 0 ? pblock : nullptr; }
    MSTR SubAnimName(int i) override;
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock : nullptr; }
    IParamBlock2* GetParamBlockByID(BlockID id) override;
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? pblock : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                               RefMessage message) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;

    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    Interval ObjectValidity(TimeValue) override { return FOREVER; }
    int IsRenderable() { return 1; }
    void InitNodeName(MSTR& name) override { name = "LumoPlane"; }
    Mesh* GetRenderMesh(TimeValue t, INode* node, BOOL& needDelete) override;
    CreateMouseCallBack* GetCreateMouseCallBack() override;

    int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
    int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p,
                ViewExp* vpt) override;
    void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
    void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
    void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;

    // LumoRenderObject
    int init(const ObjectState& os, INode* node, LumoUtils::LumoCore* core) override;
    LumoUtils::LumoRenderInstance* newRenderInstance(INode* node, LumoUtils::LumoCore* core,
                                                     int renderID) override;
    void deleteRenderInstance(LumoUtils::LumoRenderInstance* instance) override;

    // The procedure attached while the rollout is open (null otherwise).
    InfinitePlaneDlgProc* dialogProc() const { return dlgProc_; }
    // The label shown at the icon: null when the icon text is off.
    const char* label();

    Mesh mesh;  // stays empty: only the renderer draws the plane
    IParamBlock2* pblock = nullptr;

  private:
    InfinitePlaneDlgProc* dlgProc_ = nullptr;
};

ClassDesc2* GetInfinitePlaneDesc();
