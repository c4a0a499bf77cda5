// Lays a filter's kernel on the texel grid that suits its footprint: per axis, the resolution
// 2^L with 1/2^L <= width < 2/2^L, and for the smooth filters a blend toward the next coarser
// resolution folded into the weights, so one pass serves where two levels would be read.
#pragma once

#include "kernels.h"
#include "separable_kernel.h"

namespace Ptex {

// (u, v) and the widths (uw, vw) in face units; the face's resolution is 2^fulog2 x 2^fvlog2.
// Point filters have no kernel.
void buildKernel(SeparableKernel& k, const Kernel& fn, bool lerp, float u, float v, float uw,
                 float vw, int fulog2, int fvlog2);

}  // namespace Ptex
