#include "triangle_filter.h"

#include "fast_exp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Ptex {
namespace {

constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kReach = 3.5;  // kernel radius in standard deviations
constexpr double kMaxEccentricity = 15;
constexpr int kMaxChannels = 64;
// Pieces split off across edges, the first included: enough to go round any vertex a kernel
// of at most a face's size reaches, and a bound on what a cyclic adjacency can cost.
constexpr int kMaxPieces = 32;

struct Interval {
    double lo, hi;
};

// The Gaussian in one face's barycentric frame (u, v, w = 1 - u - v):
// d2 = a du^2 + 2 b du dv + c dv^2 in standard deviations squared, cut to the bounds on u,
// v and w. Carried across an edge it keeps its shape in the neighbour's frame.
struct Piece {
    double u0, v0;
    double a, b, c;
    Interval bound[3];
};

struct Ellipse {
    Piece piece;
    int log2;  // resolution of the texels it reads on its own face
};

Ellipse makeEllipse(float u, float v, float uw1, float vw1, float uw2, float vw2, float width,
                    float blur, int faceLog2) {
    // Covariance of the footprint in the equilateral (cartesian) plane, where the ellipse is
    // clamped; its derivative vectors are twice the radius.
    double s = 0.5 * width;
    double d[2][2] = {{uw1 * s, vw1 * s}, {uw2 * s, vw2 * s}};
    double mxx = 0, mxy = 0, myy = 0;
    for (auto& e : d) {
        double x = e[0] + 0.5 * e[1], y = kSqrt3 / 2 * e[1];
        mxx += x * x, mxy += x * y, myy += y * y;
    }
    // Widened alike on both axes: enough for the eccentricity limit, for half a texel, and
    // for the blur, whichever needs most.
    double trace = mxx + myy, spread = std::sqrt((mxx - myy) * (mxx - myy) + 4 * mxy * mxy);
    double e2 = kMaxEccentricity * kMaxEccentricity;
    double forEccentricity = 0.5 * ((e2 + 1) / (e2 - 1) * spread - trace);
    double forTexel = 0.25 / static_cast<double>(uint64_t{1} << (2 * faceLog2));
    double forBlur = 0.25 * double(blur) * double(blur);
    double add = std::max(forBlur, std::max(forEccentricity, forTexel));
    mxx += add, myy += add, trace += 2 * add;
    double det = mxx * myy - mxy * mxy;
    double minor = std::sqrt(2 * det / (trace + spread));

    Ellipse k;
    // The resolution whose texel is just under twice the minor radius: 1 - e, where
    // 2 minor = m 2^e with m in [1/2, 1), read off the float's exponent.
    float twice = static_cast<float>(2 * minor);
    uint32_t bits;
    std::memcpy(&bits, &twice, sizeof bits);
    int e = static_cast<int>((bits >> 23) & 0xff) - 126;
    k.log2 = std::clamp(1 - e, 0, faceLog2);
    Piece& p = k.piece;
    p.u0 = u, p.v0 = v;
    // Inverse covariance, cartesian, expressed in barycentric differences
    // (x = du + dv / 2, y = sqrt 3 / 2 dv).
    double qxx = myy / det, qxy = -mxy / det, qyy = mxx / det;
    p.a = qxx;
    p.b = 0.5 * qxx + kSqrt3 / 2 * qxy;
    p.c = 0.25 * qxx + kSqrt3 / 2 * qxy + 0.75 * qyy;
    // Barycentric covariance for the extents along u, v and w
    // (u = x - y / sqrt 3, v = 2 y / sqrt 3).
    double cvv = myy * 4 / 3;
    double cuv = 2 / kSqrt3 * mxy - 2.0 / 3 * myy;
    double cuu = mxx - 2 / kSqrt3 * mxy + myy / 3;
    double ru = std::min(kReach * std::sqrt(std::max(cuu, 0.0)), 1.0);
    double rv = std::min(kReach * std::sqrt(std::max(cvv, 0.0)), 1.0);
    double rw = std::min(kReach * std::sqrt(std::max(cuu + 2 * cuv + cvv, 0.0)), 1.0);
    double w0 = 1.0 - u - v;
    p.bound[0] = {u - ru, u + ru};
    p.bound[1] = {v - rv, v + rv};
    p.bound[2] = {w0 - rw, w0 + rw};
    return k;
}

// Barycentric coordinates carried across edge e of one face into the neighbour whose edge ne
// it is (or back: the map is its own inverse). Coordinates run (u, v, w); edge e lies where
// coordinate e + 1 is zero, running from the vertex where coordinate e is 0 to where it is 1.
// Each coordinate maps to one of the other frame's, so the bounds carry over exactly.
void crossEdge(const double* from, int e, double* to, int ne) {
    double along = from[e], dist = from[(e + 1) % 3], third = from[(e + 2) % 3];
    to[ne] = third + dist;
    to[(ne + 1) % 3] = -dist;
    to[(ne + 2) % 3] = along + dist;
}

Piece carryAcross(const Piece& p, int e, int ne) {
    Piece q;
    double from[3] = {p.u0, p.v0, 1 - p.u0 - p.v0}, to[3];
    crossEdge(from, e, to, ne);
    q.u0 = to[0], q.v0 = to[1];
    // The neighbour's unit steps in u and v, seen from this face (the map is linear), give
    // the quadratic form in the neighbour's terms.
    double du[3] = {1, 0, -1}, dv[3] = {0, 1, -1}, fu[3], fv[3];
    crossEdge(du, ne, fu, e);
    crossEdge(dv, ne, fv, e);
    q.a = p.a * fu[0] * fu[0] + 2 * p.b * fu[0] * fu[1] + p.c * fu[1] * fu[1];
    q.b = p.a * fu[0] * fv[0] + p.b * (fu[0] * fv[1] + fu[1] * fv[0]) + p.c * fu[1] * fv[1];
    q.c = p.a * fv[0] * fv[0] + 2 * p.b * fv[0] * fv[1] + p.c * fv[1] * fv[1];
    // to[ne] = 1 - from[e], to[ne + 1] = -from[e + 1], to[ne + 2] = 1 - from[e + 2].
    for (int k = 0; k < 3; ++k) {
        const Interval& b = p.bound[(e + k) % 3];
        double base = k == 1 ? 0.0 : 1.0;
        q.bound[(ne + k) % 3] = {base - b.hi, base - b.lo};
    }
    return q;
}

// floor and ceil of x, |x| < 2^31, without the library's general cases.
inline int floorInt(double x) {
    int t = static_cast<int>(x);
    return t - (static_cast<double>(t) > x);
}
inline int ceilInt(double x) {
    int t = static_cast<int>(x);
    return t + (static_cast<double>(t) < x);
}

// A batch of planned rows of one face at resolution r: row k holds count[k] texels from
// column i0[k] of row rowOf[k] (upright rows first, inverted ones from inverted0 on), weighted
// e, e g, e g g s, ... (the Gaussian along a row, whose exponent is quadratic in the step s).
constexpr int kBatch = 32;
struct RowBatch {
    int n = 0, inverted0 = 0, r = 1;
    float step = 1.f;
    alignas(16) int rowOf[kBatch], i0[kBatch], count[kBatch];
    alignas(16) float e[kBatch], g[kBatch];

