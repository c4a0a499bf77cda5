/*
 * Answers which polygon a render triangle came from, where that polygon's corners lie and which
 * Ptex face id it starts at. The triangle view takes each triangle as its own polygon; the polygon
 * view needs setUp() first, which walks the polygons once and fills the tables the lookups index.
 * Both keep references, so the meshes must outlive them, and a changed mesh needs setUp() again.
 */
#include "mesh_views.h"

namespace LumoUtils {

void OrigTriMesh::setUp(bool reverseOrder) {
    reverse = reverseOrder;
    numPolygons = numTriangles = mesh_.getNumFaces();
}

int OrigTriMesh::cornerVertex(int polygon, int c) const {
    if (polygon < 0 || polygon >= mesh_.getNumFaces())
        return -1;
    // Reversed, corner 0 stays first and the other two swap: c = 1 gives (3 - 1) % 3 = 2.
    int k = reverse ? (3 - c) % 3 : c;
    return int(mesh_.faces[std::size_t(polygon)].v[k]);
}

Point3 OrigTriMesh::corner(int polygon, int c) const {
    int v = cornerVertex(polygon, c);
    return v >= 0 && v < mesh_.getNumVerts() ? mesh_.getVert(v) : Point3();
}

Point3 OrigTriMesh::polygonCentre(int polygon) const {
    return (corner(polygon, 0) + corner(polygon, 1) + corner(polygon, 2)) / 3.0f;
}

int OrigTriMesh::triangleVertex(int triangle, int c) const {
    if (triangle < 0 || triangle >= mesh_.getNumFaces())
        return -1;
    return int(mesh_.faces[std::size_t(triangle)].v[c]);
}

void OrigPolyMesh::setUp(bool reverseOrder) {
    reverse = reverseOrder;
    numPolygons = poly_.FNum();
    numTriangles = mesh_.getNumFaces();
    centres_.assign(std::size_t(numPolygons), Point3());
    firstId_.assign(std::size_t(numPolygons), 0);
    // Triangles past what the polygons own (a render mesh that doesn't match) stay unowned,
    // and polygons never claim more triangles than the render mesh has.
    polygonOfTriangle_.assign(std::size_t(numTriangles), -1);
    // Relies on the render mesh listing each polygon's deg - 2 triangles in polygon order. A quad
    // takes one face id, other polygons one per corner: quad, pentagon, quad own triangles 0-1,
    // 2-4 and 5-6, with first ids 0, 1 and 6.
    int nextTriangle = 0, nextId = 0;
    for (int p = 0; p < numPolygons; ++p) {
        poly_.ComputeCenter(p, centres_[std::size_t(p)]);
        int deg = poly_.f[std::size_t(p)].deg;
        for (int k = 0; k < deg - 2 && nextTriangle < numTriangles; ++k)
            polygonOfTriangle_[std::size_t(nextTriangle++)] = p;
        firstId_[std::size_t(p)] = nextId;
        nextId += deg == 4 ? 1 : deg;
    }
}

int OrigPolyMesh::polygonOf(int triangle) const {
    return triangle >= 0 && triangle < int(polygonOfTriangle_.size())
               ? polygonOfTriangle_[std::size_t(triangle)]
               : -1;
}

Point3 OrigPolyMesh::polygonCentre(int polygon) const {
    return polygon >= 0 && polygon < int(centres_.size()) ? centres_[std::size_t(polygon)]
                                                          : Point3();
}

int OrigPolyMesh::firstFaceId(int polygon) const {
    return polygon >= 0 && polygon < int(firstId_.size()) ? firstId_[std::size_t(polygon)] : -1;
}

int OrigPolyMesh::degree(int polygon) const {
    return polygon >= 0 && polygon < poly_.FNum() ? poly_.f[std::size_t(polygon)].deg : 0;
}

int OrigPolyMesh::cornerVertex(int polygon, int c) const {
    int deg = degree(polygon);
    if (deg == 0)
        return -1;
    // Forward, c wraps past the last corner; reversed, a quad's corners 0 to 3 read 0, 3, 2, 1.
    int k = reverse ? (deg - c) % deg : c % deg;
    return poly_.f[std::size_t(polygon)].vtx[std::size_t(k)];
}

Point3 OrigPolyMesh::corner(int polygon, int c) const {
    int v = cornerVertex(polygon, c);
    return v >= 0 && v < poly_.VNum() ? poly_.v[std::size_t(v)].p : Point3();
}

int OrigPolyMesh::triangleVertex(int triangle, int c) const {
    if (triangle < 0 || triangle >= mesh_.getNumFaces())
        return -1;
    return int(mesh_.faces[std::size_t(triangle)].v[c]);
}

}  // namespace LumoUtils
