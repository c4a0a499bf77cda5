/*
 * Builds a sphere as a grid of rings + 1 rows by `segments` columns, storing a unit normal with
 * each vertex, then joins adjacent rows with triangles.
 */
#include "lumocore/triangle_mesh.h"

#include <algorithm>
#include <cmath>

namespace LumoUtils {

TriangleMesh makeSphereMesh(const Point3& c, float r, int rings, int segments) {
    rings = std::max(2, rings);
    segments = std::max(3, segments);
    TriangleMesh m;
    const float pi = 3.14159265358979f;
    for (int i = 0; i <= rings; ++i) {
        float theta = pi * float(i) / float(rings);
        for (int j = 0; j < segments; ++j) {
            float phi = 2 * pi * float(j) / float(segments);
            Point3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                     std::cos(theta));
            m.vertices.push_back(c + n * r);
            m.vertexNormals.push_back(n);
        }
    }
    // The modulo closes the seam: with 8 segments, column 8 is column 0.
    auto at = [&](int i, int j) { return i * segments + (j % segments); };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            // Faces wind counter-clockwise seen from outside.
            if (i > 0)
                m.faces.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
            // The bands at the poles get one triangle per segment: 4 rings and 8 segments make 48
            // faces.
            if (i < rings - 1)
                m.faces.push_back({at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)});
        }
    }
    return m;
}

}  // namespace LumoUtils
