/*
 * Builds the material's class descriptor on the first call and gives the same one to every later
 * caller.
 */
#include "lumofastsss_mtl.h"

namespace LumoUtils {

ClassDesc2* GetFastSSSDesc() {
    static SkeletonClassDesc desc({"LumoFastSSS", "SkeletonTexmap", "", MATERIAL_CLASS_ID,
                                   kFastSSSClassID, 106, 107,
                                   []() -> Animatable* { return new LumoFastSSS; }});
    return &desc;
}

}  // namespace LumoUtils
