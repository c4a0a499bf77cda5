#include "illumination_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LumoUtils {

void IlluminationMap::setAccuracy(float accuracy) {
    inverseAccuracy_ = 1.0f / accuracy;
}

void IlluminationMap::clear() {
    samples_.clear();
    samples_.shrink_to_fit();
    nodes_.freeMemUnlocked();
    root_ = nullptr;
    collected_ = 0;
    capacity_ = 0;
}

int IlluminationMap::addSample(IrradianceSample* sample) {
    // The array has room for the count of the first enumeration; a longer second one stops.
    if (collected_ >= capacity_)
        return 0;
    samples_[std::size_t(collected_++)] = sample;
    return 1;
}

void IlluminationMap::build(IrradianceMap& map) {
    clear();
    int n = std::max(0, map.enumSamples(0, nullptr));
    samples_.assign(std::size_t(n), nullptr);
    capacity_ = n;
    map.enumSamples(0, this);
    buildCollected();
}

void IlluminationMap::build(const std::vector<IrradianceSample>& samples) {
    clear();
    copies_ = samples;
    samples_.resize(copies_.size());
    for (std::size_t i = 0; i < copies_.size(); ++i)
        samples_[i] = &copies_[i];
    collected_ = int(copies_.size());
    buildCollected();
}

