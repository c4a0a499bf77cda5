// The host's editable polygon mesh: faces of any degree over shared vertices, as modelled
// before the render mesh cuts them into triangles.
#pragma once

#include <vector>

#include "host/mesh.h"
#include "host/object.h"

constexpr Class_ID polyObjectClassID(0x5d21369a, 0);

struct MNVert {
    Point3 p;
};

struct MNFace {
    int deg = 0;
    std::vector<int> vtx;  // deg vertex indices, counter-clockwise from outside
};

class MNMesh {
  public:
    int VNum() const { return static_cast<int>(v.size()); }
    int FNum() const { return static_cast<int>(f.size()); }
    MNVert* V(int i) { return i >= 0 && i < VNum() ? &v[std::size_t(i)] : nullptr; }
    MNFace* F(int i) { return i >= 0 && i < FNum() ? &f[std::size_t(i)] : nullptr; }
    Point3& P(int i) { return v[std::size_t(i)].p; }
    int NewVert(const Point3& p);
    // A face over the vertices; answers its index, -1 with fewer than 3 or a bad index.
    int NewFace(const std::vector<int>& vertices);
    // The mean of the face's corners (the origin for a bad face index).
    void ComputeCenter(int face, Point3& centre) const;
    // The render mesh: each face cut into triangles (0, k, k + 1) in face order, so face i
    // owns the next deg - 2 triangles.
    void OutToTri(Mesh& mesh) const;
    void Clear() {
        v.clear();
        f.clear();
    }

    std::vector<MNVert> v;
    std::vector<MNFace> f;
};

// A triangle mesh whose faces come in pairs (a, b, c), (c, d, a), as the host's primitives
// build it: one quad (a, b, c, d) per pair.
void QuadsFromTrianglePairs(const Mesh& mesh, MNMesh& poly);

class PolyObject : public GeomObject {
  public:
    MNMesh& GetMesh() { return mm; }

    Class_ID ClassID() override { return polyObjectClassID; }
    void GetClassName(MSTR& name) override { name = "Editable Poly"; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    int CanConvertToType(Class_ID id) override;
    // Itself for its own class; a new TriObject (the caller deletes it) for a triangle mesh.
    Object* ConvertToType(TimeValue t, Class_ID id) override;
    Mesh* GetRenderMesh(TimeValue t, INode* node, BOOL& needDelete) override;
    void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vp, Box3& box) override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

    MNMesh mm;
};