    bool inverted(int k) const { return k >= inverted0; }
    // The first texel of row k in the stored grid. An inverted row of the kernel runs down a
    // column of the grid.
    int u(int k) const { return inverted(k) ? r - 1 - rowOf[k] : i0[k]; }
    int v(int k) const { return inverted(k) ? r - 1 - i0[k] : rowOf[k]; }
};

// Adds the batch's texels of a whole block (nchan channels of T, m of them from c0, m = N
// unless N is 0) times scale to out; returns the weight applied.
template <typename T, int N>
float sumRows(const T* data, int ures, int nchan, int c0, int m, const RowBatch& rows, float scale,
              float* out) {
    if constexpr (N > 0) {
        m = N;
    }
    float sum[N > 0 ? N : kMaxChannels];
    for (int c = 0; c < m; ++c) {
        sum[c] = 0.f;
    }
    float total = 0.f;
    for (int k = 0; k < rows.n; ++k) {
        int count = rows.count[k];
        if (count <= 0) {
            continue;
        }
        ptrdiff_t stride = static_cast<ptrdiff_t>(rows.inverted(k) ? -ures : 1) * nchan;
        const T* p = data + (static_cast<size_t>(rows.v(k)) * ures + rows.u(k)) * nchan + c0;
        float w = rows.e[k], g = rows.g[k], s = rows.step;
        for (int i = 0; i < count; ++i, p += stride) {
            for (int c = 0; c < m; ++c) {
                sum[c] += w * static_cast<float>(p[c]);
            }
            total += w;
            w *= g;
            g *= s;
        }
    }
    for (int c = 0; c < m; ++c) {
        out[c] += sum[c] * scale;
    }
    return total;
}

template <typename T>
float sumRowsN(const T* data, int ures, int nchan, int c0, int m, const RowBatch& rows, float scale,
               float* out) {
    switch (m) {
        case 1:
            return sumRows<T, 1>(data, ures, nchan, c0, m, rows, scale, out);
        case 3:
            return sumRows<T, 3>(data, ures, nchan, c0, m, rows, scale, out);
        case 4:
            return sumRows<T, 4>(data, ures, nchan, c0, m, rows, scale, out);
        default:
            return sumRows<T, 0>(data, ures, nchan, c0, m, rows, scale, out);
    }
}

class TriangleLookup {
  public:
    TriangleLookup(const Texture::Impl& t, int log2, int c0, int n)
        : t_(t), log2_(log2), c0_(c0), n_(n) {
        std::fill(acc_, acc_ + n_, 0.f);
    }

