// Rollouts without a dialog resource: a dialog template laid out from a parameter block, one
// control (with its label) per parameter that has a UI kind, plus extra push buttons. Valid for
// the host's CreateMParamMap2; release it right after the map is made.
#pragma once

#include "host/iparamb2.h"
#include "win/resources.h"

namespace LumoUtils {

// An extra control of a generated rollout.
class Pb2ExtraControl {
  public:
    virtual ~Pb2ExtraControl() = default;
    virtual int getType() = 0;  // 1: push button
    virtual const char* getCaption() = 0;
    virtual int getID() = 0;  // its dialog control id, unlike every id of the block
};

// A push button: a click sends WM_COMMAND (BN_CLICKED) with its id to the rollout.
class Pb2ButtonControl : public Pb2ExtraControl {
  public:
    static constexpr int kPushButton = 1;
    int getType() override { return kPushButton; }
};

class Pb2TemplateGenerator {
  public:
    // Null for a null block. The title is the template's caption, the width its width in
    // dialog units.
    static win::DialogTemplate* GenerateTemplate(IParamBlock2* block, const char* title, int width);
    // The parameters of one map of the block (a plain block's parameters are all in map 0).
    // Every control carries its rectangle; the template's size holds them all.
    static win::DialogTemplate* GenerateTemplate(MapID map, IParamBlock2* block, const char* title,
                                                 int width);
    // Map 0 of the block, then one push button per extra control.
    static win::DialogTemplate* GenerateTemplateEx(IParamBlock2* block, const char* title,
                                                   int width, Pb2ExtraControl** extra, int count);
    // The same from a block descriptor, for rollouts laid out before a block exists.
    static win::DialogTemplate* GenerateTemplateEx(ParamBlockDesc2* desc, const char* title,
                                                   int width, Pb2ExtraControl** extra, int count);
    // The width the template was generated with; 0 for one not made here.
    static int TemplateWidth(const win::DialogTemplate* dialog);
    // Frees a generated template; null is ignored.
    static void ReleaseDlgTemplate(win::DialogTemplate* dialog);
};

// Hands a block descriptor to the renderer once, before its first block is built; answers
// false when it had been handed over already.
bool initPBlockDesc(ParamBlockDesc2& desc);
bool isPBlockDescInitialised(const ParamBlockDesc2& desc);

}  // namespace LumoUtils
