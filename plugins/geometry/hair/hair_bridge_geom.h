// The render-time geometry object of a hair bridge, on the helper node its modifier inserts
// for a render: no geometry of its own on the host side (an icon in the viewports, an empty
// render mesh), and on the renderer side one render instance per node that reads the source
// node's hair each frame. Each bridge says how its hair is read.
#pragma once

#include <host.h>
#include <host/graphics_window.h>
#include <lumorender/render_object.h>

#include "hair_buffer.h"

namespace LumoUtils {

class HairBridgeGeom : public GeomObject, public LumoRenderObject {
  public:
    explicit HairBridgeGeom(ClassDesc2* cd) : cd_(cd) {}

    // The modifier's generate_w_coord when the helper was made.
    int wFlag = 0;
    // The node whose hair is rendered.
    INode* sourceNode = nullptr;
    // Which hair object of the source this geometry renders (bridges with several).
    int hairObjectIndex = 0;
    Mesh mesh;  // always empty

    // Reads the hair of `evaluated` at t into `out` (cleared by the caller), in the space
    // `tm` takes the plug-in's object space to. False when the object is not of the bridge's
    // kind.
    virtual bool readHair(LumoRenderInstance& instance, Object* evaluated, HairBuffer& out,
                          TimeValue t, const Matrix3& tm) = 0;
    // The bridge's differences in the render instances.
    virtual bool logsReadFailures() const { return true; }
    virtual bool freesPrimitiveAtFrameEnd() const { return false; }
    virtual bool takesSecondTransform() const { return false; }
    virtual bool uvwPerChannel() const { return false; }

    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return cd_->ClassID(); }
    void FreeCaches() { mesh.InvalidateGeomCache(); }
    using GeomObject::GetInterface;
    void* GetInterface(ULONG id) override;
    void ReleaseInterface(ULONG id, void* p) override;
    int NumRefs() override { return 1; }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p,
                ViewExp* vpt) override;
    int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
    const char* GetObjectName() { return "Mesh"; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    Interval ObjectValidity(TimeValue) override {
        return Interval(TIME_NegInfinity, TIME_NegInfinity);
    }
    Mesh* GetRenderMesh(TimeValue, INode*, BOOL& needDelete) override {
        needDelete = FALSE;
        return &mesh;
    }
    ReferenceTarget* Clone(RemapDir& remap) override;

    int init(const ObjectState& os, INode* node, LumoCore* core) override;
    LumoRenderInstance* newRenderInstance(INode* node, LumoCore* core, int renderID) override;

  protected:
    ClassDesc2* cd_;

  private:
    void drawIcon(TimeValue t, INode* node, ViewExp* vpt);
};

}  // namespace LumoUtils
