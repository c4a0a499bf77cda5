// Point lookups anywhere around a face: positions outside it are carried across its edges into
// the neighbours its adjacency names, or resolved by the border mode where there is none.
#pragma once

#include <array>
#include <utility>

#include "texture_impl.h"

namespace Ptex {

class Neighborhood {
  public:
    explicit Neighborhood(const Texture::Impl& t) : t_(t) {}

    // The texel at face coordinates (s, t) of face, seen at level (of face; neighbours take the
    // level with a matching texel size). Null where the black border mode gives zero.
    Texel at(int face, int level, float s, float t);

    // The view of a face at a level, kept for the rest of the lookup.
    FaceView& view(int face, int level);

  private:
    static constexpr int kViews = 6;
    const Texture::Impl& t_;
    std::array<FaceView, kViews> views_;
    std::array<std::pair<int, int>, kViews> keys_{};
    int count_ = 0;
    int next_ = 0;
};

// Geometry of faces in their own (s, t) coordinates.
bool insideFace(MeshType m, float s, float t);
// The texel holding point (s, t) of a face with the given level resolution.
void locateTexel(MeshType m, float s, float t, int ures, int vres, int& i, int& j);

}  // namespace Ptex
