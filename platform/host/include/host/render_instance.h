// What a renderer knows of one node while it renders: the node, its material, its mesh and
// its transforms. Renderers derive their per-node instances from it.
#pragma once

#include <windows.h>

#include "host/matrix3.h"
#include "host/mesh.h"
#include "host/time.h"

class INode;
class Mtl;

// Raw pointers here are never freed by this class, so whatever fills them in must keep them alive
// while the instance is used.
class RenderInstance {
  public:
    virtual ~RenderInstance() = default;

    virtual Interval MeshValidity() { return FOREVER; }
    virtual INode* GetINode() { return node; }
    virtual Mtl* GetMtl(int /*faceNum*/) { return mtl; }
    // Returned as the mesh stores it, with no matrix applied; a null mesh, a bad index or absent
    // normals give +Z.
    virtual Point3 GetFaceNormal(int faceNum) {
        return mesh && faceNum >= 0 && faceNum < mesh->getNumFaces() && mesh->hasNormals()
                   ? mesh->getFaceNormal(faceNum)
                   : Point3(0, 0, 1);
    }
    virtual Point3 GetFaceVertNormal(int faceNum, int vertNum) {
        return mesh && faceNum >= 0 && faceNum < mesh->getNumFaces() && vertNum >= 0 &&
                       vertNum < 3 && mesh->hasNormals()
                   ? mesh->getCornerNormal(faceNum, vertNum)
                   : Point3(0, 0, 1);
    }
    // Goes through the virtual single-corner getter, so overriding that one changes this result
    // too.
    virtual void GetFaceVertNormals(int faceNum, Point3 n[3]) {
        for (int i = 0; i < 3; ++i)
            n[i] = GetFaceVertNormal(faceNum, i);
    }
    // Takes a mesh vertex index, not a face corner.
    virtual Point3 GetCamVert(int vertNum) {
        return mesh && vertNum >= 0 && vertNum < mesh->getNumVerts()
                   ? mesh->getVert(vertNum) * objToCam
                   : Point3();
    }
    virtual void GetObjVerts(int faceNum, Point3 v[3]) {
        for (int i = 0; i < 3; ++i)
            v[i] = corner(faceNum, i);
    }
    // A missing corner is still transformed, so it lands where objToCam puts the default point,
    // whereas GetCamVert returns that point untransformed.
    virtual void GetCamVerts(int faceNum, Point3 v[3]) {
        for (int i = 0; i < 3; ++i)
            v[i] = corner(faceNum, i) * objToCam;
    }

    INode* node = nullptr;
    Mtl* mtl = nullptr;
    Mesh* mesh = nullptr;
    int nodeID = -1;
    ULONG flags = 0;
    Matrix3 objToWorld;
    // The camera-space getters above read only this matrix; nothing here derives the others from
    // it.
    Matrix3 objToCam;
    Matrix3 normalObjToCam;
    Matrix3 camToObj;

  private:
    // Callers must keep i within 0 to 2, as it is not checked.
    Point3 corner(int faceNum, int i) {
        if (!mesh || faceNum < 0 || faceNum >= mesh->getNumFaces())
            return {};
        std::uint32_t v = mesh->faces[std::size_t(faceNum)].v[i];
        // Comparing unsigned rejects huge indices before the cast to int; with 8 vertices, 7
        // passes and 8 yields the default point.
        return v < std::uint32_t(mesh->getNumVerts()) ? mesh->getVert(int(v)) : Point3();
    }
};
