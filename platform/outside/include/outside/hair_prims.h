// The hair primitives library HairLumoPrims2010 as its callers see it: the instance properties
// record passed to its creators (a binary layout shared with them) and its exports' types.
#pragma once

#include <cstddef>

namespace LumoUtils {
class LumoRenderInstance;
}

struct HairInstanceProps {
    bool flagA;
    bool flagB;
    float pointA[3];
    float pointB[3];
};
static_assert(sizeof(HairInstanceProps) == 28 && offsetof(HairInstanceProps, flagB) == 1 &&
                  offsetof(HairInstanceProps, pointA) == 4 &&
                  offsetof(HairInstanceProps, pointB) == 16,
              "the library reads the record by these offsets");

namespace hairprims {
using SetDRAFn = void (*)(const char* path);
using CreateByIDFn = LumoUtils::LumoRenderInstance* (*)(unsigned hairIndex,
                                                        const HairInstanceProps* props,
                                                        unsigned hasMtl);
// The five entry points callers resolve but do not call.
using UnusedFn = void* (*)();
}  // namespace hairprims