    // Pieces beyond an edge go to the neighbour there, the u side first, then v, then w;
    // each later piece leaves out what an earlier one took. A neighbour splits what it got
    // the same way, so a kernel reaches round a vertex into the faces beyond.
    void apply(int face, Piece p) {
        const FaceInfo& f = t_.faces[face];
        static constexpr int kEdgeOf[3] = {2, 0, 1};  // edge where coordinate i is zero
        for (int i = 0; i < 3; ++i) {
            int e = kEdgeOf[i];
            // A triangle's edges are 0..2; a file naming edge 3 has no neighbour there.
            if (p.bound[i].lo < 0 && f.adjFace(e) >= 0 && f.adjEdge(e) < 3 &&
                pieces_ < kMaxPieces) {
                ++pieces_;
                Piece beyond = p;
                beyond.bound[i].hi = std::min(beyond.bound[i].hi, 0.0);
                apply(f.adjFace(e), carryAcross(beyond, e, f.adjEdge(e)));
                p.bound[i].lo = 0;
            }
        }
        applyLocal(face, p);
    }

    void result(float* out) const {
        double scale = weight_ > 0 ? 1.0 / weight_ : 0.0;
        for (int c = 0; c < n_; ++c) {
            out[c] = static_cast<float>(acc_[c] * scale);
        }
    }

