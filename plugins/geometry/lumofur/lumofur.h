// The fur object on the host side: a geometric object with three parameter blocks (its
// references 0, 1 and 2) that a user creates on a selected mesh node.
#pragma once

#include <memory>
#include <vector>

#include <host.h>
#include <lumorender/mesh_info.h>
#include <lumorender/render_object.h>

#include "fur_params.h"
#include "fur_preview.h"
#include "lumofur_params.h"

// On the renderer's side the fur keeps snapshots of its source node's mesh: one at the
// reference frame (for the face areas) or the frame, and one per geometry sample with motion
// blur. Its render instances read them.
class LumoFur : public GeomObject, public LumoUtils::LumoRenderObject {
  public:
    static constexpr int kNumBlocks = 3;
    // The fur's icon box in its own space.
    static constexpr Box3 kIconBox{Point3(-40, -40, 0), Point3(40, 40, 40)};

    LumoFur();
    ~LumoFur() override;

    void DeleteThis() override { delete this; }
    void GetClassName(MSTR& name) override { name = "LumoFur"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override;
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;

    int NumSubs() override { return kNumBlocks; }
    Animatable* SubAnim(int i) override { return GetParamBlock(i); }
    MSTR SubAnimName(int i) override;
    int NumParamBlocks() override { return kNumBlocks; }
    IParamBlock2* GetParamBlock(int i) override {
        return i >= 0 && i < kNumBlocks ? pblocks_[i] : nullptr;
    }
    IParamBlock2* GetParamBlockByID(BlockID id) override;
    int NumRefs() override { return kNumBlocks; }
    ReferenceTarget* GetReference(int i) override { return GetParamBlock(i); }
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                               RefMessage message) override;
    ReferenceTarget* Clone(RemapDir& remap) override;

    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    Interval ObjectValidity(TimeValue) override { return FOREVER; }
    int CanConvertToType(Class_ID) override { return 0; }
    Object* ConvertToType(TimeValue, Class_ID) override { return nullptr; }
    void InitNodeName(MSTR& name) override { name = "LumoFur"; }
    int DoOwnSelectHilite() override { return 1; }
    void GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) override { box = kIconBox; }
    // The icon, its label and the preview hairs; the preview is rebuilt first when due.
    int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
    int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p,
                ViewExp* vpt) override;
    void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
    void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;
    void* GetInterface(ULONG id) override;
    void ReleaseInterface(ULONG id, void* object) override;

    // The fur's values at time t as one frame (or one preview build) uses them: block values,
    // the reference-frame face areas, and each map only while its switch is on.
    void getFurParams(TimeValue t, FurParams& params);

    // LumoRenderObject
    int init(const ObjectState& os, INode* node, LumoUtils::LumoCore* core) override;
    LumoUtils::LumoRenderInstance* newRenderInstance(INode* node, LumoUtils::LumoCore* core,
                                                     int renderID) override;
    void renderBegin(TimeValue t, LumoUtils::LumoCore* core) override;
    void renderEnd(LumoUtils::LumoCore* core) override;
    void frameBegin(TimeValue t, LumoUtils::LumoCore* core) override;
    void frameEnd(LumoUtils::LumoCore* core) override;

    // The source mesh at the reference frame, or at the frame without motion blur, and the
    // time interval over which it holds.
    LumoUtils::StaticMeshInfo& meshSnapshot() { return mesh_; }
    const Interval& snapshotValidity() const { return validity_; }
    // Motion-blur geometry samples, in time order.
    int numSamples() const { return static_cast<int>(samples_.size()); }
    TimeValue sampleTime(int i) const { return sampleTimes_[std::size_t(i)]; }
    LumoUtils::StaticMeshInfo* sample(int i) { return samples_[std::size_t(i)].get(); }
    // The sample to use at time t: the nearest by time, the later one at a midpoint. Null
    // while no samples are held.
    LumoUtils::StaticMeshInfo* sampleAt(TimeValue t);

    // Faces of the source mesh and their areas at the reference frame (empty outside a render).
    int faceCount() const { return static_cast<int>(faceAreas_.size()); }
    const float* faceAreas() const { return faceAreas_.empty() ? nullptr : faceAreas_.data(); }

    // The viewport preview: rebuilt for time t (when forced, or when t is a new time and
    // automatic update is on) and marked out of date by any change of the blocks; empty
    // while "viewport_preview" is off.
    void buildPreview(TimeValue t, bool force);
    bool previewUpToDate(TimeValue t) const { return preview_.time == t; }
    const LumoUtils::FurPreview& preview() const { return preview_; }

  private:
    INode* sourceNode();
    void freeSamples();
    void takeSamples(LumoUtils::LumoCore* core);
    void computeFaceAreas();
    void updateMaps(TimeValue t);

    IParamBlock2* pblocks_[kNumBlocks] = {};
    LumoUtils::StaticMeshInfo mesh_;
    Interval validity_;
    std::vector<TimeValue> sampleTimes_;
    std::vector<std::unique_ptr<LumoUtils::StaticMeshInfo>> samples_;
    std::vector<float> faceAreas_;
    void drawPreview(TimeValue t, INode* node, ViewExp* vpt);
    const char* iconLabel();

    LumoUtils::FurPreview preview_;
};
