/*
 * Flattens mesh faces into scaled texture space, stores them in a spatial tree, and finds the face
 * over a texture coordinate by casting a ray along +w. The build filters out faces the
 * intersection could not divide by and keeps each survivor's mesh index, since tree positions no
 * longer match mesh order. The cast needs a built tree, only reads it, and keeps its walk state on
 * its own stack.
 */
#include "texture_space_tree.h"

#include <algorithm>
#include <cmath>

namespace LumoUtils {
namespace {

// The ray spans w from -102.4 to 307.2, so both face depths, 0 and -1.28, lie well inside it.
constexpr float kRayStart = -102.4f;
constexpr float kRayLength = 409.6f;

// The channel's texture vertices and faces, or null arrays when it has none.
bool textureArrays(const Mesh& mesh, int channel, const MeshMap*& map) {
    map = nullptr;
    if (mesh.mapSupport(channel))
        map = mesh.getMap(channel);
    // The host keeps the default texture channel as map 1, so the fallback of channel 1 to
    // the default arrays is the same map here.
    return map && map->tf.size() >= mesh.faces.size() && !map->tv.empty();
}

bool cornerUVs(const MeshMap& map, int face, float u[3], float v[3]) {
    const TVFace& tf = map.tf[std::size_t(face)];
    for (int k = 0; k < 3; ++k) {
        std::uint32_t t = tf.t[k];
        if (t >= map.tv.size())
            return false;  // a corner past the channel's vertices: the face is left out
        u[k] = map.tv[t].x * kTextureSpaceScale;
        v[k] = map.tv[t].y * kTextureSpaceScale;
    }
    return true;
}

}  // namespace

bool buildTextureSpaceTree(const Mesh& mesh, int channel, TexFaceTree& tree) {
    tree.freeMem();
    const MeshMap* map = nullptr;
    if (!textureArrays(mesh, channel, map))
        return false;
    for (int f = mesh.getNumFaces() - 1; f >= 0; --f) {
        const Face& face = mesh.faces[std::size_t(f)];
        float u[3], v[3];
        if (!cornerUVs(*map, f, u, v))
            continue;
        if (face.v[0] >= mesh.verts.size() || face.v[1] >= mesh.verts.size() ||
            face.v[2] >= mesh.verts.size())
            continue;
        float du1 = u[1] - u[0], dv1 = v[1] - v[0], du2 = u[2] - u[0], dv2 = v[2] - v[0];
        float area = float(double(du1) * dv2 - double(du2) * dv1);
        // Written as a negated >= so that a NaN area is skipped too.
        if (!(std::fabs(area) >= 1e-12f))
            continue;
        const Point3& p0 = mesh.verts[face.v[0]];
        Point3 g = CrossProd(mesh.verts[face.v[1]] - p0, mesh.verts[face.v[2]] - p0);
        if (!(g.LengthSquared() >= 1e-12f))
            continue;
        // Corners (0,0), (1,1), (1,0) give area 0 - 1024 * 1024, which is negative, so that face
        // goes to -1.28.
        float w = area < 0 ? kMirroredFaceDepth : 0.0f;
        double nz = double(du1) * dv2 - double(dv1) * du2;
        // An infinite area passes the test above; this one stops it, because the cast divides by
        // nz.
        if (!std::isfinite(nz) || std::fabs(nz) < 1e-12)
            continue;
        TexFace* t = tree.addFace();
        t->p0 = Point3(u[0], v[0], w);
        t->e1 = Point3(du1, dv1, 0);
        t->e2 = Point3(du2, dv2, 0);
        t->uvNormal[0] = 0;
        t->uvNormal[1] = 0;
        t->uvNormal[2] = nz;
        t->faceIndex = f;
    }
    // Success means the channel exists: the result is true even if every face was skipped.
    tree.build(0);
    return true;
}

TextureSpaceHit castTextureSpaceRay(const TexFaceTree& tree, float u, float v) {
    using Node = TexFaceTree::Node;
    TextureSpaceHit hit;
    const Node* node = tree.root();
    if (!node)
        return hit;
    const double o[3] = {double(u * kTextureSpaceScale), double(v * kTextureSpaceScale),
                         double(kRayStart)};
    // The ray does not move in u or v, so 1e18 stands in for 1/0: a point outside the box on
    // either axis gets an enormous t0 or a hugely negative t1, and misses.
    const double inv[3] = {1e18, 1e18, 1.0};
    const FaceBox& box = tree.bbox();
    double t0 = 0, t1 = kRayLength;
    for (int a = 0; a < 3; ++a) {
        t0 = std::max(t0, (double(box.min[a]) - o[a]) * inv[a]);
        t1 = std::min(t1, (double(box.max[a]) - o[a]) * inv[a]);
    }
    if (t0 > t1 * (1 + std::ldexp(1.0, -20)))
        return hit;

    struct Entry {
        const Node* node;
        double t0, t1;
    };
    // A push happens only at an interior node on the current path, so the stack never holds
    // more entries than the tree is deep; the tree caps its depth at kMaxNodeDepth.
    Entry stack[TexFaceTree::kMaxNodeDepth + 1];
    int top = 0;
    double best = kRayLength;
    for (;;) {
        while (!node->isLeaf()) {
            int a = node->axis();
            double ts = (double(node->split()) - o[a]) * inv[a];
            const Node* lower = node->children();
            const Node* upper = lower + 1;
            // A positive product puts the split outside [t0, t1], so one child is enough: upper if
            // the ray is already past the plane, else lower. Otherwise lower comes first, as the
            // direction is never negative, and upper waits with the rest of the interval.
            if ((ts - t0) * (ts - t1) > 0) {
                node = ts < t1 ? upper : lower;
            } else if (top <= TexFaceTree::kMaxNodeDepth) {
                stack[top++] = {upper, ts, t1};
                node = lower;
                t1 = ts;
            } else {
                node = lower;  // never reached with a tree of capped depth
            }
        }
        // Widened slightly so that rounding at a split plane does not lose a hit; capped by best
        // so that farther faces drop out.
        double lo = std::max(0.0, 0.99999 * t0 - 1e-5);
        double hi = std::min(best, 1.00001 * t1 + 1e-5);
        const TexFace* const* faces = node->faces();
        for (int i = node->faceCount() - 1; i >= 0; --i) {
            const TexFace& f = *faces[i];
            const double* n = f.uvNormal;
            double d0[3] = {f.p0.x - o[0], f.p0.y - o[1], f.p0.z - o[2]};
            double den = n[2];
            double num = n[0] * d0[0] + n[1] * d0[1] + n[2] * d0[2];
            // The hit distance is num / den; equal signs here mean it lies outside lo..hi, found
            // without dividing and for either sign of den.
            if ((num - lo * den) * (num - hi * den) >= 0)
                continue;
            // q = d0 x (0, 0, 1)
            double q[2] = {d0[1], -d0[0]};
            // For (0.75, 0.25) on corners (0,0), (1,0), (1,1), q is (-256, 768), so beta is 524288
            // / 1048576 = 0.5, gamma 0.25 and the first weight 0.25.
            float beta = float((double(f.e2.x) * q[0] + double(f.e2.y) * q[1]) / den);
            float gamma = float(-(double(f.e1.x) * q[0] + double(f.e1.y) * q[1]) / den);
            // The first test means 0 <= beta <= 1, the second 0 <= gamma <= 1 - beta; edges count
            // as covered and NaN fails.
            if (beta * beta <= beta && gamma * (beta + gamma - 1) <= 0) {
                best = hi = num / den;
                hit.face = &f;
                hit.bary = Point3(1 - beta - gamma, beta, gamma);
            }
        }
        do {
            if (top == 0)
                return hit;
            const Entry& e = stack[--top];
            node = e.node;
            t0 = e.t0;
            t1 = e.t1;
        } while (t0 > best);
    }
}

}  // namespace LumoUtils
