#include "triangle_set.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace LumoUtils {

std::uint32_t TriangleSet::addMesh(TriangleMesh mesh) {
    std::uint32_t index = std::uint32_t(meshes_.size());
    int vertexCount = int(mesh.vertices.size());
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& face = mesh.faces[f];
        bool valid = true;
        for (int k : face)
            valid = valid && k >= 0 && k < vertexCount;
        // A face naming a vertex that does not exist is dropped rather than read out of range.
        if (valid)
            records_.push_back({index, f});
    }
    if (mesh.vertexNormals.size() != mesh.vertices.size())
        mesh.vertexNormals.clear();
    meshes_.push_back({std::move(mesh)});
    return index;
}

void TriangleSet::build(int threads) {
    std::vector<StaticBox> boxes(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const TriangleMesh& m = meshes_[records_[i].mesh].data;
        const auto& f = m.faces[records_[i].face];
        for (int k = 0; k < 3; ++k) {
            const Point3& p = m.vertices[f[k]];
            float q[3] = {p.x, p.y, p.z};
            boxes[i].extend(q);
        }
    }
    bvh_.build(boxes, threads);
    accel_.resize(bvh_.order().size());
    for (std::size_t i = 0; i < accel_.size(); ++i) {
        std::uint32_t g = bvh_.order()[i];
        const TriangleMesh& m = meshes_[records_[g].mesh].data;
        const auto& f = m.faces[records_[g].face];
        Point3 a = m.vertices[f[0]], e1 = m.vertices[f[1]] - a, e2 = m.vertices[f[2]] - a;
        accel_[i] = {{a.x, a.y, a.z}, {e1.x, e1.y, e1.z}, {e2.x, e2.y, e2.z}, g};
    }
}

void TriangleSet::clear() {
    meshes_.clear();
    records_.clear();
    accel_.clear();
    bvh_.clear();
}

bool TriangleSet::intersect(RayRecord& ray) const {
    if (bvh_.empty())
        return false;
    BoxRay br(ray);
    float tmax = floatAtLeast(std::min(ray.tmax, ray.hitT));
    if (!(tmax > br.tmin))
        return false;
    const AccelTriangle* tris = accel_.data();
    constexpr std::uint32_t kNone = ~std::uint32_t(0);
    std::uint32_t bestGlobal = kNone;
    float bu = 0, bv = 0;
    bool checkSkip = ray.skipId != kNoSkipId;
    bvh_.traverse(br, tmax, [&](std::uint32_t first, std::uint32_t count, float& tm) {
        // Once there is a hit, one at the same distance may still win on a lower triangle
        // index, so the answer does not depend on the order leaves are reached in.
        float limit = bestGlobal == kNone ? tm : nextUp(tm);
        for (std::uint32_t i = first; i < first + count; ++i) {
            float t, u, v;
            if (!intersectTriangle(tris[i], br.org, ray.dir, br.tmin, limit, t, u, v))
                continue;
            std::uint32_t g = tris[i].global;
            if (!(t < tm || g < bestGlobal))
                continue;
            if (checkSkip && renderId(g) == ray.skipId)
                continue;
            tm = t;
            limit = nextUp(tm);
            bestGlobal = g;
            bu = u;
            bv = v;
        }
    });
    if (bestGlobal == kNone)
        return false;
    ray.hitT = tmax;
    ray.tmax = tmax;
    ray.hitTriangle = int(bestGlobal);
    ray.hitPrimitive = nullptr;
    ray.hitCoords[0] = bu;
    ray.hitCoords[1] = bv;
    ray.hitCoords[2] = 0;
    ray.hitId = renderId(bestGlobal);
    return true;
}

}  // namespace LumoUtils
