// Filtering of triangle faces: one elliptical Gaussian laid over the texels of both
// orientations, reaching across the face's edges into its neighbours.
#pragma once

#include "texture_impl.h"

namespace Ptex {

// The footprint is given by the derivative vectors (uw1, vw1) and (uw2, vw2), scaled by width
// and widened by blur. Writes channels c0..c1-1 to out.
void filterTriangle(const Texture::Impl& t, int c0, int c1, int face, float u, float v, float uw1,
                    float vw1, float uw2, float vw2, float width, float blur, float* out);

// The level-0 texel holding (u, v): the cell's upright texel where the fractions within the
// cell sum to at most 1, else its inverted one.
Texel triangleTexel(FaceView& view, float u, float v);

}  // namespace Ptex
