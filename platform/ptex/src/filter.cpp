// Separable filtering of one face at one or two mip levels. The kernel is laid on the texel
// grid of the chosen level; the part of it that falls off the face is read from the neighbours
// (or the border mode), so lookups near an edge blend with the adjacent face.
#include "ptex/filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "epoch.h"
#include "kernels.h"
#include "neighborhood.h"
#include "quad_filter.h"
#include "texture_impl.h"

namespace Ptex {
namespace {

float finite(float x) {
    return std::isfinite(x) ? x : 0.f;
}

struct Lookup {
    const Texture::Impl& t;
    const Kernel& kernel;
    int c0, c1;  // channel range
    float* acc;  // c1 - c0 sums
};

void add(const Lookup& q, Texel px, float w) {
    // One loop per representation keeps the type test out of the channel loop; each adds the
    // same normalised value the float path would.
    switch (px.store) {
        case Store::UInt8: {
            auto* p = static_cast<const uint8_t*>(px.p);
            for (int c = q.c0; c < q.c1; ++c) {
                q.acc[c - q.c0] += w * (p[c] / 255.f);
            }
            break;
        }
        case Store::UInt16: {
            auto* p = static_cast<const uint16_t*>(px.p);
            for (int c = q.c0; c < q.c1; ++c) {
                q.acc[c - q.c0] += w * (p[c] / 65535.f);
            }
            break;
        }
        default:
            if (px.p) {
                auto* p = static_cast<const float*>(px.p);
                for (int c = q.c0; c < q.c1; ++c) {
                    q.acc[c - q.c0] += w * p[c];
                }
            }
    }
}

// Triangle texels are the two triangles of each grid cell; each is weighted by the kernel at
// its centroid.
float triangleLevel(const Lookup& q, int face, int level, float u, float v, float uw, float vw) {
    Neighborhood around(q.t);
    FaceView self = q.t.view(face, level);
    int r = self.ures();
    bool bilinear = q.kernel.type == FilterType::Bilinear;
    float su = bilinear ? 1.f : std::max(uw * r, 1.f), sv = bilinear ? 1.f : std::max(vw * r, 1.f);
    float x = u * r, y = v * r, reach = q.kernel.radius();
    int ci0 = static_cast<int>(std::floor(x - reach * su)) - 1;
    int ci1 = static_cast<int>(std::floor(x + reach * su)) + 1;
    int cj0 = static_cast<int>(std::floor(y - reach * sv)) - 1;
    int cj1 = static_cast<int>(std::floor(y + reach * sv)) + 1;
    float sum = 0.f;
    for (int cj = cj0; cj <= cj1; ++cj) {
        for (int ci = ci0; ci <= ci1; ++ci) {
            for (int inverted = 0; inverted < 2; ++inverted) {
                float off = inverted ? 2.f / 3.f : 1.f / 3.f;
                float cu = ci + off, cv = cj + off;
                float w = q.kernel((cu - x) / su) * q.kernel((cv - y) / sv);
                if (w == 0.f) {
                    continue;
                }
                sum += w;
                float s = cu / r, t = cv / r;
                if (ci >= 0 && cj >= 0 && ci + cj <= r - 1 - inverted) {
                    add(q, inverted ? self.texel(r - 1 - cj, r - 1 - ci) : self.texel(ci, cj), w);
                } else {
                    add(q, around.at(face, level, s, t), w);
                }
            }
        }
    }
    return sum;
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
    if (!texture || type < 0 || type > static_cast<int>(FilterType::Mitchell)) {
        return nullptr;
    }
    return std::unique_ptr<Filter>(new Filter(std::move(texture), options));
}

Filter::Filter(std::shared_ptr<Texture> texture, const FilterOptions& options)
    : texture_(std::move(texture)), options_(options) {}

void Filter::eval(float* result, int firstChan, int nChans, int faceId, float u, float v, float uw1,
                  float vw1, float uw2, float vw2, float width, float blur) const {
    if (nChans <= 0) {
        return;
    }
    std::fill(result, result + nChans, 0.f);
    const Texture::Impl& t = texture_->impl();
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
    if (f.isConstant() && f.isNeighborhoodConstant()) {
        std::copy(t.constant(faceId) + c0, t.constant(faceId) + c1, out);
        return;
    }
    epoch::ReadGuard reading;
    if (options_.type == FilterType::Point) {
        FaceView view = t.view(faceId, 0);
        int i, j;
        locateTexel(t.meshType, std::min(u, std::nextafter(1.f, 0.f)),
                    std::min(v, std::nextafter(1.f, 0.f)), view.ures(), view.vres(), i, j);
        Texel px = view.texel(i, j);
        for (int c = c0; c < c1; ++c) {
            out[c - c0] = px[c];
        }
        return;
    }

    width = std::fabs(finite(width));
    blur = std::fabs(finite(blur));
    Kernel kernel(options_.type, options_.sharpness);
    if (!tri) {
        // The footprint's bounding box; a subface takes its blur in main-face units.
        float b = f.isSubface() ? 2.f * blur : blur;
        float uw = (std::fabs(finite(uw1)) + std::fabs(finite(uw2))) * width + b;
        float vw = (std::fabs(finite(vw1)) + std::fabs(finite(vw2))) * width + b;
        filterQuad(t, kernel, options_.lerp, c0, c1, faceId, u, v, uw, vw, out);
        return;
    }

    // Footprint in face units, at most the whole face.
    float uw =
        std::min(std::max(std::fabs(finite(uw1)), std::fabs(finite(uw2))) * width + blur, 1.f);
    float vw =
        std::min(std::max(std::fabs(finite(vw1)), std::fabs(finite(vw2))) * width + blur, 1.f);

    // The level whose texels are about as large as the narrower side of the footprint.
    float texels = std::min(uw * f.ures(), vw * f.vres());
    float level = texels > 1.f ? std::log2(texels) : 0.f;
    int maxLevel = t.maxLevel(faceId);
    level = std::min(level, static_cast<float>(maxLevel));
    int l0 = static_cast<int>(std::floor(level));
    float frac = options_.lerp && l0 < maxLevel ? level - l0 : 0.f;

    int n = c1 - c0;
    thread_local std::vector<float> acc;
    acc.resize(static_cast<size_t>(n));
    for (int pass = 0; pass < (frac > 0.f ? 2 : 1); ++pass) {
        std::fill(acc.begin(), acc.end(), 0.f);
        Lookup q{t, kernel, c0, c1, acc.data()};
        float sum = triangleLevel(q, faceId, l0 + pass, u, v, uw, vw);
        float scale = (sum != 0.f ? 1.f / sum : 0.f) * (pass == 0 ? 1.f - frac : frac);
        for (int c = 0; c < n; ++c) {
            out[c] += acc[c] * scale;
        }
    }
}

}  // namespace Ptex
