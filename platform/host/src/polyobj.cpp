/*
 * Stores a mesh of polygons with any number of corners and turns it into triangles for rendering
 * and conversion. Vertices go in first, because faces name them by index and are checked against
 * those present. PolyObject wraps such a mesh and produces a fresh triangle mesh on each request.
 */
#include "host/polyobj.h"

#include <algorithm>

#include "host/triobject.h"

int MNMesh::NewVert(const Point3& p) {
    v.push_back({p});
    return VNum() - 1;
}

// Returns the new face's index, or -1 for fewer than three corners or an unknown vertex. The other
// methods index vertices unchecked and rely on this.
int MNMesh::NewFace(const std::vector<int>& vertices) {
    if (vertices.size() < 3 ||
        std::any_of(vertices.begin(), vertices.end(), [&](int i) { return i < 0 || i >= VNum(); }))
        return -1;
    f.push_back({static_cast<int>(vertices.size()), vertices});
    return FNum() - 1;
}

void MNMesh::ComputeCenter(int face, Point3& centre) const {
    centre = Point3();
    if (face < 0 || face >= FNum() || f[std::size_t(face)].deg == 0)
        return;
    const MNFace& mf = f[std::size_t(face)];
    for (int i : mf.vtx)
        centre += v[std::size_t(i)].p;
    centre /= float(mf.deg);
}

void MNMesh::OutToTri(Mesh& mesh) const {
    mesh = Mesh();
    for (const MNVert& mv : v)
        mesh.verts.push_back(mv.p);
    // Each face becomes a fan around its first corner, giving deg - 2 triangles: corners 0 to 4
    // yield (0,1,2), (0,2,3) and (0,3,4).
    for (const MNFace& mf : f)
        for (int k = 1; k + 1 < mf.deg; ++k) {
            Face tri;
            tri.setVerts(std::uint32_t(mf.vtx[0]), std::uint32_t(mf.vtx[std::size_t(k)]),
                         std::uint32_t(mf.vtx[std::size_t(k) + 1]));
            mesh.faces.push_back(tri);
        }
    mesh.faceSel.SetSize(mesh.getNumFaces());
    mesh.buildNormals();
}

void QuadsFromTrianglePairs(const Mesh& mesh, MNMesh& poly) {
    poly.Clear();
    for (const Point3& p : mesh.verts)
        poly.NewVert(p);
    for (int i = 0; i + 1 < mesh.getNumFaces(); i += 2) {
        const Face& a = mesh.faces[std::size_t(i)];
        const Face& b = mesh.faces[std::size_t(i) + 1];
        // Expects pairs laid out as (a,b,c), (c,d,a), so the fourth corner is the second
        // triangle's middle one: (0,1,2) and (2,3,0) give (0,1,2,3).
        poly.NewFace({int(a.v[0]), int(a.v[1]), int(a.v[2]), int(b.v[1])});
    }
}

int PolyObject::CanConvertToType(Class_ID id) {
    return id == polyObjectClassID || id == triObjectClassID ? 1 : 0;
}

// The result may be this object itself, so a caller must compare before deleting it; a triangle
// object is always new.
Object* PolyObject::ConvertToType(TimeValue, Class_ID id) {
    if (id == polyObjectClassID)
        return this;
    if (id != triObjectClassID)
        return nullptr;
    TriObject* tri = CreateNewTriObject();
    mm.OutToTri(tri->GetMesh());
    return tri;
}

Mesh* PolyObject::GetRenderMesh(TimeValue, INode*, BOOL& needDelete) {
    auto* mesh = new Mesh;
    mm.OutToTri(*mesh);
    needDelete = TRUE;
    return mesh;
}

void PolyObject::GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) {
    box.Init();
    for (const MNVert& mv : mm.v)
        box += mv.p;
}
