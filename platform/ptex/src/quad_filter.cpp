#include "quad_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fast_exp.h"
#include "kernel_build.h"
#include "separable_kernel.h"
#include "vec4.h"

namespace Ptex {
namespace {

constexpr int kMaxValence = 16;
constexpr int kMaxChannels = 64;

// The weights a kernel's part over one block applies: ku over vw rows of uw texels.
struct Weights {
    const float* ku;
    const float* kv;
    int uw, vw;
};

// Rows of a block's texels in their stored type, each scaled to 0..1 at the end; N channels
// known when compiled keep the sums in registers.
template <typename T, int N>
void applyRowsN(const Weights& k, const T* data, int rowLength, int nchan, int u0, int v0, int c0,
                float scale, float* acc) {
    // The rows are far apart in memory: asking for all of them first lets their misses
    // overlap instead of being met one row at a time.
    for (int j = 0; j < k.vw; ++j) {
        const T* p = data + (static_cast<size_t>(v0 + j) * rowLength + u0) * nchan + c0;
        __builtin_prefetch(p);
        __builtin_prefetch(p + static_cast<size_t>(k.uw) * nchan - 1);
    }
    float sum[N] = {};
    for (int j = 0; j < k.vw; ++j) {
        const T* p = data + (static_cast<size_t>(v0 + j) * rowLength + u0) * nchan + c0;
        float row[N] = {};
        for (int i = 0; i < k.uw; ++i, p += nchan) {
            float w = k.ku[i];
            for (int c = 0; c < N; ++c) {
                row[c] += w * static_cast<float>(p[c]);
            }
        }
        for (int c = 0; c < N; ++c) {
            sum[c] += k.kv[j] * row[c];
        }
    }
    for (int c = 0; c < N; ++c) {
        acc[c] += sum[c] * scale;
    }
}

// Three interleaved channels (RGB, the common case) four texels at a time: twelve values in
// three vectors, lane l of vector q holding channel (4 q + l) mod 3. A row is read in whole
// groups of four texels, so up to three texels past its end; false (nothing done) where that
// would leave the block (size values) or read float data that the zero weights could not
// cancel (an infinite texel).
template <typename T>
bool applyRows3(const Weights& k, const T* data, size_t size, int rowLength, int u0, int v0,
                float scale, float* acc) {
    int groups = (k.uw + 3) / 4;
    size_t last = (static_cast<size_t>(v0 + k.vw - 1) * rowLength + u0) * 3;
    if (last + static_cast<size_t>(groups) * 12 > size ||
        (sizeof(T) == sizeof(float) && (k.uw & 3) != 0)) {
        return false;
    }
    alignas(16) float w[3 * SeparableKernel::kMax + 12];
    for (int i = 0; i < k.uw; ++i) {
        w[3 * i] = w[3 * i + 1] = w[3 * i + 2] = k.ku[i];
    }
    std::fill(w + 3 * k.uw, w + 12 * groups, 0.f);
    for (int j = 0; j < k.vw; ++j) {
        const T* p = data + (static_cast<size_t>(v0 + j) * rowLength + u0) * 3;
        __builtin_prefetch(p);
        __builtin_prefetch(p + 12 * groups - 1);
    }
    F4 s0{}, s1{}, s2{};
    for (int j = 0; j < k.vw; ++j) {
        const T* p = data + (static_cast<size_t>(v0 + j) * rowLength + u0) * 3;
        F4 r0{}, r1{}, r2{};
        for (int g = 0; g < groups; ++g, p += 12) {
            F4 w0, w1, w2;
            std::memcpy(&w0, w + 12 * g, sizeof w0);
            std::memcpy(&w1, w + 12 * g + 4, sizeof w1);
            std::memcpy(&w2, w + 12 * g + 8, sizeof w2);
            r0 += w0 * load4(p);
            r1 += w1 * load4(p + 4);
            r2 += w2 * load4(p + 8);
        }
        float kv = k.kv[j];
        s0 += kv * r0, s1 += kv * r1, s2 += kv * r2;
    }
    acc[0] += (s0[0] + s0[3] + s1[2] + s2[1]) * scale;
    acc[1] += (s0[1] + s1[0] + s1[3] + s2[2]) * scale;
    acc[2] += (s0[2] + s1[1] + s2[0] + s2[3]) * scale;
    return true;
}

template <typename T>
void applyRows(const Weights& k, const T* data, size_t size, int rowLength, int nchan, int u0,
               int v0, int c0, int n, float scale, float* acc) {
    switch (n) {
        case 1:
            return applyRowsN<T, 1>(k, data, rowLength, nchan, u0, v0, c0, scale, acc);
        case 2:
            return applyRowsN<T, 2>(k, data, rowLength, nchan, u0, v0, c0, scale, acc);
        case 3:
            // Narrow kernels (bilinear's two taps) cost less than the vector path's set-up.
            if (nchan == 3 && k.uw >= 4 &&
                applyRows3(k, data, size, rowLength, u0, v0, scale, acc)) {
                return;
            }
            return applyRowsN<T, 3>(k, data, rowLength, nchan, u0, v0, c0, scale, acc);
        case 4:
            return applyRowsN<T, 4>(k, data, rowLength, nchan, u0, v0, c0, scale, acc);
        default:
            break;
    }
    for (int c = 0; c < n; c += 4) {
        int m = std::min(4, n - c);
        if (m == 4) {
            applyRowsN<T, 4>(k, data, rowLength, nchan, u0, v0, c0 + c, scale, acc + c);
        } else {
            for (int i = 0; i < m; ++i) {
                applyRowsN<T, 1>(k, data, rowLength, nchan, u0, v0, c0 + c + i, scale, acc + c + i);
            }
        }
    }
}

class QuadLookup {
  public:
    QuadLookup(const Texture::Impl& t, int c0, int c1) : t_(t), c0_(c0), n_(c1 - c0) {
        std::fill(acc_, acc_ + n_, 0.f);
    }

