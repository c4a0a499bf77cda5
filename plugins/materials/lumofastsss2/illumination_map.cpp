#include "illumination_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// The dipole's diffuse reflectance profile at squared distance r2 (both sources).
float dipole(float r2, float alpha, float sigma, float zr, float zv) {
    float dr = std::sqrt(zr * zr + r2), dv = std::sqrt(zv * zv + r2);
    // A source at distance 0 (zero depth, at the point itself) adds nothing: its z is 0.
    float real = dr > 0 ? zr * (sigma * dr + 1) * std::exp(-sigma * dr) / (dr * dr * dr) : 0;
    float virt = dv > 0 ? zv * (sigma * dv + 1) * std::exp(-sigma * dv) / (dv * dv * dv) : 0;
    return std::max(0.0f, alpha * 0.25f * (real + virt));
}

}  // namespace

void IlluminationMap::accumulateDipole(const IlluminationNode* start, const Point3& p, Color& sum,
                                       Color& weights, const DipoleCoefficients& k) const {
    if (!start)
        return;
    // A fixed stack, no allocation on the render path; a subtree deeper than it holds (a long
    // chain of samples at one spot) is taken whole.
    constexpr int kDepth = 512;
    const IlluminationNode* stack[kDepth];
    int top = 0;
    stack[top++] = start;
    while (top > 0) {
        const IlluminationNode* n = stack[--top];
        float inv = 1.0f / n->weightSum;
        float dx = p.x - n->positionSum[0] * inv, dy = p.y - n->positionSum[1] * inv,
              dz = p.z - n->positionSum[2] * inv;
        float r = std::sqrt(dx * dx + dy * dy + dz * dz);
        float r2 = r * r;
        if (n->left && top + 2 <= kDepth) {
            bool inside = p.x >= n->boxMin[0] && p.x <= n->boxMax[0] && p.y >= n->boxMin[1] &&
                          p.y <= n->boxMax[1] && p.z >= n->boxMin[2] && p.z <= n->boxMax[2];
            float ex = n->boxMax[0] - n->boxMin[0], ey = n->boxMax[1] - n->boxMin[1],
                  ez = n->boxMax[2] - n->boxMin[2];
            float diag2 = ex * ex + ey * ey + ez * ez;
            // Inside, or too near for its size (also when the ratio has no value): open it.
            if (inside || !(inverseAccuracy_ > diag2 / r2)) {
                stack[top++] = n->right;
                stack[top++] = n->left;
                continue;
            }
        }
        const float* e = n->irradianceSum;
        float R[3] = {dipole(r2, k.reducedAlbedo.r, k.effectiveTransport.r, k.realSourceDepth.r,
                             k.virtualSourceDepth.r),
                      dipole(r2, k.reducedAlbedo.g, k.effectiveTransport.g, k.realSourceDepth.g,
                             k.virtualSourceDepth.g),
                      dipole(r2, k.reducedAlbedo.b, k.effectiveTransport.b, k.realSourceDepth.b,
                             k.virtualSourceDepth.b)};
        sum += Color(e[0] * R[0], e[1] * R[1], e[2] * R[2]);
        float c = float(n->sampleCount);
        weights += Color(c * R[0], c * R[1], c * R[2]);
    }
}

}  // namespace LumoUtils
