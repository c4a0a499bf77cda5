// What a bake is made of on the host's side: the renderer's white material, which a node to be
// baked is given, and the two bake elements a bake fills, the lighting reaching a white
// diffuse surface in total and directly. A bake element keeps the bitmap the last bake left.
#pragma once

#include "host/block_owner.h"
#include "host/render.h"

namespace LumoUtils {

constexpr Class_ID LUMO_BAKE_MTL_CLASS_ID(0x37bf3f2f, 0x7034695c);
constexpr Class_ID LUMO_TOTAL_LIGHTING_BAKE_CLASS_ID(0x10054126, 0x71c716c7);
constexpr Class_ID LUMO_DIRECT_LIGHTING_BAKE_CLASS_ID(0x72235166, 0x2f165f0f);

// The bake elements' block 0. An element that is off is not filled; with "clampOutput" on
// (the default, as for an image meant for an 8-bit texture) each channel is clamped to
// [0, 1], off the texels keep the physical values.
enum LumoBakeElementParam : ParamID { bake_enabled = 0, bake_clampOutput = 8 };

class LumoLightingBakeElement : public host::BlockOwner<MaxBakeElement> {
  public:
    explicit LumoLightingBakeElement(ClassDesc2* cd) : BlockOwner(cd) {}
    // Direct lighting only, or direct and indirect.
    bool directOnly() { return ClassID() == LUMO_DIRECT_LIGHTING_BAKE_CLASS_ID; }
    bool enabled(TimeValue t) { return pblock_ && pblock_->GetInt(bake_enabled, t) != 0; }
    bool clampOutput(TimeValue t) { return pblock_ && pblock_->GetInt(bake_clampOutput, t) != 0; }
};

ClassDesc2* GetLumoBakeMtlDesc();
ClassDesc2* GetLumoTotalLightingBakeDesc();
ClassDesc2* GetLumoDirectLightingBakeDesc();

}  // namespace LumoUtils