  private:
    // Row by row over the face's texels of both orientations, each row only where the
    // ellipse and the bounds cross it; a row's weights follow from one exponential.
    void applyLocal(int face, const Piece& p) {
        const FaceInfo& f = t_.faces[face];
        for (const Interval& b : p.bound) {
            if (b.lo > b.hi || b.hi < 0) {
                return;
            }
        }
        if (!(p.a > 0)) {
            return;
        }
        int log2 = std::min(log2_, static_cast<int>(f.ulog2));
        // A coarser neighbour's texel stands for the 4^levels texels of the kernel's own
        // resolution that it covers, so it weighs as much as they would together.
        float cover = static_cast<float>(1 << (2 * (log2_ - log2)));
        FaceView view = t_.view(face, f.ulog2 - log2);
        int r = 1 << log2;
        // In texel units of this resolution (x = u r, y = v r), relative to the centre:
        // d2 = A dx^2 + 2 B dx dy + C dy^2. Offsets from the centre are small, so the rows
        // are planned in float, whose loops vectorise twice as wide; the centre's whole
        // texel (xc, yc) keeps the large part exact.
        double rd = r, h2 = 1.0 / (rd * rd);
        double x0 = p.u0 * rd, y0 = p.v0 * rd;
        int xc = floorInt(std::clamp(x0, -rd, 2 * rd)), yc = floorInt(std::clamp(y0, -rd, 2 * rd));
        float fx = static_cast<float>(x0 - xc), fy = static_cast<float>(y0 - yc);
        float A = static_cast<float>(p.a * h2), B = static_cast<float>(p.b * h2),
              C = static_cast<float>(p.c * h2), invA = 1.f / A, r2 = kReach * kReach;
        if (!(A > 0.f) || !std::isfinite(invA)) {
            return;
        }
        // Bounds on dx (u, and w at dy = 0, which moves with -dy) and dy (v).
        float ulo = static_cast<float>(p.bound[0].lo * rd - x0),
              uhi = static_cast<float>(p.bound[0].hi * rd - x0);
        float vlo = static_cast<float>(p.bound[1].lo * rd - y0),
              vhi = static_cast<float>(p.bound[1].hi * rd - y0);
        float wlo = static_cast<float>(rd - x0 - y0 - p.bound[2].hi * rd),
              whi = static_cast<float>(rd - x0 - y0 - p.bound[2].lo * rd);
        float step2 = fastExp(-A);
        // Rows of both orientations are planned together, four at a time in vector
        // registers, a batch at a time, then summed. Row k is row j[k] of the upright
        // texels (centres y = j + 1/3) or, from rows0 on, of the inverted ones (y = j + 2/3).
        constexpr float kThird = 1.f / 3, kTwoThirds = 2.f / 3;
        RowBatch rb;
        rb.r = r;
        rb.step = step2;
        int* rowOf = rb.rowOf;
        alignas(16) float ox[kBatch];
        int jlo[2], jhi[2];
        for (int inverted = 0; inverted < 2; ++inverted) {
            // Rows whose centres lie within the bounds on v and on the face.
            double o = inverted ? 2.0 / 3 : 1.0 / 3;
            jlo[inverted] = std::max(0, ceilInt(std::max(p.bound[1].lo * rd - o, -1.0)));
            jhi[inverted] =
                std::min(r - 1 - inverted, floorInt(std::min(p.bound[1].hi * rd - o, rd)));
        }
        int rows0 = std::max(jhi[0] - jlo[0] + 1, 0);
        int rows = rows0 + std::max(jhi[1] - jlo[1] + 1, 0);
        F4 zero{}, shiftBase = zero - (fx + static_cast<float>(xc));
        for (int kb = 0; kb < rows; kb += kBatch) {
            int n = std::min(kBatch, rows - kb);
            rb.n = n;
            rb.inverted0 = std::clamp(rows0 - kb, 0, n);
            // Lanes past n repeat the last row, so every lane computes on a real row.
            for (int k = 0; k < (n + 3) / 4 * 4; ++k) {
                int row = kb + std::min(k, n - 1);
                bool inv = row >= rows0;
                rowOf[k] = inv ? jlo[1] + (row - rows0) : jlo[0] + row;
                ox[k] = inv ? kTwoThirds : kThird;
            }
            for (int k = 0; k < n; k += 4) {
                // Where the row is inside the ellipse, and inside the bounds on u, v, w.
                I4 j;
                F4 o;
                std::memcpy(&j, rowOf + k, sizeof j);
                std::memcpy(&o, ox + k, sizeof o);
                F4 dy = __builtin_convertvector(j - yc, F4) + (o - fy), bdy = B * dy;
                F4 disc = bdy * bdy - A * (C * dy * dy - r2);
                I4 inside = (disc >= 0.f) & (dy >= vlo) & (dy <= vhi);
                disc = disc > 0.f ? disc : zero;
                F4 root{std::sqrt(disc[0]), std::sqrt(disc[1]), std::sqrt(disc[2]),
                        std::sqrt(disc[3])};
                F4 lo = (-bdy - root) * invA, hi = (-bdy + root) * invA;
                F4 wl = wlo - dy, wh = whi - dy;
                lo = lo > ulo ? lo : zero + ulo;
                lo = lo > wl ? lo : wl;
                hi = hi < uhi ? hi : zero + uhi;
                hi = hi < wh ? hi : wh;
                // Texel i's centre lies at dx = i + shift.
                F4 shift = shiftBase + o;
                F4 last = __builtin_convertvector((r - 1) - j, F4) - (o > 0.5f ? zero + 1.f : zero);
                F4 flo = lo - shift, fhi = hi - shift;
                flo = flo > 0.f ? flo : zero;
                fhi = fhi < last ? fhi : last;
                fhi = fhi > -1.f ? fhi : zero - 1.f;
                I4 first = __builtin_convertvector(flo, I4);
                first -= __builtin_convertvector(first, F4) < flo;  // ceil: a true lane is -1
                I4 end = __builtin_convertvector(fhi + 1.f, I4);
                I4 span = end - first;
                span = span > 0 ? span : I4{};
                span &= inside;
                F4 dx = __builtin_convertvector(first, F4) + shift;
                F4 ek = -0.5f * (A * dx * dx + 2.f * bdy * dx + C * dy * dy);
                F4 gk = -0.5f * (A * (2.f * dx + 1.f) + 2.f * bdy);
                ek = fastExp4(ek) * cover;
                gk = fastExp4(gk);
                std::memcpy(rb.i0 + k, &first, sizeof first);
                std::memcpy(rb.count + k, &span, sizeof span);
                std::memcpy(rb.e + k, &ek, sizeof ek);
                std::memcpy(rb.g + k, &gk, sizeof gk);
            }
            addRows(view, rb);
        }
    }