void IlluminationMap::buildCollected() {
    float lo[3] = {1e20f, 1e20f, 1e20f}, hi[3] = {-1e20f, -1e20f, -1e20f};
    // Samples whose position is not a finite number are left out: they would poison the boxes.
    int kept = 0;
    for (int i = 0; i < collected_; ++i) {
        const float* p = samples_[std::size_t(i)]->position;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            continue;
        samples_[std::size_t(kept++)] = samples_[std::size_t(i)];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    collected_ = kept;
    root_ = buildNode(0, collected_, lo, hi);
    samples_.clear();
    samples_.shrink_to_fit();
    copies_.clear();
    copies_.shrink_to_fit();
}

namespace {

struct Frame {
    IlluminationNode* node;
    int first, count;
    int stage;  // 0: children to build, 1: sums to gather
};

}  // namespace

IlluminationNode* IlluminationMap::buildNode(int first, int count, const float boxMin[3],
                                             const float boxMax[3]) {
    if (count <= 0)
        return nullptr;
    auto makeNode = [&](const float* lo, const float* hi) {
        IlluminationNode* n = nodes_.newElementUnlocked();
        std::memset(n, 0, sizeof *n);
        std::copy(lo, lo + 3, n->boxMin);
        std::copy(hi, hi + 3, n->boxMax);
        return n;
    };
    auto makeLeaf = [&](IlluminationNode* n, const IrradianceSample& s) {
        Color e = decodeIrradiance(s);
        float w = (e.r + e.g + e.b) / 3 + 0.001f;
        for (int a = 0; a < 3; ++a)
            n->positionSum[a] = s.position[a] * w;
        n->irradianceSum[0] = e.r;
        n->irradianceSum[1] = e.g;
        n->irradianceSum[2] = e.b;
        n->weightSum = w;
        n->sampleCount = 1;
    };
    // An explicit stack: samples at one spot split one at a time, as deep as they are many.
    IlluminationNode* root = makeNode(boxMin, boxMax);
    std::vector<Frame> stack{{root, first, count, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        IlluminationNode* n = f.node;
        if (f.stage == 1) {
            for (int a = 0; a < 3; ++a) {
                n->positionSum[a] = n->left->positionSum[a] + n->right->positionSum[a];
                n->irradianceSum[a] = n->left->irradianceSum[a] + n->right->irradianceSum[a];
            }
            n->sampleCount = n->left->sampleCount + n->right->sampleCount;
            n->weightSum = n->left->weightSum + n->right->weightSum;
            stack.pop_back();
            continue;
        }
        if (f.count == 1) {
            makeLeaf(n, *samples_[std::size_t(f.first)]);
            stack.pop_back();
            continue;
        }
        float d[3];
        for (int a = 0; a < 3; ++a)
            d[a] = n->boxMax[a] - n->boxMin[a];
        int axis = 0;
        if (std::fabs(d[0]) < std::fabs(d[1]))
            axis = 1;
        if (std::fabs(d[2]) > std::fabs(d[axis]))
            axis = 2;
        float mid = (n->boxMin[axis] + n->boxMax[axis]) * 0.5f;
        int k;
        if (d[0] == 0 && d[1] == 0 && d[2] == 0) {
            // The box has shrunk to one point, so all its samples lie there: peeling them off
            // one by one would take time and depth in their number, so they split in halves.
            k = f.count / 2;
        } else {
            int front = f.first, back = f.first + f.count - 1;
            while (front <= back) {
                if (samples_[std::size_t(front)]->position[axis] <= mid)
                    ++front;
                else
                    std::swap(samples_[std::size_t(front)], samples_[std::size_t(back--)]);
            }
            k = std::clamp(front - f.first, 1, f.count - 1);
        }
        float leftMax[3], rightMin[3];
        std::copy(n->boxMax, n->boxMax + 3, leftMax);
        std::copy(n->boxMin, n->boxMin + 3, rightMin);
        leftMax[axis] = mid;
        rightMin[axis] = mid;
        n->left = makeNode(n->boxMin, leftMax);
        n->right = makeNode(rightMin, n->boxMax);
        int firstHere = f.first, countHere = f.count;
        f.stage = 1;
        stack.push_back({n->right, firstHere + k, countHere - k, 0});
        stack.push_back({n->left, firstHere, k, 0});
    }
    return root;
}

namespace {

#if !defined(__SSE2__)

// The dipole's diffuse reflectance profile at squared distance r2 (both sources).
float dipole(float r2, float alpha, float sigma, float zr, float zv) {
    float dr = std::sqrt(zr * zr + r2), dv = std::sqrt(zv * zv + r2);
    // A source at distance 0 (zero depth, at the point itself) adds nothing: its z is 0.
    float real = dr > 0 ? zr * (sigma * dr + 1) * std::exp(-sigma * dr) / (dr * dr * dr) : 0;
    float virt = dv > 0 ? zv * (sigma * dv + 1) * std::exp(-sigma * dv) / (dv * dv * dv) : 0;
    return std::max(0.0f, alpha * 0.25f * (real + virt));
}

#else

// The dipole of the three channels at once: the same operations in the same order as the
// scalar profile, lane by lane, so the sums are the same to the bit; only the exponentials are
// taken one by one. The fourth lane is padding and never leaves the registers.
class DipoleLanes {
  public:
    explicit DipoleLanes(const DipoleCoefficients& k)
        : quarterAlpha_(lanes(k.reducedAlbedo, 0) * 0.25f),
          sigma_(lanes(k.effectiveTransport, 0)),
          zr_(lanes(k.realSourceDepth, 1)),
          zv_(lanes(k.virtualSourceDepth, 1)) {}

    // R per channel at squared distance r2.
    __m128 operator()(float r2) const {
        __m128 d2 = _mm_set1_ps(r2);
        __m128 real = source(zr_, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(zr_.v, zr_.v), d2)));
        __m128 virt = source(zv_, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(zv_.v, zv_.v), d2)));
        // max with the value first: a NaN profile gives 0, as std::max(0, NaN) does.
        return _mm_max_ps(_mm_mul_ps(quarterAlpha_.v, _mm_add_ps(real, virt)), _mm_setzero_ps());
    }

  private:
    struct Lanes {
        __m128 v;
        Lanes operator*(float f) const { return {_mm_mul_ps(v, _mm_set1_ps(f))}; }
    };
    static Lanes lanes(const Color& c, float pad) { return {_mm_setr_ps(c.r, c.g, c.b, pad)}; }

    // z (sigma d + 1) exp(-sigma d) / d^3, and 0 where d is 0.
    __m128 source(const Lanes& z, __m128 d) const {
        alignas(16) float x[4];
        _mm_store_ps(x, _mm_mul_ps(_mm_sub_ps(_mm_setzero_ps(), sigma_.v), d));
        __m128 e = _mm_setr_ps(std::exp(x[0]), std::exp(x[1]), std::exp(x[2]), 1.0f);
        __m128 one = _mm_set1_ps(1.0f);
        __m128 top = _mm_mul_ps(_mm_mul_ps(z.v, _mm_add_ps(_mm_mul_ps(sigma_.v, d), one)), e);
        __m128 value = _mm_div_ps(top, _mm_mul_ps(_mm_mul_ps(d, d), d));
        return _mm_and_ps(value, _mm_cmpgt_ps(d, _mm_setzero_ps()));
    }

    Lanes quarterAlpha_, sigma_, zr_, zv_;
};

// (x + y) + z of the first three lanes, in that order.
inline float sumOfThree(__m128 v) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[0] + f[1] + f[2];
}

#endif

}  // namespace

