// Filtered lookups: a point lookup reads one level-0 texel; quads take a separable kernel,
// triangles an elliptical Gaussian, both reaching across the face's edges into its neighbours.
#include "ptex/filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "epoch.h"
#include "kernels.h"
#include "quad_filter.h"
#include "texture_impl.h"
#include "triangle_filter.h"

namespace Ptex {
namespace {

// NaN and infinities become 0. std::clamp hands NaN back unchanged, and converting it to an int
// for a texel index would be undefined.
float finite(float x) {
    return std::isfinite(x) ? x : 0.f;
}

}  // namespace

const char* toString(FilterType t) {
    static const char* kNames[] = {"point",   "bilinear", "box",        "gaussian",
                                   "bicubic", "bspline",  "catmullrom", "mitchell"};
    int i = static_cast<int>(t);
    return i >= 0 && i < 8 ? kNames[i] : "?";
}

std::unique_ptr<Filter> Filter::create(std::shared_ptr<Texture> texture,
                                       const FilterOptions& options) {
    int type = static_cast<int>(options.type);
    // The type may be an integer cast to the enum, so its range is checked here, before a Filter
    // exists.
    if (!texture || type < 0 || type > static_cast<int>(FilterType::Mitchell)) {
        return nullptr;
    }
    return std::unique_ptr<Filter>(new Filter(std::move(texture), options));
}

Filter::Filter(std::shared_ptr<Texture> texture, const FilterOptions& options)
    : texture_(std::move(texture)), options_(options) {
    // Counted down again in the destructor, so each live filter on the texture counts once.
    ++texture_->impl().filters;
}

Filter::~Filter() {
    const Texture::Impl& t = texture_->impl();
    // The decrement comes first in the condition, so the count falls even when there is no core to
    // notify.
    if (--t.filters == 0 && t.core) {
        t.core->idle();
    }
}

// Zeroes all nChans results first, so a bad face or a channel the texture lacks reads as 0.
// Constant faces, point lookups and triangles then return early, leaving quads for the end.
void Filter::eval(float* result, int firstChan, int nChans, int faceId, float u, float v, float uw1,
                  float vw1, float uw2, float vw2, float width, float blur) const {
    if (nChans <= 0) {
        return;
    }
    std::fill(result, result + nChans, 0.f);
    const Texture::Impl& t = texture_->impl();
    // With firstChan -1, nChans 3 and a 4-channel texture, c0 is 0 and c1 is 2, and out starts at
    // result[1]; result[0] stays 0.
    int c0 = std::max(firstChan, 0), c1 = std::min(firstChan + nChans, t.nchan);
    if (faceId < 0 || faceId >= static_cast<int>(t.faces.size()) || c0 >= c1) {
        return;
    }
    float* out = result + (c0 - firstChan);
    const FaceInfo& f = t.faces[faceId];
    bool tri = t.meshType == MeshType::Triangle;
    // Periodic borders wrap the lookup point round; the others hold it on the face.
    u = finite(u);
    v = finite(v);
    u = t.uBorder == BorderMode::Periodic && !tri ? u - std::floor(u) : std::clamp(u, 0.f, 1.f);
    v = t.vBorder == BorderMode::Periodic && !tri ? v - std::floor(v) : std::clamp(v, 0.f, 1.f);
    // Both flags are needed: a constant face beside a different neighbour still blends near the
    // shared edge.
    if (f.isConstant() && f.isNeighborhoodConstant()) {
        std::copy(t.constant(faceId) + c0, t.constant(faceId) + c1, out);
        return;
    }
    // Taken before a view is fetched and held until eval returns, so it spans the texel reads
    // below.
    epoch::ReadGuard reading;
    if (options_.type == FilterType::Point) {
        FaceView view = t.view(faceId, 0);
        Texel px;
        if (tri) {
            px = triangleTexel(view, u, v);
        } else {
            float x = u * static_cast<float>(view.ures()), y = v * static_cast<float>(view.vres());
            // A clamped u of 1 on a face 8 texels wide gives x = 8, which must fall back to texel
            // 7.
            int i = std::clamp(static_cast<int>(x), 0, view.ures() - 1);
            int j = std::clamp(static_cast<int>(y), 0, view.vres() - 1);
            px = view.texel(i, j);
        }
        for (int c = c0; c < c1; ++c) {
            out[c - c0] = px[c];
        }
        return;
    }

    width = std::fabs(finite(width));
    blur = std::fabs(finite(blur));
    uw1 = finite(uw1), vw1 = finite(vw1), uw2 = finite(uw2), vw2 = finite(vw2);
    if (tri) {
        filterTriangle(t, c0, c1, faceId, u, v, uw1, vw1, uw2, vw2, width, blur, out);
        return;
    }
    // The footprint's bounding box; a subface takes its blur in main-face units.
    float b = f.isSubface() ? 2.f * blur : blur;
    // Absolute values keep opposed axes from cancelling: uw1 0.2, uw2 -0.05, width 1.5 and b 0.01
    // give 0.385. A zero width is fine, as buildKernel widens it to at least one texel.
    float uw = (std::fabs(uw1) + std::fabs(uw2)) * width + b;
    float vw = (std::fabs(vw1) + std::fabs(vw2)) * width + b;
    filterQuad(t, Kernel(options_.type, options_.sharpness), options_.lerp, c0, c1, faceId, u, v,
               uw, vw, out);
}

}  // namespace Ptex
