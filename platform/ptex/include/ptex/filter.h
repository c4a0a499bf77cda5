// Filtered lookups of one texture. A filter is cheap, keeps no per-call state and may be used by
// one thread at a time; make one per render thread. While a filter lives its texture is in use
// and the cache keeps its face data beyond the memory limit (see Cache).
#pragma once

#include <memory>

#include "ptex/texture.h"

namespace Ptex {

// In the order of the texture map's "filter_type" list.
enum class FilterType { Point, Bilinear, Box, Gaussian, Bicubic, BSpline, CatmullRom, Mitchell };
const char* toString(FilterType t);

struct FilterOptions {
    FilterType type = FilterType::Box;
    bool lerp = true;       // blend the two nearest mip levels
    float sharpness = 0.f;  // bicubic only: 0 B-spline-soft .. 1 Catmull-Rom-sharp
};

class Filter {
  public:
    // Null when the texture is null or the filter type is not one of FilterType.
    static std::unique_ptr<Filter> create(std::shared_ptr<Texture> texture,
                                          const FilterOptions& options);
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // Filters nChans channels from firstChan of face faceId at (u, v) with the footprint given
    // by the derivatives (uw1, vw1) and (uw2, vw2), scaled by width and widened by blur (both in
    // face units). Channels outside the texture and invalid faces give 0.
    void eval(float* result, int firstChan, int nChans, int faceId, float u, float v, float uw1,
              float vw1, float uw2, float vw2, float width = 1.f, float blur = 0.f) const;

    const FilterOptions& options() const { return options_; }

  private:
    Filter(std::shared_ptr<Texture> texture, const FilterOptions& options);
    std::shared_ptr<Texture> texture_;
    FilterOptions options_;
};

}  // namespace Ptex
