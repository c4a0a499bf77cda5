// An open Ptex file: what it holds and the level-0 texels of its faces.
#pragma once

#include <memory>
#include <string>

#include "ptex/meta_data.h"
#include "ptex/types.h"

namespace Ptex {

class Texture {
  public:
    struct Impl;
    explicit Texture(std::unique_ptr<Impl> impl);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& path() const;
    MeshType meshType() const;
    DataType dataType() const;
    int numChannels() const;
    int alphaChannel() const;  // -1 when none
    BorderMode uBorderMode() const;
    BorderMode vBorderMode() const;
    int numFaces() const;
    int numLevels() const;
    bool hasMipMaps() const { return numLevels() > 1; }
    bool hasEdits() const;

    // faceId outside 0..numFaces()-1 gives a constant 1x1 face with no neighbours.
    const FaceInfo& faceInfo(int faceId) const;
    const MetaData& metaData() const;

    // The stored level-0 texel (u, v) of a face, integer data normalised to 0..1, alpha as the
    // cache keeps it. Writes nChans values from firstChan; false (with error) when the face,
    // texel or channels are out of range or the face data is corrupt.
    bool getPixel(int faceId, int u, int v, float* result, int firstChan, int nChans,
                  std::string* error = nullptr) const;

    const Impl& impl() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace Ptex
