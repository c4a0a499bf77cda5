/*
 * Reads points, boxes and texture coordinates from a host mesh, moving positions to render space
 * with the stored transform on every call. Nothing is cached, and a bad face index is answered
 * with a default point or false.
 */
#include "fur_mesh_view.h"

bool HostMeshView::validFace(int face) const {
    if (face < 0 || face >= mesh_.getNumFaces())
        return false;
    const Face& f = mesh_.faces[std::size_t(face)];
    const auto nv = static_cast<std::uint32_t>(mesh_.getNumVerts());
    return f.v[0] < nv && f.v[1] < nv && f.v[2] < nv;
}

Point3 HostMeshView::getPoint(int face, const Point3& bary) const {
    if (!validFace(face))
        return {};
    const Face& f = mesh_.faces[std::size_t(face)];
    // The corners are blended in object space first, so the transform runs once instead of three
    // times.
    const Point3 p = mesh_.getVert(int(f.v[0])) * bary.x + mesh_.getVert(int(f.v[1])) * bary.y +
                     mesh_.getVert(int(f.v[2])) * bary.z;
    return p * tm_;
}

Box3 HostMeshView::getBBox() const {
    Box3 box;
    for (const Point3& p : mesh_.verts)
        box += p * tm_;
    return box;
}

bool HostMeshView::getTexCoords(Point3 uvw[3], int channel, int face) const {
    const MeshMap* map = mesh_.getMap(channel);
    if (!map || face < 0 || std::size_t(face) >= map->tf.size())
        return false;
    const TVFace& tf = map->tf[std::size_t(face)];
    // On failure the corners already copied stay in uvw.
    for (int k = 0; k < 3; ++k) {
        if (tf.t[k] >= map->tv.size())
            return false;  // a corner that points past the channel's vertices
        uvw[k] = map->tv[tf.t[k]];
    }
    return true;
}
