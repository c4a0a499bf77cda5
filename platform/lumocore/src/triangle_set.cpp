/*
 * Gathers meshes, packs their triangles into blocks under a BVH, and finds the closest hit of a
 * ray. addMesh only records the valid faces; build then sorts them into leaves and copies their
 * geometry, so it has to run after the last addMesh and before intersect. Queries read positions
 * from the blocks and go back to the meshes for ids.
 */
#include "triangle_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace LumoUtils {

std::uint32_t TriangleSet::addMesh(TriangleMesh mesh) {
    std::uint32_t index = std::uint32_t(meshes_.size());
    int vertexCount = int(mesh.vertices.size());
    // Records keep the face's original number, so a dropped face does not shift the ids of those
    // after it.
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& face = mesh.faces[f];
        bool valid = true;
        for (int k : face)
            valid = valid && k >= 0 && k < vertexCount;
        // A face naming a vertex that does not exist is dropped rather than read out of range.
        if (valid)
            records_.push_back({index, f});
    }
    // Normals are looked up by vertex, so a list of another length is discarded whole.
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
    Bvh bvh;
    bvh.build(boxes, threads, 8, Bvh::LeafCost::perBlockOfFour);
    nodes_ = bvh.nodes();
    const std::vector<std::uint32_t>& order = bvh.order();
    std::size_t blockCount = 0;
    // Rounds up per leaf, since a leaf starts on a fresh block: 5 triangles take 2 blocks.
    for (const Bvh4Node& n : nodes_)
        for (int k = 0; k < 4; ++k)
            blockCount += (n.count[k] + 3) / 4;
    // Zero-filled, so lanes left over at the end of a leaf have zero edges and cannot be hit.
    blocks_.assign(blockCount, TriangleBlock{});
    std::uint32_t next = 0;
    for (Bvh4Node& n : nodes_)
        for (int k = 0; k < 4; ++k) {
            // A count of zero means no triangles here, so the child index must stay as the BVH
            // wrote it.
            if (n.count[k] == 0)
                continue;
            for (std::uint32_t j = 0; j < n.count[k]; ++j) {
                std::uint32_t g = order[n.child[k] + j];
                const TriangleMesh& m = meshes_[records_[g].mesh].data;
                const auto& f = m.faces[records_[g].face];
                Point3 a = m.vertices[f[0]], e1 = m.vertices[f[1]] - a, e2 = m.vertices[f[2]] - a;
                // Triangle 5 of a leaf goes to its second block, lane 1.
                blocks_[next + j / 4].set(
                    int(j % 4), {{a.x, a.y, a.z}, {e1.x, e1.y, e1.z}, {e2.x, e2.y, e2.z}, g},
                    records_[g].mesh, records_[g].face);
            }
            // Replaces the position in `order` with the first block. This has to follow the loop
            // above, which still reads the old value.
            n.child[k] = next;
            next += (n.count[k] + 3) / 4;
        }
}

void TriangleBlock::set(int lane, const AccelTriangle& tri, std::uint32_t meshIndex,
                        std::uint32_t faceIndex) {
    for (int a = 0; a < 3; ++a) {
        v0[a][lane] = tri.v0[a];
        e1[a][lane] = tri.e1[a];
        e2[a][lane] = tri.e2[a];
    }
    mesh[lane] = meshIndex;
    face[lane] = faceIndex;
}

void TriangleSet::clear() {
    meshes_.clear();
    records_.clear();
    nodes_.clear();
    blocks_.clear();
}

bool TriangleSet::intersect(RayRecord& ray) const {
    if (nodes_.empty())
        return false;
    BoxRay br(ray);
    // Starts from the nearer of the ray's limit and a hit already recorded, so a farther triangle
    // cannot replace that hit.
    float tmax = floatAtLeast(std::min(ray.tmax, ray.hitT));
    if (!(tmax > br.tmin))
        return false;
    const TriangleBlock* blocks = blocks_.data();
    // Ties at one distance go to the first triangle in mesh and face order.
    constexpr std::uint64_t kNone = ~std::uint64_t(0);
    std::uint64_t bestKey = kNone;
    std::uint32_t bestSlot = 0;
    float bu = 0, bv = 0;
    bool checkSkip = ray.skipId != kNoSkipId;
    Bvh::traverse(
        nodes_[0], nodes_.data(), br, tmax,
        [&](std::uint32_t first, std::uint32_t count, float& tm) {
            // Once there is a hit, one at the same distance may still win on its
            // place, so the answer does not depend on the order leaves are reached in.
            float limit = bestKey == kNone ? tm : nextUp(tm);
            for (std::uint32_t b = first; b < first + (count + 3) / 4; ++b) {
                alignas(16) float t[4], u[4], v[4];
                const TriangleBlock& block = blocks[b];
                // The mask is made with the limit as it stood before this block, so the loop below
                // checks each lane again as the limit shrinks.
                int mask = intersectTriangles(block, br.org, ray.dir, br.tmin, limit, t, u, v);
                // Lane by lane in order, each against the closest hit of the lanes
                // before it.
                for (; mask != 0; mask &= mask - 1) {
                    const int k = std::countr_zero(unsigned(mask));
                    // Mesh in the high half and face in the low half, so comparing keys compares
                    // meshes first. If faces 7 and 3 of one mesh both lie at distance 2, face 3
                    // wins whichever is met first.
                    const std::uint64_t key = std::uint64_t(block.mesh[k]) << 32 | block.face[k];
                    if (!(t[k] < limit) || !(t[k] < tm || key < bestKey))
                        continue;
                    // Skipped before tm is touched, so the excluded triangle does not hide what
                    // lies behind it.
                    if (checkSkip &&
                        std::int64_t(meshes_[block.mesh[k]].data.firstId) + block.face[k] ==
                            ray.skipId)
                        continue;
                    tm = t[k];
                    limit = nextUp(tm);
                    bestKey = key;
                    // Block and lane in one number, which record() takes apart again: block 3,
                    // lane 2 is slot 14.
                    bestSlot = 4 * b + std::uint32_t(k);
                    bu = u[k];
                    bv = v[k];
                }
            }
        });
    // On a miss the ray is left unchanged, including any earlier hit.
    if (bestKey == kNone)
        return false;
    ray.hitT = tmax;
    ray.tmax = tmax;
    ray.hitTriangle = int(bestSlot);
    // Clears a primitive left by an earlier hit, as the closest hit is now a triangle.
    ray.hitPrimitive = nullptr;
    ray.hitCoords[0] = bu;
    ray.hitCoords[1] = bv;
    ray.hitCoords[2] = 0;
    ray.hitId = renderId(bestSlot);
    return true;
}

}  // namespace LumoUtils
