// The tracer's own triangles: every mesh of the frame in one BVH, with the triangles copied into
// leaf order as (vertex, two edges), four to a block laid out lane by lane, so a leaf is one
// contiguous run of memory that SSE tests four triangles at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "bvh.h"
#include "lanes4.h"
#include "lumocore/triangle_mesh.h"

namespace LumoUtils {

struct AccelTriangle {
    float v0[3];
    float e1[3];
    float e2[3];
    std::uint32_t global;  // index into the set's triangle records
};

// Moeller-Trumbore; true with t, u, v for a hit strictly inside (tmin, tmax).
inline bool intersectTriangle(const AccelTriangle& tri, const float o[3], const float d[3],
                              float tmin, float tmax, float& t, float& u, float& v) {
    const float* e1 = tri.e1;
    const float* e2 = tri.e2;
    float px = d[1] * e2[2] - d[2] * e2[1];
    float py = d[2] * e2[0] - d[0] * e2[2];
    float pz = d[0] * e2[1] - d[1] * e2[0];
    float det = e1[0] * px + e1[1] * py + e1[2] * pz;
    if (det == 0.0f)
        return false;
    float inv = 1.0f / det;
    float sx = o[0] - tri.v0[0], sy = o[1] - tri.v0[1], sz = o[2] - tri.v0[2];
    u = (sx * px + sy * py + sz * pz) * inv;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    float qx = sy * e1[2] - sz * e1[1];
    float qy = sz * e1[0] - sx * e1[2];
    float qz = sx * e1[1] - sy * e1[0];
    v = (d[0] * qx + d[1] * qy + d[2] * qz) * inv;
    if (!(v >= 0.0f && u + v <= 1.0f))
        return false;
    t = (e2[0] * qx + e2[1] * qy + e2[2] * qz) * inv;
    return t > tmin && t < tmax;
}

// Four triangles side by side, coordinate by coordinate, with the mesh and face each comes
// from, so a hit is filled from the block the test has just read. A lane without a triangle
// has zero edges, which no ray hits (its determinant is zero).
struct alignas(16) TriangleBlock {
    float v0[3][4];
    float e1[3][4];
    float e2[3][4];
    std::uint32_t mesh[4];
    std::uint32_t face[4];

    void set(int lane, const AccelTriangle& tri, std::uint32_t meshIndex, std::uint32_t faceIndex);
};

// The four lanes' intersectTriangle at once: a mask of the lanes hit, with t, u, v for each.
// Every lane does the scalar test's operations in its order, so hits and values agree to the
// bit.
inline int intersectTriangles(const TriangleBlock& b, const float o[3], const float d[3],
                              float tmin, float tmax, float t[4], float u[4], float v[4]) {
#if defined(__SSE2__)
    const Lanes3 dir = broadcast3(d), e1 = load3(b.e1), e2 = load3(b.e2);
    const Lanes3 p = cross3(dir, e2);
    const __m128 det = dot3(e1, p);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    __m128 ok = _mm_cmpneq_ps(det, zero);
    const __m128 inv = _mm_div_ps(one, det);
    const Lanes3 s = sub3(broadcast3(o), load3(b.v0));
    const __m128 uu = _mm_mul_ps(dot3(s, p), inv);
    ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmpge_ps(uu, zero), _mm_cmple_ps(uu, one)));
    if (_mm_movemask_ps(ok) == 0)
        return 0;
    const Lanes3 q = cross3(s, e1);
    const __m128 vv = _mm_mul_ps(dot3(dir, q), inv);
    ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmpge_ps(vv, zero), _mm_cmple_ps(_mm_add_ps(uu, vv), one)));
    const __m128 tt = _mm_mul_ps(dot3(e2, q), inv);
    ok = _mm_and_ps(
        ok, _mm_and_ps(_mm_cmpgt_ps(tt, _mm_set1_ps(tmin)), _mm_cmplt_ps(tt, _mm_set1_ps(tmax))));
    _mm_storeu_ps(t, tt);
    _mm_storeu_ps(u, uu);
    _mm_storeu_ps(v, vv);
    return _mm_movemask_ps(ok);
#else
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
        AccelTriangle tri{{b.v0[0][k], b.v0[1][k], b.v0[2][k]},
                          {b.e1[0][k], b.e1[1][k], b.e1[2][k]},
                          {b.e2[0][k], b.e2[1][k], b.e2[2][k]},
                          0};
        if (intersectTriangle(tri, o, d, tmin, tmax, t[k], u[k], v[k]))
            mask |= 1 << k;
    }
    return mask;
#endif
}

class TriangleSet {
  public:
    struct Record {
        std::uint32_t mesh;
        std::uint32_t face;
    };
    struct Mesh {
        TriangleMesh data;
    };

    // Returns the mesh index.
    std::uint32_t addMesh(TriangleMesh mesh);
    void build(int threads);
    void clear();
    std::size_t triangleCount() const { return records_.size(); }

    // Closest hit along the ray, below its tmax; writes hitT, hitTriangle (the hit's slot in
    // the blocks, which the calls below take), hitCoords, hitId.
    bool intersect(RayRecord& ray) const;

    Record record(std::uint32_t slot) const {
        const TriangleBlock& b = blocks_[slot / 4];
        return {b.mesh[slot % 4], b.face[slot % 4]};
    }
    // The triangle's first vertex and its two edges from it, as the mesh gives them.
    void corner(std::uint32_t slot, Point3& base, Point3& edge1, Point3& edge2) const {
        const TriangleBlock& b = blocks_[slot / 4];
        const std::uint32_t k = slot % 4;
        base = Point3(b.v0[0][k], b.v0[1][k], b.v0[2][k]);
        edge1 = Point3(b.e1[0][k], b.e1[1][k], b.e1[2][k]);
        edge2 = Point3(b.e2[0][k], b.e2[1][k], b.e2[2][k]);
    }
    const TriangleMesh& mesh(std::uint32_t index) const { return meshes_[index].data; }
    std::int64_t renderId(std::uint32_t slot) const {
        const Record r = record(slot);
        return std::int64_t(meshes_[r.mesh].data.firstId) + r.face;
    }

  private:
    std::vector<Mesh> meshes_;
    std::vector<Record> records_;  // every valid face, in mesh and face order
    // The BVH's nodes; a leaf's child index names its first block, its count the triangles in
    // its blocks.
    std::vector<Bvh4Node> nodes_;
    std::vector<TriangleBlock> blocks_;
};

}  // namespace LumoUtils
