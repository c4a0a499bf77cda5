// The common shape of the host's own classes: one parameter block, reference 0, built from
// the class's descriptor; everything the object shows comes from that block.
#pragma once

#include "host/classdesc.h"
#include "host/iparamb2.h"

namespace host {

template <class Base>
class BlockOwner : public Base {
  public:
    explicit BlockOwner(ClassDesc2* cd) : cd_(cd) { cd_->MakeAutoParamBlocks(this); }

    void GetClassName(MSTR& name) override { name = cd_->ClassName(); }
    SClass_ID SuperClassID() override { return cd_->SuperClassID(); }
    Class_ID ClassID() override { return cd_->ClassID(); }

    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override { return i == 0 ? pblock_ : nullptr; }
    MSTR SubAnimName(int i) override { return i == 0 ? "Parameters" : ""; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock_ : nullptr; }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return pblock_ && pblock_->ID() == id ? pblock_ : nullptr;
    }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? pblock_ : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i == 0)
            pblock_ = dynamic_cast<IParamBlock2*>(target);
    }
    // Changes of the block reach the object's dependents by the usual propagation.
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

  protected:
    // Finishes a Clone: the copy takes a clone of this object's block in place of its own.
    template <class Copy>
    Copy* cloneBlockInto(Copy* copy, RemapDir& remap) {
        copy->ReplaceReference(0, remap.CloneRef(pblock_));
        this->BaseClone(this, copy, remap);
        return copy;
    }

    ClassDesc2* cd_;
    IParamBlock2* pblock_ = nullptr;
};

}  // namespace host
