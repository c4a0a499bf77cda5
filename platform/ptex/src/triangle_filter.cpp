#include "triangle_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Ptex {
namespace {

constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kReach = 3.5;  // kernel radius in standard deviations
constexpr double kMaxEccentricity = 15;
constexpr int kMaxChannels = 64;

// exp(-d2 / 2) for 0 <= d2 < reach^2, within 2e-5 relative: 2^f by its series on [0, 1)
// and the integer part into the exponent, as the inner loop cannot afford a call to exp.
inline float gaussian(float d2) {
    float y = -0.5f * 1.44269504f * d2;  // log2 of the weight, in (-9, 0]
    float fl = std::floor(y), f = (y - fl) * 0.69314718f;
    float p =
        1.f + f * (1.f + f * (0.5f + f * (1.f / 6 + f * (1.f / 24 + f * (1.f / 120 + f / 720)))));
    uint32_t bits = static_cast<uint32_t>(static_cast<int>(fl) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

struct Interval {
    double lo, hi;
};

// The Gaussian in the face's own barycentric frame (u, v, w = 1 - u - v); distances are
// measured in the equilateral (cartesian) plane, where the ellipse is clamped.
struct Ellipse {
    double u0, v0;
    double qxx, qxy, qyy;  // inverse covariance, cartesian
    Interval b[3];         // extents in u, v and w
    int log2;              // resolution of the texels it reads
    bool clipped;          // an extent was cut at the face's size, so the bounds cut it too

    // Squared distance in standard deviations of barycentric point (u, v) from the centre.
    double distance2(double u, double v) const {
        double du = u - u0, dv = v - v0;
        double x = du + 0.5 * dv, y = kSqrt3 / 2 * dv;
        return qxx * x * x + 2 * qxy * x * y + qyy * y * y;
    }
};

Ellipse makeEllipse(float u, float v, float uw1, float vw1, float uw2, float vw2, float width,
                    float blur, int faceLog2) {
    // Covariance of the footprint, its derivative vectors being twice the radius.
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
    double forTexel = 0.25 / std::ldexp(1.0, 2 * faceLog2);
    double forBlur = 0.25 * double(blur) * double(blur);
    double add = std::max(forBlur, std::max(forEccentricity, forTexel));
    mxx += add, myy += add, trace += 2 * add;
    double det = mxx * myy - mxy * mxy;
    double minor = std::sqrt(2 * det / (trace + spread));

    Ellipse k;
    k.u0 = u, k.v0 = v;
    k.qxx = myy / det, k.qxy = -mxy / det, k.qyy = mxx / det;
    int e;
    std::frexp(static_cast<float>(2 * minor), &e);
    k.log2 = std::clamp(1 - e, 0, faceLog2);
    // Back to barycentric covariance for the extents along u, v and w.
    // (u = x - y / sqrt 3, v = 2 y / sqrt 3.)
    double cvv = myy * 4 / 3;
    double cuv = 2 / kSqrt3 * mxy - 2.0 / 3 * myy;
    double cuu = mxx - 2 / kSqrt3 * mxy + myy / 3;
    double ru = std::min(kReach * std::sqrt(std::max(cuu, 0.0)), 1.0);
    double rv = std::min(kReach * std::sqrt(std::max(cvv, 0.0)), 1.0);
    double rw = std::min(kReach * std::sqrt(std::max(cuu + 2 * cuv + cvv, 0.0)), 1.0);
    double w0 = 1.0 - u - v;
    k.clipped = ru >= 1.0 || rv >= 1.0 || rw >= 1.0;
    k.b[0] = {u - ru, u + ru};
    k.b[1] = {v - rv, v + rv};
    k.b[2] = {w0 - rw, w0 + rw};
    return k;
}

// Barycentric coordinates carried across edge e of one face into the neighbour whose edge ne
// it is (or back: the map is its own inverse). Coordinates run (u, v, w); edge e lies where
// coordinate e + 1 is zero, running from the vertex where coordinate e is 0 to where it is 1.
void crossEdge(const double* from, int e, double* to, int ne) {
    double along = from[e], dist = from[(e + 1) % 3], third = from[(e + 2) % 3];
    to[ne] = third + dist;
    to[(ne + 1) % 3] = -dist;
    to[(ne + 2) % 3] = along + dist;
}

class TriangleLookup {
  public:
    TriangleLookup(const Texture::Impl& t, const Ellipse& k, int c0, int n)
        : t_(t), k_(k), c0_(c0), n_(n) {
        std::fill(acc_, acc_ + n_, 0.f);
    }

    void run(int face) {
        const FaceInfo& f = t_.faces[face];
        // Pieces beyond an edge go to the neighbour there, the u side first, then v, then w;
        // each later piece leaves out what an earlier one took.
        bool taken[3] = {false, false, false};
        static constexpr int kEdgeOf[3] = {2, 0, 1};  // edge where coordinate i is zero
        for (int i = 0; i < 3; ++i) {
            int e = kEdgeOf[i];
            // A triangle's edges are 0..2; a file naming edge 3 has no neighbour there.
            if (k_.b[i].lo < 0 && f.adjFace(e) >= 0 && f.adjEdge(e) < 3) {
                applyAcross(face, e, i, taken);
                taken[i] = true;
            }
        }
        applyLocal(face);
    }

    void result(float* out) const {
        double scale = weight_ > 0 ? 1.0 / weight_ : 0.0;
        for (int c = 0; c < n_; ++c) {
            out[c] = static_cast<float>(acc_[c] * scale);
        }
    }

  private:
    bool withinBounds(const double* b) const {
        for (int i = 0; i < 3; ++i) {
            if (b[i] < k_.b[i].lo || b[i] > k_.b[i].hi) {
                return false;
            }
        }
        return true;
    }

    void add(Texel px, float w) {
        if (!px) {
            return;
        }
        weight_ += w;
        // One test of the representation, then a plain loop.
        switch (px.store) {
            case Store::UInt8:
                addAll(static_cast<const uint8_t*>(px.p), w * (1.f / 255.f));
                break;
            case Store::UInt16:
                addAll(static_cast<const uint16_t*>(px.p), w * (1.f / 65535.f));
                break;
            default:
                addAll(static_cast<const float*>(px.p), w);
                break;
        }
    }
    template <typename T>
    void addAll(const T* p, float w) {
        p += c0_;
        for (int c = 0; c < n_; ++c) {
            acc_[c] += w * static_cast<float>(p[c]);
        }
    }

    // Visits the texel centres of face at resolution 2^log2 inside the barycentric box;
    // visit(b, texel) gets the centre and the stored texel.
    template <typename Visit>
    void texels(int face, int log2, Interval bu, Interval bv, Visit visit) {
        const FaceInfo& f = t_.faces[face];
        FaceView view = t_.view(face, f.ulog2 - log2);
        int r = 1 << log2;
        double rd = r;
        int i0 = std::max(0, static_cast<int>(std::floor(bu.lo * rd)) - 1);
        int i1 = std::min(r - 1, static_cast<int>(std::ceil(bu.hi * rd)));
        int j0 = std::max(0, static_cast<int>(std::floor(bv.lo * rd)) - 1);
        int j1 = std::min(r - 1, static_cast<int>(std::ceil(bv.hi * rd)));
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1 && i + j <= r - 1; ++i) {
                double b[3] = {(i + 1.0 / 3) / rd, (j + 1.0 / 3) / rd, 0};
                b[2] = 1 - b[0] - b[1];
                visit(b, [&] { return view.texel(i, j); });
                if (i + j < r - 1) {
                    double c[3] = {(i + 2.0 / 3) / rd, (j + 2.0 / 3) / rd, 0};
                    c[2] = 1 - c[0] - c[1];
                    visit(c, [&] { return view.texel(r - 1 - j, r - 1 - i); });
                }
            }
        }
    }

    // The kernel's weight at barycentric point b, 0 past its reach.
    float weightAt(const double* b) const {
        double d2 = k_.distance2(b[0], b[1]);
        return d2 < kReach * kReach ? gaussian(static_cast<float>(d2)) : 0.f;
    }

    // Row by row over the face's own texels, each row only where the ellipse crosses it.
    void applyLocal(int face) {
        const FaceInfo& f = t_.faces[face];
        FaceView view = t_.view(face, f.ulog2 - k_.log2);
        int r = 1 << k_.log2;
        double rd = r, h = 1.0 / rd, r2 = kReach * kReach, invQxx = 1.0 / k_.qxx;
        int j0 = std::max(0, static_cast<int>(std::floor(k_.b[1].lo * rd)) - 1);
        int j1 = std::min(r - 1, static_cast<int>(std::ceil(k_.b[1].hi * rd)));
        for (int inverted = 0; inverted < 2; ++inverted) {
            double o = inverted ? 2.0 / 3 : 1.0 / 3;
            for (int j = j0; j <= j1; ++j) {
                // With x = i / r + x0 along the row, the ellipse is where
                // qxx x^2 + 2 qxy x y + qyy y^2 < reach^2.
                double dv = (j + o) * h - k_.v0, y = kSqrt3 / 2 * dv;
                double disc = k_.qxy * y * k_.qxy * y - k_.qxx * (k_.qyy * y * y - r2);
                if (disc < 0) {
                    continue;
                }
                double root = std::sqrt(disc), x0 = o * h - k_.u0 + 0.5 * dv;
                double lo = (-k_.qxy * y - root) * invQxx - x0,
                       hi = (-k_.qxy * y + root) * invQxx - x0;
                int i0 = std::max(0, static_cast<int>(std::floor(lo * rd)));
                int i1 = std::min(r - 1 - j - inverted, static_cast<int>(std::ceil(hi * rd)));
                if (i0 > i1) {
                    continue;
                }
                // Along the row d2 is quadratic in i: its steps grow by a constant.
                double x = i0 * h + x0;
                double d2 = k_.qxx * x * x + 2 * k_.qxy * x * y + k_.qyy * y * y;
                double step = k_.qxx * (2 * x * h + h * h) + 2 * k_.qxy * h * y;
                for (int i = i0; i <= i1; ++i) {
                    if (d2 < r2) {
                        float w = gaussian(static_cast<float>(d2));
                        double b[3] = {(i + o) * h, (j + o) * h, 0};
                        b[2] = 1 - b[0] - b[1];
                        if (!k_.clipped || withinBounds(b)) {
                            add(inverted ? view.texel(r - 1 - j, r - 1 - i) : view.texel(i, j), w);
                        }
                    }
                    d2 += step;
                    step += 2 * k_.qxx * h * h;
                }
            }
        }
    }

    // The piece beyond edge e, where coordinate i is negative, read from the neighbour.
    void applyAcross(int face, int e, int i, const bool* taken) {
        const FaceInfo& f = t_.faces[face];
        int nf = f.adjFace(e), ne = f.adjEdge(e);
        const FaceInfo& n = t_.faces[nf];
        int log2 = std::min(k_.log2, static_cast<int>(n.ulog2));
        // The neighbour's box: carry the bounds across, as intervals.
        Interval along = k_.b[e], dist = {k_.b[(e + 1) % 3].lo, 0.0}, third = k_.b[(e + 2) % 3];
        Interval nb[3];
        nb[ne] = {third.lo + dist.lo, third.hi};
        nb[(ne + 1) % 3] = {0.0, -dist.lo};
        nb[(ne + 2) % 3] = {along.lo + dist.lo, along.hi};
        texels(nf, log2, nb[0], nb[1], [&](const double* bn, auto get) {
            double b[3];
            crossEdge(bn, ne, b, e);
            float w = weightAt(b);
            if (w == 0.f || b[i] >= 0 || !withinBounds(b)) {
                return;
            }
            for (int k = 0; k < 3; ++k) {
                if (taken[k] && b[k] < 0) {
                    return;
                }
            }
            add(get(), w);
        });
    }

    const Texture::Impl& t_;
    const Ellipse& k_;
    int c0_, n_;
    double weight_ = 0;
    float acc_[kMaxChannels];
};

}  // namespace

void filterTriangle(const Texture::Impl& t, int c0, int c1, int face, float u, float v, float uw1,
                    float vw1, float uw2, float vw2, float width, float blur, float* out) {
    const FaceInfo& f = t.faces[face];
    Ellipse k = makeEllipse(u, v, uw1, vw1, uw2, vw2, width, blur, f.ulog2);
    TriangleLookup q(t, k, c0, std::min(c1 - c0, kMaxChannels));
    q.run(face);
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
