#include "lumorender/bake.h"

#include "host/builtin_classes.h"
#include "host/stdmat.h"

namespace LumoUtils {

namespace {

// The renderer's material: a standard material, white and without highlight, so what a bake
// reads from it is the light itself.
class LumoBakeMtl : public StdMat {
  public:
    LumoBakeMtl() { SetDiffuse(Color(1, 1, 1), 0); }
    Class_ID ClassID() override { return LUMO_BAKE_MTL_CLASS_ID; }
    void GetClassName(MSTR& name) override { name = GetLumoBakeMtlDesc()->ClassName(); }
};

// Both elements have the same block; a block description belongs to one class.
std::vector<ParamDef> bakeElementParams() {
    return {Param(bake_enabled, "enabled", TYPE_BOOL, 0, 0).def(1),
            Param(bake_clampOutput, "clampOutput", TYPE_BOOL, 0, 0).def(1)};
}

ParamBlockDesc2 totalLightingParams(0, "TotalLightingParams", 0, GetLumoTotalLightingBakeDesc(),
                                    P_AUTO_CONSTRUCT, 0, bakeElementParams());
ParamBlockDesc2 directLightingParams(0, "DirectLightingParams", 0, GetLumoDirectLightingBakeDesc(),
                                     P_AUTO_CONSTRUCT, 0, bakeElementParams());

}  // namespace

ClassDesc2* GetLumoBakeMtlDesc() {
    static host::BuiltinClassDesc desc("LumoBakeMtl", MATERIAL_CLASS_ID, LUMO_BAKE_MTL_CLASS_ID,
                                       "Lumo", []() -> Animatable* { return new LumoBakeMtl; });
    return &desc;
}

ClassDesc2* GetLumoTotalLightingBakeDesc() {
    static host::BuiltinClassDesc desc(
        "LumoTotalLightingBake", BAKE_ELEMENT_CLASS_ID, LUMO_TOTAL_LIGHTING_BAKE_CLASS_ID, "Lumo",
        []() -> Animatable* {
            return new LumoLightingBakeElement(GetLumoTotalLightingBakeDesc());
        });
    return &desc;
}

ClassDesc2* GetLumoDirectLightingBakeDesc() {
    static host::BuiltinClassDesc desc(
        "LumoDirectLightingBake", BAKE_ELEMENT_CLASS_ID, LUMO_DIRECT_LIGHTING_BAKE_CLASS_ID, "Lumo",
        []() -> Animatable* {
            return new LumoLightingBakeElement(GetLumoDirectLightingBakeDesc());
        });
    return &desc;
}

}  // namespace LumoUtils
