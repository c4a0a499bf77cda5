// The skeleton every texture map and material of the suite is written on. The object owns one
// parameter block (reference 0, sub-anim 0, block 0), caches the block's values for a validity
// interval, saves its host data in chunk 0x4000 and opens one rollout generated from its block.
// A deliverable derives from SkeletonTexture (a host Texmap) or SkeletonMaterial (a host Mtl)
// and fills in:
//   - Update(t, valid): when t is outside `ivalid`, set ivalid = FOREVER, read every parameter
//     with pblock->GetValue(id, t, member, ivalid), Update the cached sub-maps; then
//     valid &= ivalid;
//   - EvalColor (texture) or Shade (material), reading only what Update cached;
//   - the block descriptor (block 0, P_AUTO_CONSTRUCT | P_AUTO_UI, reference 0, no dialog),
//     its control ids from a ControlIdCounter (control_ids.h);
//   - optionally sub-texture slots, EvalNormalPerturb, NotifyRefChanged, more chunks in
//     Save/Load after the skeleton's.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>

#include <host.h>
#include <host/ioapi.h>
#include <host/iparamb2.h>
#include <host/texmap.h>

#include "skeleton_classdesc.h"

class IMtlParams;
class ParamMap2UserDlgProc;

namespace LumoUtils {

// The width of the skeleton's generated rollout, in dialog units.
constexpr int kSkeletonRolloutWidth = 217;

// The chunk around the host's own data of a map or material.
constexpr USHORT kSkeletonBaseChunk = 0x4000;

// The parts that don't depend on the host base; defined in skeleton_texmap.cpp.
namespace skeleton {
IOResult save(MtlBase& object, ISave* isave);
IOResult load(MtlBase& object, ILoad* iload);
// The same, handing every chunk of another id to `other` (its result counts as the chunk's).
IOResult load(MtlBase& object, ILoad* iload, const std::function<IOResult(ILoad*)>& other);
// The procedure of rollouts whose deliverable adds no dialog logic (one per deliverable).
ParamMap2UserDlgProc* defaultDlgProc();
ParamDlg* createParamDlg(ReferenceTarget* thing, HWND editor, IMtlParams* params,
                         ParamMap2UserDlgProc* proc);
void invalidateBlockUI(IParamBlock2* pblock);
}  // namespace skeleton

// Most classes have one block; a class whose descriptor holds more (at most kMaxBlocks) gets
// one reference and one sub-anim per block, block i being reference i.
template <class HostBase>
class SkeletonBase : public HostBase, public ISubMap {
  public:
    static constexpr int kMaxBlocks = 3;

    // Builds the blocks through `desc` (MakeAutoParamBlocks), which sets them as references.
    // A host base that takes arguments of its own gets them after the descriptor.
    template <class... HostArgs>
    explicit SkeletonBase(SkeletonClassDesc* desc, HostArgs&&... hostArgs)
        : HostBase(std::forward<HostArgs>(hostArgs)...), desc_(desc) {
        ivalid = NEVER;
        pblock = nullptr;
        numBlocks_ =
            desc_->NumParamBlockDescs() > 1 ? std::min(desc_->NumParamBlockDescs(), kMaxBlocks) : 1;
        desc_->MakeAutoParamBlocks(this);
    }

    void DeleteThis() override { delete this; }
    void GetClassName(MSTR& name) override { name = desc_->ClassName(); }
    SClass_ID SuperClassID() override { return desc_->SuperClassID(); }
    Class_ID ClassID() override { return desc_->ClassID(); }
    void* GetInterface(ULONG id) override {
        return id == I_SUBMAP ? static_cast<ISubMap*>(this) : HostBase::GetInterface(id);
    }

    int NumSubs() override { return numBlocks_; }
    Animatable* SubAnim(int i) override { return block(i); }
    MSTR SubAnimName(int) override { return rolloutTitle(); }
    int NumParamBlocks() override { return numBlocks_; }
    IParamBlock2* GetParamBlock(int i) override { return block(i); }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        for (int i = 0; i < numBlocks_; ++i)
            if (blocks_[i] && static_cast<BlockID>(blocks_[i]->ID()) == id)
                return blocks_[i];
        return nullptr;
    }
    int NumRefs() override { return numBlocks_; }
    ReferenceTarget* GetReference(int i) override { return block(i); }
    void SetReference(int i, ReferenceTarget* target) override {
        if (numBlocks_ == 1)
            i = 0;
        if (i < 0 || i >= numBlocks_ || i >= kMaxBlocks)
            return;
        blocks_[i] = dynamic_cast<IParamBlock2*>(target);
        if (i == 0)
            pblock = blocks_[0];
    }

    IOResult Save(ISave* isave) override { return skeleton::save(*this, isave); }
    IOResult Load(ILoad* iload) override { return skeleton::load(*this, iload); }

