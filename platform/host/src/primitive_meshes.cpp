/*
 * Builds sphere, box and plane meshes together with their texture coordinates on map channel 1.
 * Each builder empties the mesh, lays out vertices and texture vertices in step, adds its surface
 * as quads through addQuad, and ends with finish. Because both lists grow together, one index
 * serves a corner's position and its texture coordinate. The faces come in pairs, an order that
 * QuadsFromTrianglePairs relies on to recover the quads.
 */
#include "host/primitive_meshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Two faces over the quad (a, b, c, d) given counter-clockwise from outside.
void addQuad(Mesh& mesh, MeshMap& map, std::uint32_t a, std::uint32_t b, std::uint32_t c,
             std::uint32_t d, std::uint32_t smGroup, MtlID mtl) {
    Face f1, f2;
    // The split runs along the a-c diagonal, and both halves keep the quad's winding. Changing
    // this corner order would break the recovery of the fourth corner in QuadsFromTrianglePairs.
    f1.setVerts(a, b, c);
    f2.setVerts(c, d, a);
    f1.smGroup = f2.smGroup = smGroup;
    f1.mtlID = f2.mtlID = mtl;
    mesh.faces.push_back(f1);
    mesh.faces.push_back(f2);
    TVFace t1, t2;
    t1.setTVerts(a, b, c);
    t2.setTVerts(c, d, a);
    map.tf.push_back(t1);
    map.tf.push_back(t2);
}

// Runs last, since the selection size and the normals depend on the complete face list. The map is
// moved from and is not usable afterwards.
void finish(Mesh& mesh, MeshMap& map) {
    mesh.faceSel.SetSize(mesh.getNumFaces());
    mesh.setMapSupport(1);
    *mesh.getMap(1) = std::move(map);
    mesh.buildNormals();
}

}  // namespace

void BuildSphereMesh(Mesh& mesh, float radius, int segments) {
    segments = std::max(segments, 4);
    // Half as many rows as segments, as the rows span 180 degrees and the segments 360. With 4
    // segments there are 2 rows, 5 x 3 = 15 vertices and 16 triangles.
    const int rows = std::max(segments / 2, 2);
    mesh = Mesh();
    MeshMap map;
    // A grid of (segments + 1) x (rows + 1) vertices; the seam and pole vertices repeat so
    // that texture coordinates stay continuous.
    for (int r = 0; r <= rows; ++r) {
        float v = float(r) / rows;
        float theta = v * std::numbers::pi_v<float>;
        for (int s = 0; s <= segments; ++s) {
            float u = float(s) / segments;
            float phi = u * 2 * std::numbers::pi_v<float>;
            mesh.verts.emplace_back(radius * std::sin(theta) * std::cos(phi),
                                    radius * std::sin(theta) * std::sin(phi),
                                    radius * std::cos(theta));
            // Rows run from the top pole down, so v is flipped to make the texture's upper edge
            // meet the top.
            map.tv.emplace_back(u, 1 - v, 0);
        }
    }
    auto at = [&](int r, int s) { return std::uint32_t(r * (segments + 1) + s); };
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < segments; ++s)
            addQuad(mesh, map, at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1), 1, 0);
    finish(mesh, map);
}

void BuildBoxMesh(Mesh& mesh, float length, float width, float height) {
    mesh = Mesh();
    MeshMap map;
    // Width runs along x and length along y, both centred on the origin, while the height starts
    // at z = 0.
    const float x = width / 2, y = length / 2;
    // Each side has its own four vertices so its normals stay flat.
    const Point3 corners[6][4] = {
        {{-x, -y, 0}, {-x, y, 0}, {x, y, 0}, {x, -y, 0}},                      // bottom
        {{-x, -y, height}, {x, -y, height}, {x, y, height}, {-x, y, height}},  // top
        {{-x, -y, 0}, {x, -y, 0}, {x, -y, height}, {-x, -y, height}},          // front
        {{x, -y, 0}, {x, y, 0}, {x, y, height}, {x, -y, height}},              // right
        {{x, y, 0}, {-x, y, 0}, {-x, y, height}, {x, y, height}},              // back
        {{-x, y, 0}, {-x, -y, 0}, {-x, -y, height}, {-x, y, height}},          // left
    };
    const UVVert uv[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int side = 0; side < 6; ++side) {
        std::uint32_t base = std::uint32_t(mesh.verts.size());
        for (int k = 0; k < 4; ++k) {
            mesh.verts.push_back(corners[side][k]);
            map.tv.push_back(uv[k]);
        }
        // Each side gets its own smoothing group bit and material index: side 2, the front, has
        // group 4 and material 2.
        addQuad(mesh, map, base, base + 1, base + 2, base + 3, 1u << side, MtlID(side));
    }
    finish(mesh, map);
}

void BuildPlaneMesh(Mesh& mesh, float length, float width, int lengthSegs, int widthSegs) {
    lengthSegs = std::max(lengthSegs, 1);
    widthSegs = std::max(widthSegs, 1);
    mesh = Mesh();
    MeshMap map;
    for (int j = 0; j <= lengthSegs; ++j)
        for (int i = 0; i <= widthSegs; ++i) {
            float u = float(i) / widthSegs, v = float(j) / lengthSegs;
            mesh.verts.emplace_back((u - 0.5f) * width, (v - 0.5f) * length, 0);
            map.tv.emplace_back(u, v, 0);
        }
    // Rows hold widthSegs + 1 vertices, one more than their quads: with 4 segments, row 1 starts
    // at index 5.
    auto at = [&](int j, int i) { return std::uint32_t(j * (widthSegs + 1) + i); };
    for (int j = 0; j < lengthSegs; ++j)
        for (int i = 0; i < widthSegs; ++i)
            addQuad(mesh, map, at(j, i), at(j, i + 1), at(j + 1, i + 1), at(j + 1, i), 1, 0);
    finish(mesh, map);
}