    void run(SeparableKernel& k, int face) {
        weight_ = k.weight();
        splitAndApply(k, face);
    }

    void result(float* out) const {
        float scale = weight_ != 0.f ? 1.f / weight_ : 0.f;
        for (int c = 0; c < n_; ++c) {
            out[c] = acc_[c] * scale;
        }
    }

  private:
    const FaceInfo& info(int face) const { return t_.faces[face]; }

    void splitAndApply(SeparableKernel& k, int face) {
        const FaceInfo& f = info(face);
        bool right = k.u + k.uw > k.ures(), left = k.u < 0;
        bool top = k.v + k.vw > k.vres(), bottom = k.v < 0;
        // A subface's outer edge is half of its main neighbour's edge: the corner at the
        // edge's middle lies on that neighbour too and goes with the side piece.
        bool midLeft = outerEdgeOnMainFace(face, Left),
             midBottom = outerEdgeOnMainFace(face, Bottom);
        if (bottom && midBottom) {
            SeparableKernel side = k.splitBottom();
            if (left) {
                if (f.adjFace(Left) >= 0) {
                    SeparableKernel c = side.splitLeft();
                    corner(c, face, Bottom);
                } else {
                    side.mergeLeft(t_.uBorder);
                }
            }
            acrossEdge(side, face, Bottom);
            bottom = false;
        }
        // Each side piece takes its corners along, so a corner reaches the diagonal face
        // only where both edge neighbours exist; otherwise it folds as the border says.
        if (right) {
            if (f.adjFace(Right) >= 0) {
                SeparableKernel side = k.splitRight();
                sideCorners(side, face, top, bottom, Top, Right);
                acrossEdge(side, face, Right);
            } else {
                k.mergeRight(t_.uBorder);
            }
        }
        if (left) {
            if (f.adjFace(Left) >= 0) {
                SeparableKernel side = k.splitLeft();
                sideCorners(side, face, top && !midLeft, bottom, Left, Bottom);
                acrossEdge(side, face, Left);
            } else {
                k.mergeLeft(t_.uBorder);
            }
        }
        if (top) {
            if (f.adjFace(Top) >= 0) {
                SeparableKernel side = k.splitTop();
                acrossEdge(side, face, Top);
            } else {
                k.mergeTop(t_.vBorder);
            }
        }
        if (bottom) {
            if (f.adjFace(Bottom) >= 0) {
                SeparableKernel side = k.splitBottom();
                acrossEdge(side, face, Bottom);
            } else {
                k.mergeBottom(t_.vBorder);
            }
        }
        apply(k, face);
    }

    bool outerEdgeOnMainFace(int face, int edge) const {
        int nf = info(face).adjFace(edge);
        return info(face).isSubface() && nf >= 0 && !info(nf).isSubface();
    }

    // The corners of a side piece; a corner is named by the edge that starts at its vertex
    // going counter-clockwise.
    void sideCorners(SeparableKernel& side, int face, bool top, bool bottom, int topCorner,
                     int bottomCorner) {
        const FaceInfo& f = info(face);
        if (top) {
            if (f.adjFace(Top) >= 0) {
                SeparableKernel c = side.splitTop();
                corner(c, face, topCorner);
            } else {
                side.mergeTop(t_.vBorder);
            }
        }
        if (bottom) {
            if (f.adjFace(Bottom) >= 0) {
                SeparableKernel c = side.splitBottom();
                corner(c, face, bottomCorner);
            } else {
                side.mergeBottom(t_.vBorder);
            }
        }
    }

