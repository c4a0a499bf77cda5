// The tracer's own triangles: every mesh of the frame in one BVH, with the triangles copied into
// leaf order as (vertex, two edges) so a leaf is one contiguous run of memory.
#pragma once

#include <cstdint>
#include <vector>

#include "bvh.h"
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

    // Closest hit along the ray, below its tmax; writes hitT, hitTriangle, hitCoords, hitId.
    bool intersect(RayRecord& ray) const;

    const Record& record(std::uint32_t global) const { return records_[global]; }
    const TriangleMesh& mesh(std::uint32_t index) const { return meshes_[index].data; }
    std::int64_t renderId(std::uint32_t global) const {
        const Record& r = records_[global];
        return std::int64_t(meshes_[r.mesh].data.firstId) + r.face;
    }

  private:
    std::vector<Mesh> meshes_;
    std::vector<Record> records_;
    std::vector<AccelTriangle> accel_;
    Bvh bvh_;
};

}  // namespace LumoUtils
