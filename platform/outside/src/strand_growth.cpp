/*
 * Turns a mesh into hair strands and can obtain such a mesh from a scene node. meshOfNode hands
 * back a copy the caller owns, and growStrands gives each strand a root, a frame and points along
 * it. No state is kept between calls.
 */
#include "strand_growth.h"

#include <algorithm>
#include <cmath>

#include <host/inode.h>

namespace outside {

namespace {

// A low-discrepancy pair in the unit triangle for strand i.
void barycentric(int i, float& b1, float& b2) {
    float u = std::fmod(0.5f + float(i) * 0.6180339887f, 1.0f);
    float v = std::fmod(0.5f + float(i) * 0.7548776662f, 1.0f);
    // Folds the far half of the unit square back into the triangle. Strand 3 starts near (0.354,
    // 0.765), whose sum exceeds 1, and becomes (0.646, 0.235).
    if (u + v > 1) {
        u = 1 - u;
        v = 1 - v;
    }
    b1 = u;
    b2 = v;
}

}  // namespace

std::vector<GrownStrand> growStrands(const Mesh& mesh, int strands, int points, float length,
                                     bool varied) {
    std::vector<GrownStrand> out;
    const int faces = mesh.getNumFaces();
    if (faces == 0 || strands <= 0)
        return out;
    const MeshMap* map = mesh.getMap(1);
    out.reserve(std::size_t(strands));
    for (int i = 0; i < strands; ++i) {
        GrownStrand s;
        // The product is 64-bit because a 32-bit int would overflow past strand 271181. With 10
        // faces, strands 0, 1 and 2 land on faces 0, 9 and 8.
        s.face = int((std::int64_t(i) * 7919) % faces);
        const Face& f = mesh.faces[std::size_t(s.face)];
        Point3 c[3];
        for (int k = 0; k < 3; ++k)
            c[k] =
                f.v[k] < std::uint32_t(mesh.getNumVerts()) ? mesh.getVert(int(f.v[k])) : Point3();
        float b1, b2;
        barycentric(i, b1, b2);
        float b0 = 1 - b1 - b2;
        s.root = c[0] * b0 + c[1] * b1 + c[2] * b2;
        Point3 n = CrossProd(c[1] - c[0], c[2] - c[0]);
        // A face without area has a zero cross product, so a fixed axis replaces the normal.
        s.normal = n.Length() > 0 ? n.Normalize() : Point3(0, 0, 1);
        Point3 edge = c[1] - c[0];
        Point3 t = edge - s.normal * DotProd(edge, s.normal);
        s.tangent = t.Length() > 0 ? t.Normalize() : Point3(1, 0, 0);
        s.rootUVW = Point3(b1, b2, 0);
        if (map && map->IsUsed() && std::size_t(s.face) < map->tf.size()) {
            const TVFace& tf = map->tf[std::size_t(s.face)];
            Point3 uv[3];
            for (int k = 0; k < 3; ++k)
                uv[k] = tf.t[k] < map->tv.size() ? map->tv[tf.t[k]] : Point3();
            s.rootUVW = uv[0] * b0 + uv[1] * b1 + uv[2] * b2;
            s.rootUVW.z = 0;
        }
        // With points at 4, strands 0, 1 and 2 get 3, 4 and 5 points.
        int n_points = std::max(1, varied ? points + (i % 3) - 1 : points);
        for (int j = 0; j < n_points; ++j) {
            // Runs from 0 at the root to 1 at the tip; a lone point stays at the root, avoiding
            // division by zero. For length 8 the tip is (2, 0, 8).
            float a = n_points > 1 ? float(j) / float(n_points - 1) : 0.0f;
            // A bend toward the tangent that grows with the square of the length run.
            s.local.push_back(Point3(0.25f * length * a * a, 0, length * a));
        }
        out.push_back(std::move(s));
    }
    return out;
}

Mesh meshOfNode(INode* node, TimeValue t) {
    if (!node)
        return {};
    ObjectState os = node->EvalWorldState(t);
    auto* geom = dynamic_cast<GeomObject*>(os.obj);
    if (!geom)
        return {};
    BOOL needDelete = FALSE;
    Mesh* mesh = geom->GetRenderMesh(t, node, needDelete);
    if (!mesh)
        return {};
    // Copied before the delete, since needDelete means this function must free the mesh.
    Mesh copy = *mesh;
    if (needDelete)
        delete mesh;
    return copy;
}

}  // namespace outside
