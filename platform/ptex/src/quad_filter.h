// Separable filtering of quad faces: the kernel is built on the face, cut at its edges, and
// each piece applied to the face it falls on, in that face's frame and at the kernel's own
// resolution per axis.
#pragma once

#include "kernels.h"
#include "texture_impl.h"

namespace Ptex {

// Writes the filtered channels c0..c1-1 of face at (u, v) with per-axis widths (uw, vw) to out.
void filterQuad(const Texture::Impl& t, const Kernel& fn, bool lerp, int c0, int c1, int face,
                float u, float v, float uw, float vw, float* out);

}  // namespace Ptex
