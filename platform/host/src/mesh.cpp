/*
 * Maintains the data derived from a mesh's vertices and faces: map channels, the edge list,
 * normals and the bounding box. The edge list is rebuilt when it is enabled or when the topology
 * is declared changed, so code that edits faces has to call InvalidateTopologyCache. Normals are
 * computed by buildNormals in passes, from faces to corners to vertices, each using the one
 * before. Face indices must lie within the vertex array.
 */
#include "host/mesh.h"

#include <algorithm>
#include <unordered_map>

bool Mesh::mapSupport(int channel) const {
    return channel >= 0 && channel < getNumMaps() && maps_[std::size_t(channel)].IsUsed();
}

void Mesh::setMapSupport(int channel, bool on) {
    if (channel < 0 || channel >= kMaxMapChannels)
        return;
    // Turning on channel 3 with one slot present grows the array to four; the slots between stay
    // unused.
    if (channel >= getNumMaps())
        maps_.resize(std::size_t(channel) + 1);
    MeshMap& map = maps_[std::size_t(channel)];
    // Switching off empties the slot but keeps the array's length. Switching on keeps a mapping
    // that already has one entry per face and replaces any other.
    if (!on) {
        map = MeshMap();
    } else if (map.tf.size() != faces.size()) {
        // A new channel maps each face corner to its vertex position.
        map.tv = verts;
        map.tf.resize(faces.size());
        for (std::size_t f = 0; f < faces.size(); ++f)
            map.tf[f].setTVerts(faces[f].v[0], faces[f].v[1], faces[f].v[2]);
    }
}

// The pointer leads into the channel array, so it must not be kept across calls that resize it.
MeshMap* Mesh::getMap(int channel) {
    return mapSupport(channel) ? &maps_[std::size_t(channel)] : nullptr;
}

const MeshMap* Mesh::getMap(int channel) const {
    return mapSupport(channel) ? &maps_[std::size_t(channel)] : nullptr;
}

void Mesh::EnableEdgeList(int on) {
    edgeList_ = on != 0;
    if (edgeList_)
        buildEdgeList();
    else
        edges_.clear();
}

void Mesh::InvalidateTopologyCache() {
    InvalidateGeomCache();
    if (edgeList_)
        buildEdgeList();
}

void Mesh::buildEdgeList() {
    edges_.clear();
    std::unordered_map<std::uint64_t, std::size_t> index;
    // A closed triangle mesh has three edges for every two faces, since each edge is shared by
    // two.
    index.reserve(faces.size() * 3 / 2 + 1);
    for (const Face& f : faces)
        for (int e = 0; e < 3; ++e) {
            std::uint32_t a = f.v[e], b = f.v[(e + 1) % 3];
            if (a == b)
                continue;  // a degenerate face's collapsed side is no edge
            if (a > b)
                std::swap(a, b);
            // With the smaller index in the high half, sides 2-0 and 0-2 share one key. The stored
            // value is the position the new edge is about to take in edges_.
            auto [it, fresh] = index.try_emplace((std::uint64_t(a) << 32) | b, edges_.size());
            if (fresh)
                edges_.push_back({{a, b}, false});
            edges_[it->second].visible |= f.getEdgeVis(e) != 0;
        }
}

void Mesh::buildNormals() {
    const std::size_t nf = faces.size();
    faceNormals_.assign(nf, Point3());
    cornerNormals_.assign(nf * 3, Point3());
    // Area-weighted face normals summed per (vertex, smoothing group); faces that share no
    // smoothing group with a neighbour keep their own normal.
    std::vector<Point3> weighted(nf);
    for (std::size_t f = 0; f < nf; ++f) {
        const Face& face = faces[f];
        const Point3 &a = verts[face.v[0]], &b = verts[face.v[1]], &c = verts[face.v[2]];
        // The cross product is twice as long as the triangle's area, so summing these unnormalized
        // vectors lets larger faces weigh more.
        weighted[f] = (b - a) ^ (c - a);
        faceNormals_[f] = weighted[f].Normalize();
    }
    std::vector<std::vector<std::uint32_t>> facesOfVertex(verts.size());
    for (std::size_t f = 0; f < nf; ++f)
        for (int k = 0; k < 3; ++k)
            facesOfVertex[faces[f].v[k]].push_back(static_cast<std::uint32_t>(f));
    for (std::size_t f = 0; f < nf; ++f) {
        const Face& face = faces[f];
        for (int k = 0; k < 3; ++k) {
            Point3 sum;
            if (face.smGroup == 0) {
                sum = weighted[f];
            } else {
                // Groups are bit masks, so masks 1 and 3 smooth together while 1 and 2 don't. The
                // face itself is in the list and so always adds its own share.
                for (std::uint32_t g : facesOfVertex[face.v[k]])
                    if (faces[g].smGroup & face.smGroup)
                        sum += weighted[g];
            }
            Point3 n = sum.Normalize();
            // Opposing faces can cancel to a zero sum; the corner then takes its face's normal,
            // which is itself zero for a degenerate face.
            cornerNormals_[f * 3 + std::size_t(k)] = n.LengthSquared() > 0 ? n : faceNormals_[f];
        }
    }
    vertNormals_.assign(verts.size(), Point3());
    // Corner normals have unit length or zero, so here each corner counts equally, whatever its
    // face's area.
    for (std::size_t f = 0; f < nf; ++f)
        for (int k = 0; k < 3; ++k)
            vertNormals_[faces[f].v[k]] += cornerNormals_[f * 3 + std::size_t(k)];
    for (Point3& n : vertNormals_)
        n = n.LengthSquared() > 0 ? n.Normalize() : Point3(0, 0, 1);
}

void Mesh::setNumMaps(int n, bool keep) {
    n = std::clamp(n, 0, kMaxMapChannels);
    // Without keep, the old channels are dropped first and all n come back unused; with it, those
    // below n survive.
    if (!keep)
        maps_.clear();
    maps_.resize(std::size_t(n));
}

Box3 Mesh::getBoundingBox() const {
    Box3 box;
    for (const Point3& p : verts)
        box += p;
    return box;
}