    void acrossEdge(SeparableKernel& k, int face, int edge) {
        const FaceInfo& f = info(face);
        int nf = f.adjFace(edge), ne = f.adjEdge(edge);
        bool fromSub = f.isSubface(), toSub = info(nf).isSubface();
        if (fromSub == toSub) {
            k.rotate(edge - ne + 2);
            apply(k, nf);
            return;
        }
        if (fromSub) {
            // A subface is the quarter at corner 0 of a face as large as the main face, whose
            // texel indices it shares one level finer. The piece came off its outer edge
            // (left or bottom) placed for a neighbour of the subface's size.
            if (edge == Left) {
                k.u += k.ures();
            } else if (edge == Bottom) {
                k.v += k.vres();
            }
            ++k.ulog2, ++k.vlog2;
            k.rotate(edge - ne + 2);
            apply(k, nf);
            return;
        }
        // The main face's edge is the outer edges of two subfaces. The piece, laid on the
        // first subface met counter-clockwise as on the quarter of a main-sized face, spills
        // across that subface's inner edges into the others.
        intoSubface(k, edge, nf, ne);
    }

    void intoSubface(SeparableKernel& k, int edge, int sub, int subEdge) {
        k.rotate(edge - subEdge + 2);
        if (k.ulog2 == 0) {
            k.upresU();
        }
        if (k.vlog2 == 0) {
            k.upresV();
        }
        --k.ulog2, --k.vlog2;
        const FaceInfo& s = info(sub);
        bool right = k.u + k.uw > k.ures(), top = k.v + k.vw > k.vres();
        if (right && s.adjFace(Right) >= 0) {
            SeparableKernel side = k.splitRight();
            if (top) {
                // Beyond both inner edges lies the middle of the polygon, which no subface
                // covers there: the weight leaves the sum.
                SeparableKernel middle = side.splitTop();
                weight_ -= middle.weight();
            }
            acrossEdge(side, sub, Right);
        }
        if (top && s.adjFace(Top) >= 0) {
            SeparableKernel side = k.splitTop();
            acrossEdge(side, sub, Top);
        }
        apply(k, sub);
    }

    void corner(SeparableKernel& k, int face, int edge) {
        int faces[kMaxValence], edges[kMaxValence];
        int count = 0;
        int cur = face, e = edge;
        for (int i = 0; i < kMaxValence; ++i) {
            int nf = info(cur).adjFace(e);
            int ne = nf >= 0 ? (info(cur).adjEdge(e) + 1) % 4 : 0;
            if (nf < 0 || (nf == face && ne == edge)) {
                count = i - 2;  // all but the two edge neighbours
                break;
            }
            faces[i] = nf, edges[i] = ne;
            cur = nf, e = ne;
        }
        if (count <= 0) {
            // Valence 3 or an open vertex: no face for the corner, which leaves the sum.
            weight_ -= k.weight();
            return;
        }
        // Turned so that the vertex is at u = v = 0; a face whose edge e starts at the vertex
        // has it there after -e quarter turns.
        k.rotate(edge + 2);
        if (count == 1) {
            k.rotate(-edges[1]);
            apply(k, faces[1]);
            return;
        }
        float before = k.weight();
        k.makeSymmetric();
        // Scaled back to the weight it had, so each face round the vertex takes as much as
        // the one diagonal face would.
        float after = k.weight();
        if (after != 0.f) {
            float scale = before / after;
            if (scale > 0.f) {
                float r = std::sqrt(scale);
                for (int i = 0; i < k.uw; ++i) {
                    k.ku[i] *= r, k.kv[i] *= r;
                }
            } else {
                for (int i = 0; i < k.uw; ++i) {
                    k.ku[i] *= scale;
                }
            }
        }
        for (int i = 1; i <= count; ++i) {
            SeparableKernel c = k;
            c.rotate(-edges[i]);
            apply(c, faces[i]);
        }
        weight_ += k.weight() * static_cast<float>(count) - before;
    }

