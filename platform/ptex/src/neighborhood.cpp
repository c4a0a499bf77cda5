#include "neighborhood.h"

#include <algorithm>
#include <cmath>

namespace Ptex {
namespace {

constexpr int kMaxHops = 3;  // across an edge, then across a corner, then give up and clamp

int minLog2(const FaceInfo& f) {
    return std::min(f.ulog2, f.vlog2);
}

int exitEdge(MeshType m, float s, float t) {
    if (m == MeshType::Triangle) {
        return t < 0.f ? 0 : (s + t > 1.f ? 1 : 2);
    }
    return t < 0.f ? Bottom : (s >= 1.f ? Right : (t >= 1.f ? Top : Left));
}

// Carries a point outside edge `edge` of one face into the neighbour whose edge `nedge` is
// shared. Edges run counter-clockwise round each face, so a shared edge runs opposite ways.
void crossEdge(MeshType m, int edge, int nedge, float& s, float& t) {
    float a = 0.f, d = 0.f;  // position along the edge, distance beyond it
    if (m == MeshType::Triangle) {
        switch (edge) {
            case 0:
                a = s, d = -t;
                break;
            case 1:
                a = t, d = s + t - 1.f;
                break;
            default:
                a = 1.f - t, d = -s;
                break;
        }
        float b = 1.f - a;
        switch (nedge) {
            case 0:
                s = b, t = d;
                break;
            case 1:
                s = 1.f - b - d / 2, t = b - d / 2;
                break;
            default:
                s = d, t = 1.f - b;
                break;
        }
        return;
    }
    switch (edge) {
        case Bottom:
            a = s, d = -t;
            break;
        case Right:
            a = t, d = s - 1.f;
            break;
        case Top:
            a = 1.f - s, d = t - 1.f;
            break;
        default:
            a = 1.f - t, d = -s;
            break;
    }
    float b = 1.f - a;
    switch (nedge) {
        case Bottom:
            s = b, t = d;
            break;
        case Right:
            s = 1.f - d, t = b;
            break;
        case Top:
            s = 1.f - b, t = 1.f - d;
            break;
        default:
            s = d, t = 1.f - b;
            break;
    }
}

void clampInto(MeshType m, float& s, float& t) {
    s = std::clamp(s, 0.f, 1.f);
    t = std::clamp(t, 0.f, 1.f);
    if (m == MeshType::Triangle && s + t > 1.f) {
        float sum = s + t;
        s /= sum;
        t /= sum;
    }
}

}  // namespace

bool insideFace(MeshType m, float s, float t) {
    if (m == MeshType::Triangle) {
        return s >= 0.f && t >= 0.f && s + t <= 1.f;
    }
    return s >= 0.f && s < 1.f && t >= 0.f && t < 1.f;
}

void locateTexel(MeshType m, float s, float t, int ures, int vres, int& i, int& j) {
    float x = s * ures, y = t * vres;
    i = std::clamp(static_cast<int>(std::floor(x)), 0, ures - 1);
    j = std::clamp(static_cast<int>(std::floor(y)), 0, vres - 1);
    if (m != MeshType::Triangle) {
        return;
    }
    // Cell (i, j) holds an upright texel, stored at (i, j), and below the diagonal an inverted
    // one, stored mirrored at (ures-1-j, ures-1-i).
    while (i + j > ures - 1) {  // only rounding puts a point past the diagonal
        (i > j ? i : j) -= 1;
    }
    if (i + j < ures - 1 && (x - i) + (y - j) > 1.f) {
        int ci = i;
        i = ures - 1 - j;
        j = ures - 1 - ci;
    }
}

FaceView& Neighborhood::view(int face, int level) {
    level = std::clamp(level, 0, t_.maxLevel(face));
    for (int k = 0; k < count_; ++k) {
        if (keys_[k].first == face && keys_[k].second == level) {
            return views_[k];
        }
    }
    int k = count_ < kViews ? count_++ : (next_++ % kViews);
    keys_[k] = {face, level};
    views_[k] = t_.view(face, level);
    return views_[k];
}

Texel Neighborhood::at(int face, int level, float s, float t) {
    MeshType m = t_.meshType;
    for (int hop = 0;; ++hop) {
        const FaceInfo& f = t_.faces[face];
        if (hop >= kMaxHops) {
            // Inside for good: a clamped point on the far edge would otherwise walk on round
            // the neighbours for ever.
            clampInto(m, s, t);
            s = std::min(s, std::nextafter(1.f, 0.f));
            t = std::min(t, std::nextafter(1.f, 0.f));
        }
        if (insideFace(m, s, t)) {
            FaceView& v = view(face, level);
            int i, j;
            locateTexel(m, s, t, v.ures(), v.vres(), i, j);
            return v.texel(i, j);
        }
        int e = exitEdge(m, s, t);
        int nf = f.adjFace(e);
        if (nf < 0) {
            BorderMode mode =
                (m == MeshType::Quad && (e == Left || e == Right)) ? t_.uBorder : t_.vBorder;
            if (mode == BorderMode::Black) {
                return {};
            }
            if (mode == BorderMode::Periodic && m == MeshType::Quad) {
                s -= std::floor(s);
                t -= std::floor(t);
            } else {
                clampInto(m, s, t);
            }
            s = std::min(s, std::nextafter(1.f, 0.f));
            t = std::min(t, std::nextafter(1.f, 0.f));
            continue;
        }
        crossEdge(m, e, f.adjEdge(e), s, t);
        level += minLog2(t_.faces[nf]) - minLog2(f);
        face = nf;
    }
}

}  // namespace Ptex