    void addRows(FaceView& view, const RowBatch& rb) {
        const Block* b = view.whole();
        if (b && !b->constant) {
            switch (b->store) {
                case Store::UInt8:
                    weight_ +=
                        sumRowsN(b->u8.data(), b->ures, b->nchan, c0_, n_, rb, 1.f / 255.f, acc_);
                    break;
                case Store::UInt16:
                    weight_ += sumRowsN(b->u16.data(), b->ures, b->nchan, c0_, n_, rb,
                                        1.f / 65535.f, acc_);
                    break;
                default:
                    weight_ += sumRowsN(b->data.data(), b->ures, b->nchan, c0_, n_, rb, 1.f, acc_);
                    break;
            }
            return;
        }
        for (int k = 0; k < rb.n; ++k) {
            if (rb.count[k] > 0) {
                addRow(view, rb.u(k), rb.v(k), rb.inverted(k), rb.count[k], rb.e[k], rb.g[k],
                       rb.step);
            }
        }
    }

    // count texels from (u, v) on, of a constant or tiled face: along the row, or for
    // inverted texels down the column.
    void addRow(FaceView& view, int u, int v, bool down, int count, float w, float g, float k) {
        if (const Block* b = view.whole()) {
            weight_ += addConstantRow(b->texel(0, 0), count, w, g, k);
            return;
        }
        // Tiled faces, texel by texel.
        for (int n = 0; n < count; ++n) {
            Texel px = view.texel(u, down ? v - n : v);
            if (px) {
                weight_ += w;
                for (int c = 0; c < n_; ++c) {
                    acc_[c] += w * px[c0_ + c];
                }
            }
            if (!down) {
                ++u;
            }
            w *= g;
            g *= k;
        }
    }

    float addConstantRow(Texel px, int count, float w, float g, float k) {
        float total = 0.f;
        for (int n = 0; n < count; ++n) {
            total += w;
            w *= g;
            g *= k;
        }
        for (int c = 0; c < n_; ++c) {
            acc_[c] += total * px[c0_ + c];
        }
        return total;
    }

    const Texture::Impl& t_;
    int log2_;
    int c0_, n_;
    int pieces_ = 1;
    double weight_ = 0;
    float acc_[kMaxChannels];
};

}  // namespace

void filterTriangle(const Texture::Impl& t, int c0, int c1, int face, float u, float v, float uw1,
                    float vw1, float uw2, float vw2, float width, float blur, float* out) {
    const FaceInfo& f = t.faces[face];
    Ellipse k = makeEllipse(u, v, uw1, vw1, uw2, vw2, width, blur, f.ulog2);
    TriangleLookup q(t, k.log2, c0, std::min(c1 - c0, kMaxChannels));
    q.apply(face, k.piece);
    q.result(out);
}

Texel triangleTexel(FaceView& view, float u, float v) {
    int r = view.ures();
    float x = u * static_cast<float>(r), y = v * static_cast<float>(r);
    int i = std::clamp(static_cast<int>(x), 0, r - 1),
        j = std::clamp(static_cast<int>(y), 0, r - 1);
    if ((x - static_cast<float>(i)) + (y - static_cast<float>(j)) <= 1.f) {
        return view.texel(i, j);
    }
    return view.texel(r - 1 - j, r - 1 - i);
}

}  // namespace Ptex
