// The shape both lights of the suite share: their parameters are one block (reference 0),
// shown in a generated rollout with the Exclude button after the block's controls.
#pragma once

#include <string>

#include <host/iparamb2.h>
#include <host/iparamm2.h>

#include "light_base.h"

namespace LumoUtils {

class LumoBlockLight : public LumoLightBase {
  public:
    // `title` names the block's sub-anim and the rollout.
    LumoBlockLight(ClassDesc2& cd, const char* title) : LumoLightBase(cd), title_(title) {}

    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override { return i == 0 ? pblock : nullptr; }
    MSTR SubAnimName(int i) override { return i == 0 ? title_.c_str() : ""; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock : nullptr; }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return pblock && pblock->ID() == id ? pblock : nullptr;
    }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? pblock : nullptr; }
    void SetReference(int i, ReferenceTarget* t) override {
        if (i == 0)
            pblock = dynamic_cast<IParamBlock2*>(t);
    }
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;

    IParamBlock2* pblock = nullptr;
    IParamMap2* paramMap = nullptr;  // while the rollout is open

  protected:
    // Finishes a Clone into a new light of the class: a clone of the block, the base's copy,
    // the parameter version and the exclusion list.
    ReferenceTarget* finishClone(LumoBlockLight* copy, RemapDir& remap);
    // Opens the generated rollout (108 wide), handled by `proc`.
    void openRollout(IObjParam* ip, ParamMap2UserDlgProc* proc);

  private:
    std::string title_;
};

}  // namespace LumoUtils
