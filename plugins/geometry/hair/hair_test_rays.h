// The test rays the hair and fur geometry tests shoot at their hairs.
#pragma once

#include "lumocore/ray.h"

namespace LumoUtils {

// A horizontal ray along +y through (x, ., z), started well before the hair.
inline RayRecord rayAlongY(double x, double z) {
    RayRecord r;
    r.origin[0] = x;
    r.origin[1] = -5;
    r.origin[2] = z;
    r.dir[0] = 0;
    r.dir[1] = 1;
    r.dir[2] = 0;
    return r;
}

}  // namespace LumoUtils
