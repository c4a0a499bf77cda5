/*
 * Hands the host the material's class descriptor, built on the first call and shared by later
 * ones.
 */
#include "lumofastsss2_mtl.h"

namespace LumoUtils {

ClassDesc2* GetFastSSS2Desc() {
    static SkeletonClassDesc desc({"LumoFastSSS2", "LumoFastSSS2", "", MATERIAL_CLASS_ID,
                                   kFastSSS2ClassID, 101, 102,
                                   []() -> Animatable* { return new LumoFastSSS2; }});
    return &desc;
}

}  // namespace LumoUtils
