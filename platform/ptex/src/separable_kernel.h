// A separable filter kernel laid on a face's texel grid at a resolution of its own per axis:
// weights ku over texels u..u+uw-1 and kv over v..v+vw-1 of a 2^ulog2 x 2^vlog2 grid. The
// pieces that fall off a face are cut off, turned into a neighbour's frame and applied there.
#pragma once

#include <algorithm>
#include <utility>

#include "ptex/types.h"

namespace Ptex {

struct SeparableKernel {
    static constexpr int kMax = 32;  // widest axis, after a resolution doubling

    int ulog2 = 0, vlog2 = 0;
    int u = 0, v = 0, uw = 0, vw = 0;
    float ku[kMax], kv[kMax];  // only the first uw and vw are meaningful

    int ures() const { return 1 << ulog2; }
    int vres() const { return 1 << vlog2; }
    float weight() const { return sum(ku, uw) * sum(kv, vw); }

    // Drops zero weights at both ends of each axis.
    void stripZeros() {
        strip(ku, u, uw);
        strip(kv, v, vw);
    }

    // Cuts off the columns past the right edge (or rows past the top, ...), which are returned
    // in the coordinates of a neighbour of the same orientation lying beyond that edge. A
    // kernel wholly past the edge goes whole.
    SeparableKernel splitRight() {
        int w = std::min(u + uw - ures(), uw);
        SeparableKernel k = piece(u + uw - w - ures(), v, w, vw, uw - w, 0);
        uw -= w;
        return k;
    }
    SeparableKernel splitLeft() {
        int w = std::min(-u, uw);
        SeparableKernel k = piece(ures() + u, v, w, vw, 0, 0);
        shift(ku, uw, w);
        u += w;
        return k;
    }
    SeparableKernel splitTop() {
        int w = std::min(v + vw - vres(), vw);
        SeparableKernel k = piece(u, v + vw - w - vres(), uw, w, 0, vw - w);
        vw -= w;
        return k;
    }
    SeparableKernel splitBottom() {
        int w = std::min(-v, vw);
        SeparableKernel k = piece(u, vres() + v, uw, w, 0, 0);
        shift(kv, vw, w);
        v += w;
        return k;
    }

    // Where no face lies beyond an edge: clamp and periodic fold the weights onto the edge
    // column or row; black drops them, leaving them in the normalisation.
    void mergeRight(BorderMode m) {
        int w = std::min(u + uw - ures(), uw);
        if (m != BorderMode::Black && w < uw) {
            ku[uw - w - 1] += sum(ku + uw - w, w);
        }
        uw -= w;
    }
    void mergeLeft(BorderMode m) {
        int w = std::min(-u, uw);
        if (m != BorderMode::Black && w < uw) {
            ku[w] += sum(ku, w);
        }
        shift(ku, uw, w);
        u += w;
    }
    void mergeTop(BorderMode m) {
        int w = std::min(v + vw - vres(), vw);
        if (m != BorderMode::Black && w < vw) {
            kv[vw - w - 1] += sum(kv + vw - w, w);
        }
        vw -= w;
    }
    void mergeBottom(BorderMode m) {
        int w = std::min(-v, vw);
        if (m != BorderMode::Black && w < vw) {
            kv[w] += sum(kv, w);
        }
        shift(kv, vw, w);
        v += w;
    }

    // Halves the resolution of an axis, summing the weights that fall in one coarser texel.
    void downresU() { downres(ku, u, uw, ulog2); }
    void downresV() { downres(kv, v, vw, vlog2); }
    // Doubles it, splitting each weight in two.
    void upresU() { upres(ku, u, uw, ulog2); }
    void upresV() { upres(kv, v, vw, vlog2); }

    // Turns the kernel by quarter turns counter-clockwise, into the frame of a face whose
    // edges are numbered that many steps on.
    void rotate(int steps) {
        switch (steps & 3) {
            case 1:
                flipU();
                swapUV();
                break;
            case 2:
                flipU();
                flipV();
                break;
            case 3:
                flipV();
                swapUV();
                break;
            default:
                break;
        }
    }

    // For a corner piece turned so that the corner is at u = v = 0: one resolution and one
    // set of weights on both axes, so it reads the same from every face round a vertex.
    void makeSymmetric() {
        while (ulog2 > vlog2) {
            downresU();
        }
        while (vlog2 > ulog2) {
            downresV();
        }
        int n = std::min(uw, vw);
        uw = vw = n;
        for (int i = 0; i < n; ++i) {
            ku[i] = kv[i] = (ku[i] + kv[i]) * 0.5f;
        }
    }

  private:
    static float sum(const float* k, int n) {
        float s = 0.f;
        for (int i = 0; i < n; ++i) {
            s += k[i];
        }
        return s;
    }
    static void shift(float* k, int& n, int by) {
        std::copy(k + by, k + n, k);
        n -= by;
    }
    static void strip(float* k, int& first, int& n) {
        int lead = 0;
        while (lead < n && k[lead] == 0.f) {
            ++lead;
        }
        while (n > lead && k[n - 1] == 0.f) {
            --n;
        }
        shift(k, n, lead);
        first += lead;
    }
    static void downres(float* k, int& first, int& n, int& log2) {
        float out[kMax];
        int m = 0, i = 0;
        if (first & 1) {
            out[m++] = k[i++];
        }
        for (; i + 1 < n; i += 2) {
            out[m++] = k[i] + k[i + 1];
        }
        if (i < n) {
            out[m++] = k[i];
        }
        std::copy(out, out + m, k);
        n = m;
        first >>= 1;
        --log2;
    }
    static void upres(float* k, int& first, int& n, int& log2) {
        n = std::min(n, kMax / 2);
        for (int i = n - 1; i >= 0; --i) {
            k[2 * i] = k[2 * i + 1] = k[i] * 0.5f;
        }
        n *= 2;
        first *= 2;
        ++log2;
    }
    SeparableKernel piece(int pu, int pv, int puw, int pvw, int fromU, int fromV) const {
        SeparableKernel k;
        k.ulog2 = ulog2, k.vlog2 = vlog2;
        k.u = pu, k.v = pv, k.uw = puw, k.vw = pvw;
        std::copy(ku + fromU, ku + fromU + puw, k.ku);
        std::copy(kv + fromV, kv + fromV + pvw, k.kv);
        return k;
    }
    void flipU() {
        u = ures() - u - uw;
        std::reverse(ku, ku + uw);
    }
    void flipV() {
        v = vres() - v - vw;
        std::reverse(kv, kv + vw);
    }
    void swapUV() {
        std::swap(ulog2, vlog2);
        std::swap(u, v);
        std::swap_ranges(ku, ku + std::max(uw, vw), kv);
        std::swap(uw, vw);
    }
};

}  // namespace Ptex
