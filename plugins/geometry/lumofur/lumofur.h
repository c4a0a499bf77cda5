// The fur object on the host side: a geometric object with three parameter blocks (its
// references 0, 1 and 2) that a user creates on a selected mesh node.
#pragma once

#include <host.h>

#include "lumofur_params.h"

class LumoFur : public GeomObject {
  public:
    static constexpr int kNumBlocks = 3;
    // The fur's icon box in its own space.
    static constexpr Box3 kIconBox{Point3(-40, -40, 0), Point3(40, 40, 40)};

    LumoFur();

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

    // The viewport preview: rebuilt for time t (always, when forced) and marked out of date
    // by any change of the blocks.
    void buildPreview(TimeValue t, bool force);
    bool previewUpToDate(TimeValue t) const { return previewTime_ == t; }

  private:
    IParamBlock2* pblocks_[kNumBlocks] = {};
    TimeValue previewTime_ = TIME_NegInfinity;
};
