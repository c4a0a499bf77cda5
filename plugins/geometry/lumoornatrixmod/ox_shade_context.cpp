/*
 * Stores the evaluation time and fixes the base context's fields.
 */
#include "ox_shade_context.h"

namespace LumoUtils {

OxShadeContext::OxShadeContext(TimeValue t) : time(t) {
    doMaps = 1;
    filterMaps = 0;
    shadow = 0;
    backFace = 0;
    mtlNum = 0;
    ResetOutput(-1);
}

}  // namespace LumoUtils
