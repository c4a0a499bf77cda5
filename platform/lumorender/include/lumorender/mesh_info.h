// Mesh snapshots for rendering: StaticMeshInfo holds a node's mesh in object space at one time,
// StaticTransformedMesh views a snapshot in render space through an object transform, with the
// velocity towards a second transform.
#pragma once

#include <memory>

#include "host/box3.h"
#include "host/mesh.h"
#include "host/object.h"

class Mtl;

namespace LumoUtils {

class LumoCore;

class StaticMeshInfo {
  public:
    StaticMeshInfo();
    ~StaticMeshInfo();
    StaticMeshInfo(const StaticMeshInfo&) = delete;
    StaticMeshInfo& operator=(const StaticMeshInfo&) = delete;

    void init();
    void freeMem();
    // Takes the object's render mesh at t (converting to a triangle mesh when the object has
    // no render mesh of its own) with all its map channels, and builds its normals. Nonzero
    // when a mesh was taken. The core may be null (snapshots outside a render). The flags are
    // the callers' and change nothing the snapshot holds: every caller reads texture
    // coordinates from it afterwards, so no flag value may drop a channel.
    int update(INode* node, Object* object, TimeValue t, LumoCore* core, int flag);
    int updateEx(INode* node, Object* object, TimeValue t, LumoCore* core, int flag, int flag2);

    // The snapshot's mesh, or null before update.
    Mesh* getMesh() { return mesh_.get(); }
    const Mesh* getMesh() const { return mesh_.get(); }
    int numFaces() const { return mesh_ ? mesh_->getNumFaces() : 0; }
    bool validFace(int face) const { return face >= 0 && face < numFaces(); }

    // The smoothed object-space normal of a face corner; (0, 0, 1) for a face that is not.
    Point3 getVertexNormal(int face, int corner) const;
    // The three corner UVWs of a face on a map channel; zero when the channel or face is
    // missing or a corner indexes outside the channel's vertices.
    int getTexCoords(Point3 uvw[3], int channel, int face, int flag) const;
    // Object-space point and interpolated (normalised) normal at barycentric coordinates.
    Point3 getPoint(int face, const Point3& bary) const;
    Point3 getNormal(int face, const Point3& bary) const;

    TimeValue time = 0;

  private:
    bool corners(int face, Point3 p[3]) const;
    std::unique_ptr<Mesh> mesh_;
};

class StaticTransformedMesh {
  public:
    // `objToRender` places the snapshot; `velocityTM` is where it is at the end of the velocity
    // interval (getVelocity is the difference); `auxTM` is kept for the instance's use.
    void init(const Matrix3& objToRender, StaticMeshInfo* snapshot, const Matrix3& velocityTM,
              Mtl* material, const Matrix3& auxTM, float sampleFraction);

    Point3 getPoint(int face, const Point3& bary) const;
    Point3 getNormal(int face, const Point3& bary) const;
    Point3 getVelocity(int face, const Point3& bary) const;
    // The render-space box of the snapshot's vertices; empty without a mesh.
    Box3 getBBox() const;

    StaticMeshInfo* meshInfo = nullptr;
    Mtl* material = nullptr;
    Matrix3 objToRender;
    Matrix3 renderToObj;
    Matrix3 normalObjToRender;  // inverse transpose of the 3x3 part
    Matrix3 velocityTM;
    Matrix3 auxTM;
    float sampleFraction = 0;
};

}  // namespace LumoUtils