    void apply(SeparableKernel& k, int face) {
        const FaceInfo& f = info(face);
        while (k.ulog2 > f.ulog2) {
            k.downresU();
        }
        while (k.vlog2 > f.vlog2) {
            k.downresV();
        }
        clip(k);
        if (k.uw <= 0 || k.vw <= 0) {
            return;
        }
        if (f.isConstant() || (k.ulog2 == 0 && k.vlog2 == 0)) {
            // One value stands for the face: the constant is its average.
            addConstant(k.weight(), t_.constant(face));
            return;
        }
        FaceView view = t_.view(face, k.ulog2, k.vlog2);
        if (const Block* b = view.whole()) {
            applyBlock({k.ku, k.kv, k.uw, k.vw}, *b, k.u, k.v);
            return;
        }
        // Tiled: the kernel's part over each tile.
        int tul = view.tileULog2(), tvl = view.tileVLog2();
        int tu0 = k.u >> tul, tu1 = (k.u + k.uw - 1) >> tul;
        int tv0 = k.v >> tvl, tv1 = (k.v + k.vw - 1) >> tvl;
        for (int tv = tv0; tv <= tv1; ++tv) {
            int vlo = std::max(k.v, tv << tvl), vhi = std::min(k.v + k.vw, (tv + 1) << tvl);
            for (int tu = tu0; tu <= tu1; ++tu) {
                int ulo = std::max(k.u, tu << tul), uhi = std::min(k.u + k.uw, (tu + 1) << tul);
                Weights part{k.ku + (ulo - k.u), k.kv + (vlo - k.v), uhi - ulo, vhi - vlo};
                applyBlock(part, *view.tile(tu, tv), ulo - (tu << tul), vlo - (tv << tvl));
            }
        }
    }

    // Keeps a piece inside its face's grid, whatever the adjacency claims.
    static void clip(SeparableKernel& k) {
        if (k.u < 0) {
            int by = std::min(-k.u, k.uw);
            std::copy(k.ku + by, k.ku + k.uw, k.ku);
            k.uw -= by, k.u = 0;
        }
        if (k.v < 0) {
            int by = std::min(-k.v, k.vw);
            std::copy(k.kv + by, k.kv + k.vw, k.kv);
            k.vw -= by, k.v = 0;
        }
        k.uw = std::min(k.uw, k.ures() - k.u);
        k.vw = std::min(k.vw, k.vres() - k.v);
    }

    void addConstant(float w, const float* px) {
        for (int c = 0; c < n_; ++c) {
            acc_[c] += w * px[c0_ + c];
        }
    }

    // (u, v): the first texel the weights apply to, in the block's own grid.
    void applyBlock(const Weights& k, const Block& b, int u, int v) {
        if (b.constant) {
            Texel px = b.texel(0, 0);
            float w = 0.f;
            for (int i = 0; i < k.uw; ++i) {
                w += k.ku[i];
            }
            float wv = 0.f;
            for (int j = 0; j < k.vw; ++j) {
                wv += k.kv[j];
            }
            w *= wv;
            for (int c = 0; c < n_; ++c) {
                acc_[c] += w * px[c0_ + c];
            }
            return;
        }
        switch (b.store) {
            case Store::UInt8:
                applyRows(k, b.u8.data(), b.u8.size(), b.ures, b.nchan, u, v, c0_, n_, 1.f / 255.f,
                          acc_);
                break;
            case Store::UInt16:
                applyRows(k, b.u16.data(), b.u16.size(), b.ures, b.nchan, u, v, c0_, n_,
                          1.f / 65535.f, acc_);
                break;
            default:
                applyRows(k, b.data.data(), b.data.size(), b.ures, b.nchan, u, v, c0_, n_, 1.f,
                          acc_);
                break;
        }
    }

    const Texture::Impl& t_;
    int c0_, n_;
    float weight_ = 0.f;
    float acc_[kMaxChannels];
};

}  // namespace

void filterQuad(const Texture::Impl& t, const Kernel& fn, bool lerp, int c0, int c1, int face,
                float u, float v, float uw, float vw, float* out) {
    const FaceInfo& f = t.faces[face];
    c1 = std::min(c1, c0 + kMaxChannels);
    SeparableKernel k;
    if (f.isSubface()) {
        // Laid out as on the main face (twice the resolution, half the coordinates), so the
        // widths snap to the same resolutions on both sides of a subface seam.
        buildKernel(k, fn, lerp, u * 0.5f, v * 0.5f, uw * 0.5f, vw * 0.5f, f.ulog2 + 1,
                    f.vlog2 + 1);
        if (k.ulog2 == 0) {
            k.upresU();
        }
        if (k.vlog2 == 0) {
            k.upresV();
        }
        --k.ulog2, --k.vlog2;
    } else {
        buildKernel(k, fn, lerp, u, v, uw, vw, f.ulog2, f.vlog2);
    }
    k.stripZeros();
    QuadLookup q(t, c0, c1);
    // The cuts at the edges expect the kernel to reach into its own face.
    bool overlaps = k.u < k.ures() && k.u + k.uw > 0 && k.v < k.vres() && k.v + k.vw > 0;
    if (k.uw > 0 && k.vw > 0 && overlaps) {
        q.run(k, face);
    }
    q.result(out);
}

}  // namespace Ptex
