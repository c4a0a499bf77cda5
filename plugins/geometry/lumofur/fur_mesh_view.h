// The mesh that hair roots lie on, as the map evaluation reads it. The render primitives see
// the renderer's transformed snapshot through it, the viewport preview a host mesh.
#pragma once

#include <host/box3.h>
#include <host/matrix3.h>
#include <host/mesh.h>
#include <lumorender/mesh_info.h>

class FurMeshView {
  public:
    virtual ~FurMeshView() = default;
    // The point at barycentric weights (u, v, w) of the face's corners, in render space.
    virtual Point3 getPoint(int face, const Point3& bary) const = 0;
    // The mesh's box in render space.
    virtual Box3 getBBox() const = 0;
    // The texture coordinates of the face's three corners on `channel`; false when the mesh
    // has no coordinates there.
    virtual bool getTexCoords(Point3 uvw[3], int channel, int face) const = 0;
};

// A host mesh placed in render space by an object-to-render transform. The mesh must outlive
// the view.
class HostMeshView : public FurMeshView {
  public:
    HostMeshView(const Mesh& mesh, const Matrix3& objectToRender)
        : mesh_(mesh), tm_(objectToRender) {}

    Point3 getPoint(int face, const Point3& bary) const override;
    Box3 getBBox() const override;
    bool getTexCoords(Point3 uvw[3], int channel, int face) const override;

  private:
    bool validFace(int face) const;

    const Mesh& mesh_;
    Matrix3 tm_;
};

// The renderer's render-space view of a mesh snapshot, as the render primitives hold it. The
// snapshot must outlive the view.
class SnapshotMeshView : public FurMeshView {
  public:
    explicit SnapshotMeshView(const LumoUtils::StaticTransformedMesh& mesh) : mesh_(mesh) {}

    Point3 getPoint(int face, const Point3& bary) const override {
        return mesh_.getPoint(face, bary);
    }
    Box3 getBBox() const override { return mesh_.getBBox(); }
    bool getTexCoords(Point3 uvw[3], int channel, int face) const override {
        return mesh_.meshInfo && mesh_.meshInfo->getTexCoords(uvw, channel, face, 0) != 0;
    }

  private:
    const LumoUtils::StaticTransformedMesh& mesh_;
};
