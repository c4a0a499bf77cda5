#include "kernel_build.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Ptex {
namespace {

// L with 1/2^L <= w < 2/2^L, read off the float's exponent (w is positive and normal).
int resLog2(float w) {
    uint32_t bits;
    std::memcpy(&bits, &w, sizeof bits);
    return 127 - static_cast<int>((bits >> 23) & 0xff);
}

// 2^-n for 0 <= n < 126.
float texelWidth(int n) {
    uint32_t bits = static_cast<uint32_t>(127 - n) << 23;
    float w;
    std::memcpy(&w, &bits, sizeof w);
    return w;
}

// A two-texel bump (smoothstep falling from 1 at 0 to 0 at |x| = 1) that wide footprints
// blend toward: it spreads a texel's weight over its neighbours as a coarser level would.
float bump(float x) {
    x = std::fabs(x);
    return x < 1.f ? (2.f * x - 3.f) * x * x + 1.f : 0.f;
}

int floorDiv2(int i) {
    return i & ~1;
}
int ceilEven(int i) {
    return (i + 1) & ~1;
}

// Box weights are the texel areas the footprint covers.
void boxAxis(float x, float w, int& first, int& n, float* k) {
    float lo = x - 0.5f * w, hi = x + 0.5f * w;
    float flo = std::floor(lo), chi = std::ceil(hi);
    first = static_cast<int>(flo);
    n = static_cast<int>(chi) - first;
    n = std::clamp(n, 1, SeparableKernel::kMax);
    if (n == 1) {
        k[0] = hi - lo;
        return;
    }
    k[0] = 1.f - (lo - flo);
    for (int i = 1; i < n - 1; ++i) {
        k[i] = 1.f;
    }
    k[n - 1] = 1.f - (chi - hi);
}

// Weights of n taps x0 + i step (i < n, rounded up to four), each blended toward the kernel
// at the middle of its aligned pair of taps: keep fn(x) + t fn(middle).
void smoothTaps(const Kernel& fn, float x0, float step, float keep, float t, int n, float* k) {
    const F4 lane{0.f, 1.f, 2.f, 3.f}, toMiddle{0.5f, -0.5f, 0.5f, -0.5f};
    for (int i = 0; i < n; i += 4) {
        F4 at = lane + static_cast<float>(i);
        F4 w = fn(x0 + at * step) * keep;
        if (t != 0.f) {
            w += fn(x0 + (at + toMiddle) * step) * t;
        }
        std::memcpy(k + i, &w, sizeof w);
    }
}

// One axis of a kernel four widths across (Gaussian and the cubics).
void smoothAxis(const Kernel& fn, bool lerp, float u, float w, int faceLog2, int& log2, int& first,
                int& n, float* k) {
    w = std::max(w, texelWidth(faceLog2));
    log2 = std::max(resLog2(w), 0);
    float res = static_cast<float>(1 << log2);
    // How far the width is toward the next coarser resolution, where the kernel would be
    // twice as wide in texels: each tap blends toward the kernel's value at its texel pair.
    float t = lerp ? w * res - 1.f : 0.f;
    float keep = 1.f - t;

    if (w >= 1.f) {
        // The face constant, two taps blended by a smoothstep.
        log2 = 0;
        float x = u - 0.5f, xi = std::floor(x);
        first = static_cast<int>(xi);
        n = 2;
        k[0] = bump(x - xi);
        k[1] = 1.f - k[0];
        return;
    }
    if (w >= 0.5f) {
        // 2x2 texels, a bump widening toward the face constant.
        log2 = 1;
        float x = u * 2.f - 0.5f;
        first = static_cast<int>(std::floor(u - 0.5f)) * 2;
        n = 4;
        float s = 1.f / (w * 1.5f + 0.5f), x0 = static_cast<float>(first) - x;
        for (int i = 0; i < n; i += 2) {
            float xa = x0 + static_cast<float>(i), xb = xa + 1.f, xc = (xa + xb) * 0.5f;
            float kc = bump(xc * s);
            k[i] = bump(xa * s) * keep + kc * t;
            k[i + 1] = bump(xb * s) * keep + kc * t;
        }
        return;
    }
    if (w >= 0.25f) {
        // 4x4 texels, the kernel one texel wide blending toward a bump over texel pairs.
        log2 = 2;
        float x = u * 4.f - 0.5f;
        first = floorDiv2(static_cast<int>(std::ceil(x - 2.f)));
        n = ceilEven(static_cast<int>(std::ceil(x + 2.f))) - first;
        float s = 1.f / (w + 0.75f), x0 = static_cast<float>(first) - x;
        for (int i = 0; i < n; i += 2) {
            float xa = x0 + static_cast<float>(i), xb = xa + 1.f, xc = (xa + xb) * 0.25f;
            float kc = bump(xc * s);
            k[i] = fn(xa) * keep + kc * t;
            k[i + 1] = fn(xb) * keep + kc * t;
        }
        return;
    }

    float x = u * res - 0.5f, wp = w * res, reach = 2.f * wp, step = 1.f / wp;
    int i0 = static_cast<int>(std::ceil(x - reach)), i1 = static_cast<int>(std::ceil(x + reach));
    if (t != 0.f) {
        // Whole texel pairs, so the blend reads what the coarser texel would.
        i0 = floorDiv2(i0);
        i1 = ceilEven(i1);
        first = i0;
        n = std::min(i1 - i0, SeparableKernel::kMax);
        smoothTaps(fn, (static_cast<float>(i0) - x) * step, step, keep, t, n, k);
        return;
    }
    first = i0;
    n = std::min(i1 - i0, SeparableKernel::kMax);
    smoothTaps(fn, (static_cast<float>(i0) - x) * step, step, 1.f, 0.f, n, k);
}

}  // namespace

void buildKernel(SeparableKernel& k, const Kernel& fn, bool lerp, float u, float v, float uw,
                 float vw, int fulog2, int fvlog2) {
    if (fn.type == FilterType::Box || fn.type == FilterType::Bilinear) {
        // At most the face, at least one of its texels; never a blend of two resolutions.
        uw = std::max(std::min(uw, 1.f), texelWidth(fulog2));
        vw = std::max(std::min(vw, 1.f), texelWidth(fvlog2));
        k.ulog2 = resLog2(uw);
        k.vlog2 = resLog2(vw);
        float ru = static_cast<float>(k.ures()), rv = static_cast<float>(k.vres());
        if (fn.type == FilterType::Box) {
            boxAxis(u * ru, uw * ru, k.u, k.uw, k.ku);
            boxAxis(v * rv, vw * rv, k.v, k.vw, k.kv);
            return;
        }
        float x = u * ru - 0.5f, y = v * rv - 0.5f;
        float xi = std::floor(x), yi = std::floor(y);
        k.u = static_cast<int>(xi), k.v = static_cast<int>(yi);
        k.uw = k.vw = 2;
        k.ku[0] = 1.f - (x - xi), k.ku[1] = x - xi;
        k.kv[0] = 1.f - (y - yi), k.kv[1] = y - yi;
        return;
    }
    smoothAxis(fn, lerp, u, uw, fulog2, k.ulog2, k.u, k.uw, k.ku);
    smoothAxis(fn, lerp, v, vw, fvlog2, k.vlog2, k.v, k.vw, k.kv);
}

}  // namespace Ptex