    // Any change of what the object refers to drops the cache; a change of the block also
    // refreshes the rollout that shows it.
    RefResult NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                               RefMessage message) override {
        if (message != REFMSG_CHANGE)
            return REF_SUCCEED;
        ivalid = NEVER;
        for (int i = 0; i < numBlocks_; ++i)
            if (target && target == blocks_[i])
                skeleton::invalidateBlockUI(blocks_[i]);
        return REF_SUCCEED;
    }

    ReferenceTarget* Clone(RemapDir& remap) override {
        auto* copy = dynamic_cast<SkeletonBase*>(desc_->Create(FALSE));
        if (!copy)
            return nullptr;
        static_cast<MtlBase&>(*copy) = static_cast<const MtlBase&>(*this);
        this->BaseClone(this, copy, remap);
        for (int i = 0; i < numBlocks_; ++i)
            copy->ReplaceReference(i, remap.CloneRef(blocks_[i]), TRUE);
        copy->ivalid = NEVER;
        return copy;
    }

    void Reset() override {
        ivalid = NEVER;
        desc_->MakeAutoParamBlocks(this);
    }
    // The cache's validity at t, brought up to date first.
    Interval Validity(TimeValue t) override {
        Interval scratch = NEVER;
        this->Update(t, scratch);
        return ivalid;
    }
    ParamDlg* CreateParamDlg(HWND editor, IMtlParams* params) override {
        return skeleton::createParamDlg(this, editor, params, userDlgProc());
    }
    // The rollout's user procedure; deliverables with dialog logic answer their own static one.
    virtual ParamMap2UserDlgProc* userDlgProc() { return skeleton::defaultDlgProc(); }

    // Sub-texture slots: none unless the deliverable has some.
    int NumSubTexmaps() override { return 0; }
    Texmap* GetSubTexmap(int) override { return nullptr; }
    int MapSlotType(int) override { return this->defaultSlotType; }
    void SetSubTexmap(int, Texmap*) override {}
    int SubTexmapOn(int) override { return 1; }
    MSTR GetSubTexmapSlotName(int) override { return {}; }
    BOOL SetDlgThing(ParamDlg*) override { return FALSE; }
    ReferenceTarget* GetRefTarget() override { return this; }

    // "<class name> Parameters": the rollout's title and the block's sub-anim name.
    MSTR rolloutTitle() const { return MSTR(desc_->ClassName()) + " Parameters"; }
    SkeletonClassDesc* classDesc() const { return desc_; }
    const Interval& validity() const { return ivalid; }

  protected:
    // By convention the first thing an evaluation does: the object's G-buffer id goes to the
    // sample when it has one.
    void noteGBufferID(ShadeContext& sc) const {
        if (int id = this->GetGBufID())
            sc.SetGBufferID(id);
    }

    // A one-block object answers its block for any index, as the host's single-block maps do.
    IParamBlock2* block(int i) const {
        if (numBlocks_ == 1)
            return blocks_[0];
        return i >= 0 && i < numBlocks_ && i < kMaxBlocks ? blocks_[i] : nullptr;
    }

    Interval ivalid;       // NEVER after construction, Reset, Clone and every change of the block
    IParamBlock2* pblock;  // block 0

  private:
    SkeletonClassDesc* desc_;
    int numBlocks_ = 1;
    IParamBlock2* blocks_[kMaxBlocks] = {};
};

// Texture form (super class 0xC10).
class SkeletonTexture : public SkeletonBase<Texmap> {
  public:
    using SkeletonBase::SkeletonBase;

    float EvalMono(ShadeContext& sc) override {
        noteGBufferID(sc);
        AColor c = EvalColor(sc);
        return (c.r + c.g + c.b) / 3.0f;
    }
    Point3 EvalNormalPerturb(ShadeContext& sc) override {
        noteGBufferID(sc);
        return {};
    }
    void GetUVTransform(Matrix3& uvtrans) { uvtrans = Matrix3(); }
    int GetTextureTiling() { return U_WRAP | V_WRAP; }
    void InitSlotType(int type) { defaultSlotType = type; }
};

// Material form (super class 0xC00): a plain grey for the host's own shading, no sub-materials.
class SkeletonMaterial : public SkeletonBase<Mtl> {
  public:
    using SkeletonBase::SkeletonBase;

    Color GetAmbient(int = 0, BOOL = FALSE) override { return {0, 0, 0}; }
    Color GetDiffuse(int = 0, BOOL = FALSE) override { return {0.5f, 0.5f, 0.5f}; }
    Color GetSpecular(int = 0, BOOL = FALSE) override { return {0, 0, 0}; }
    float GetShininess(int = 0, BOOL = FALSE) override { return 0; }
    float GetXParency(int = 0, BOOL = FALSE) override { return 0; }
    float GetShinStr(int = 0, BOOL = FALSE) { return 0; }
    float GetSelfIllum(int = 0, BOOL = FALSE) { return 0; }
    Color GetSelfIllumColor(int = 0, BOOL = FALSE) { return {0, 0, 0}; }
    BOOL GetSelfIllumColorOn(int = 0, BOOL = FALSE) { return TRUE; }
    float WireSize(int = 0, BOOL = FALSE) { return 0; }
    void SetAmbient(Color, TimeValue) {}
    void SetDiffuse(Color, TimeValue) {}
    void SetSpecular(Color, TimeValue) {}
    void SetShininess(float, TimeValue) {}
    BOOL SupportsShaders() { return FALSE; }
    BOOL SupportsRenderElements() { return FALSE; }
    int NumSubMtls() override { return 0; }
    Mtl* GetSubMtl(int) override { return nullptr; }
    int VPDisplaySubMtl() { return -1; }
    float EvalDisplacement(ShadeContext&) { return 0; }
    Interval DisplacementValidity(TimeValue) { return FOREVER; }
};

}  // namespace LumoUtils