void IlluminationMap::accumulateDipole(const IlluminationNode* start, const Point3& p, Color& sum,
                                       Color& weights, const DipoleCoefficients& k) const {
    if (!start)
        return;
#if defined(__SSE2__)
    // The walk only decides which nodes are taken whole; their profiles are then evaluated in
    // batches, in the walk's order, where the exponentials of one node need not wait for the
    // walk's branches and those of the next.
    const DipoleLanes profile(k);
    __m128 sums = _mm_setr_ps(sum.r, sum.g, sum.b, 0);
    __m128 counts = _mm_setr_ps(weights.r, weights.g, weights.b, 0);
    constexpr int kBatch = 64;
    const IlluminationNode* taken[kBatch];
    float takenR2[kBatch];
    int batch = 0;
    auto flush = [&] {
        for (int i = 0; i < batch; ++i) {
            const IlluminationNode* n = taken[i];
            __m128 R = profile(takenR2[i]);
            const float* e = n->irradianceSum;
            sums = _mm_add_ps(sums, _mm_mul_ps(_mm_setr_ps(e[0], e[1], e[2], 0), R));
            counts = _mm_add_ps(counts, _mm_mul_ps(_mm_set1_ps(float(n->sampleCount)), R));
        }
        batch = 0;
    };
    auto take = [&](const IlluminationNode* n, float r2) {
        taken[batch] = n;
        takenR2[batch] = r2;
        if (++batch == kBatch)
            flush();
    };
#else
    auto take = [&](const IlluminationNode* n, float r2) {
        const float* e = n->irradianceSum;
        float R[3] = {dipole(r2, k.reducedAlbedo.r, k.effectiveTransport.r, k.realSourceDepth.r,
                             k.virtualSourceDepth.r),
                      dipole(r2, k.reducedAlbedo.g, k.effectiveTransport.g, k.realSourceDepth.g,
                             k.virtualSourceDepth.g),
                      dipole(r2, k.reducedAlbedo.b, k.effectiveTransport.b, k.realSourceDepth.b,
                             k.virtualSourceDepth.b)};
        float c = float(n->sampleCount);
        sum += Color(e[0] * R[0], e[1] * R[1], e[2] * R[2]);
        weights += Color(c * R[0], c * R[1], c * R[2]);
    };
#endif
    // A fixed stack, no allocation on the render path; a subtree deeper than it holds (a long
    // chain of samples at one spot) is taken whole.
    constexpr int kDepth = 512;
    const IlluminationNode* stack[kDepth];
    int top = 0;
    stack[top++] = start;
#if defined(__SSE2__)
    const __m128 point = _mm_setr_ps(p.x, p.y, p.z, 0);
#endif
    while (top > 0) {
        const IlluminationNode* n = stack[--top];
        // Open a node that holds the point, or is too near for its size (also when the ratio
        // has no value); else take it whole at its squared distance r2.
        bool inside;
        float r2, diag2;
#if defined(__SSE2__)
        // The same operations as the scalar lines below, a lane per axis: each node costs one
        // branch. The fourth lanes read the next fields and are never used.
        __m128 lo = _mm_loadu_ps(n->boxMin), hi = _mm_loadu_ps(n->boxMax);
        inside = (_mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(point, lo), _mm_cmple_ps(point, hi))) &
                  7) == 7;
        __m128 d = _mm_sub_ps(
            point, _mm_mul_ps(_mm_loadu_ps(n->positionSum), _mm_set1_ps(1.0f / n->weightSum)));
        __m128 e = _mm_sub_ps(hi, lo);
        float r = std::sqrt(sumOfThree(_mm_mul_ps(d, d)));
        r2 = r * r;
        diag2 = sumOfThree(_mm_mul_ps(e, e));
#else
        inside = p.x >= n->boxMin[0] && p.x <= n->boxMax[0] && p.y >= n->boxMin[1] &&
                 p.y <= n->boxMax[1] && p.z >= n->boxMin[2] && p.z <= n->boxMax[2];
        float inv = 1.0f / n->weightSum;
        float dx = p.x - n->positionSum[0] * inv, dy = p.y - n->positionSum[1] * inv,
              dz = p.z - n->positionSum[2] * inv;
        float r = std::sqrt(dx * dx + dy * dy + dz * dz);
        r2 = r * r;
        float ex = n->boxMax[0] - n->boxMin[0], ey = n->boxMax[1] - n->boxMin[1],
              ez = n->boxMax[2] - n->boxMin[2];
        diag2 = ex * ex + ey * ey + ez * ez;
#endif
        if (n->left && top + 2 <= kDepth && (inside || !(inverseAccuracy_ > diag2 / r2))) {
            stack[top++] = n->right;
            stack[top++] = n->left;
        } else {
            take(n, r2);
        }
    }
#if defined(__SSE2__)
    flush();
    alignas(16) float out[4];
    _mm_store_ps(out, sums);
    sum = Color(out[0], out[1], out[2]);
    _mm_store_ps(out, counts);
    weights = Color(out[0], out[1], out[2]);
#endif
}

}  // namespace LumoUtils
