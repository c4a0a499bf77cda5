// The host's triangle mesh: vertices, faces with material ids, map channels and normals.
#pragma once

#include <cstdint>
#include <vector>

#include "host/box3.h"

// A set of indices as bits (face and vertex selections).
class BitArray {
  public:
    BitArray() = default;
    explicit BitArray(int n) : bits_(std::size_t(n), false) {}
    void SetSize(int n) { bits_.assign(std::size_t(n), false); }
    int GetSize() const { return static_cast<int>(bits_.size()); }
    bool operator[](int i) const { return i >= 0 && i < GetSize() && bits_[std::size_t(i)]; }
    void Set(int i, bool on = true) {
        if (i >= 0 && i < GetSize())
            bits_[std::size_t(i)] = on;
    }
    void Clear(int i) { Set(i, false); }
    void ClearAll() { bits_.assign(bits_.size(), false); }
    int NumberSet() const {
        int n = 0;
        for (bool b : bits_)
            n += b;
        return n;
    }

  private:
    std::vector<bool> bits_;
};

using MtlID = std::uint16_t;

// A triangle: three vertex indices, a material id and smoothing groups.
struct Face {
    std::uint32_t v[3] = {0, 0, 0};
    std::uint32_t smGroup = 1;
    MtlID mtlID = 0;  // zero-based; users see it as 1 more
    // Which edges show in a wireframe: bit i for the edge from corner i to corner i + 1.
    std::uint32_t flags = 7;
    void setEdgeVisFlags(int va, int vb, int vc) {
        flags = (flags & ~7u) | (va ? 1u : 0u) | (vb ? 2u : 0u) | (vc ? 4u : 0u);
    }
    int getEdgeVis(int edge) const { return (flags >> edge) & 1u; }
    MtlID getMatID() const { return mtlID; }
    void setMatID(MtlID id) { mtlID = id; }
    void setVerts(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        v[0] = a, v[1] = b, v[2] = c;
    }
    std::uint32_t getVert(int i) const { return v[i]; }
};

// The corners of a face in a map channel's own vertex list.
struct TVFace {
    std::uint32_t t[3] = {0, 0, 0};
    void setTVerts(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        t[0] = a, t[1] = b, t[2] = c;
    }
    std::uint32_t getTVert(int i) const { return t[i]; }
};

// An edge between two vertices (v[0] < v[1]), listed once however many faces share it.
struct MeshEdge {
    std::uint32_t v[2] = {0, 0};
    // Shown in a wireframe: some face that has the edge shows it.
    bool visible = false;
};

using UVVert = Point3;

// One texture-mapping channel: its own vertices and one TVFace per mesh face.
struct MeshMap {
    std::vector<UVVert> tv;
    std::vector<TVFace> tf;
    bool IsUsed() const { return !tf.empty(); }
};

class Mesh {
  public:
    std::vector<Point3> verts;
    std::vector<Face> faces;
    BitArray faceSel;

    int getNumVerts() const { return static_cast<int>(verts.size()); }
    int getNumFaces() const { return static_cast<int>(faces.size()); }
    void setNumVerts(int n) { verts.resize(std::size_t(n)); }
    void setNumFaces(int n) {
        faces.resize(std::size_t(n));
        faceSel.SetSize(n);
    }
    Point3& getVert(int i) { return verts[std::size_t(i)]; }
    const Point3& getVert(int i) const { return verts[std::size_t(i)]; }
    void setVert(int i, const Point3& p) { verts[std::size_t(i)] = p; }

    // Map channels 0 (vertex colour) to 99; channel 1 is the default texture channel.
    static constexpr int kMaxMapChannels = 100;
    bool mapSupport(int channel) const;
    void setMapSupport(int channel, bool on = true);
    MeshMap* getMap(int channel);
    const MeshMap* getMap(int channel) const;
    int getNumMaps() const { return static_cast<int>(maps_.size()); }
    // Channels 0 to n - 1 exist afterwards; with `keep` the existing ones keep their data.
    void setNumMaps(int n, bool keep = true);

    // Per-corner normals: the smoothed normal of each face corner, built by buildNormals.
    void buildNormals();
    const Point3& getFaceNormal(int face) const { return faceNormals_[std::size_t(face)]; }
    const Point3& getCornerNormal(int face, int corner) const {
        return cornerNormals_[std::size_t(face) * 3 + std::size_t(corner)];
    }
    bool hasNormals() const { return faceNormals_.size() == faces.size(); }
    // One normal per vertex: buildNormals makes each the mean of its smoothed corners, and
    // setNormal replaces one (a renderer that bakes the mesh reads these).
    const Point3& getNormal(int vertex) const { return vertNormals_[std::size_t(vertex)]; }
    void setNormal(int vertex, const Point3& n) {
        if (vertNormals_.size() < verts.size())
            vertNormals_.resize(verts.size(), Point3(0, 0, 1));
        vertNormals_[std::size_t(vertex)] = n;
    }
    int numVertexNormals() const { return static_cast<int>(vertNormals_.size()); }

    // The edge list: each edge once, in the order the faces first reach it, so that a
    // wireframe draws a shared edge once instead of once per face. Built when enabled; a
    // change of faces needs InvalidateTopologyCache to rebuild it.
    void EnableEdgeList(int on);
    bool edgeListEnabled() const { return edgeList_; }
    int getNumEdges() const { return static_cast<int>(edges_.size()); }
    const MeshEdge& getEdge(int i) const { return edges_[std::size_t(i)]; }
    const std::vector<MeshEdge>& edges() const { return edges_; }

    Box3 getBoundingBox() const;
    // Vertex positions and face count changed: cached normals no longer hold.
    void InvalidateGeomCache() {
        faceNormals_.clear();
        cornerNormals_.clear();
        vertNormals_.clear();
    }
    // Faces changed: the normals and, when enabled, the edge list are made again.
    void InvalidateTopologyCache();

  private:
    std::vector<MeshMap> maps_;
    std::vector<Point3> faceNormals_;
    std::vector<Point3> cornerNormals_;
    std::vector<Point3> vertNormals_;
    bool edgeList_ = false;
    std::vector<MeshEdge> edges_;
    void buildEdgeList();
};
