// What the fur geometry tests share: a flat source mesh whose hairs can be worked out on paper,
// maps of one value, and a fur primitive set up over the mesh's snapshot.
#pragma once

#include <memory>
#include <vector>

#include <host/texmap.h>
#include <lumocore/core.h>

#include "fur_primitive.h"
#include "hair_test_rays.h"
#include "lumofur_test_support.h"

namespace furtest {

// A square of side `size` in the xy plane (z = 0) from the origin, two faces with texture
// coordinates on channel 1; face 0 has material index 0, face 1 index 1, face 1 selected.
class SquareSource : public GeomObject {
  public:
    Class_ID ClassID() override { return Class_ID(0x14, 0); }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    Mesh* GetRenderMesh(TimeValue t, INode*, BOOL& needDelete) override {
        auto* mesh = new Mesh;
        const float s = size, x = moveX * float(t) / 160.0f;
        mesh->setNumVerts(4);
        mesh->setVert(0, {x, 0, 0});
        mesh->setVert(1, {x + s, 0, 0});
        mesh->setVert(2, {x + s, s, 0});
        mesh->setVert(3, {x, s, 0});
        mesh->setNumFaces(2);
        mesh->faces[0].setVerts(0, 1, 2);
        mesh->faces[1].setVerts(0, 2, 3);
        mesh->faces[1].setMatID(1);
        if (selectSecond)
            mesh->faceSel.Set(1);
        mesh->setMapSupport(1);
        MeshMap* uv = mesh->getMap(1);
        uv->tv = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        uv->tf.resize(2);
        uv->tf[0].setTVerts(0, 1, 2);
        uv->tf[1].setTVerts(0, 2, 3);
        needDelete = TRUE;
        return mesh;
    }

    float size = 1.0f;
    float moveX = 0.0f;  // x offset per frame
    bool selectSecond = true;
};

class ConstantMap : public Texmap {
  public:
    explicit ConstantMap(float v) : value(v) {}
    AColor EvalColor(ShadeContext&) override { return AColor(value, value, value, 1); }
    float EvalMono(ShadeContext&) override { return value; }
    float value;
};

// Straight hairs up the z axis: no variation, gravity or bend; `perFace` candidates a face.
inline FurParams straightFur(int perFace, int knots = 4, float length = 1.0f) {
    FurParams p;
    p.knots = knots;
    p.thickness = 0.02f;
    p.gravity = Point3(0, 0, 0);
    p.length = length;
    p.bend = 0;
    p.distribution = 0;
    p.perFace = perFace;
    p.lengthVar = p.thicknessVar = p.gravityVar = p.directionVar = 0;
    p.flatNormals = 0;
    return p;
}

// A snapshot of the square in render space (identity transforms).
struct SquareSnapshot {
    explicit SquareSnapshot(Interface* ip, float size = 1.0f) {
        source = new SquareSource;
        source->size = size;
        node = ip->CreateObjectNode(source);
        info.init();
        info.update(node, source, 0, nullptr, 0);
        mesh.init(Matrix3(), &info, Matrix3(), nullptr, Matrix3(), 0);
    }
    SquareSource* source = nullptr;
    INode* node = nullptr;
    LumoUtils::StaticMeshInfo info;
    LumoUtils::StaticTransformedMesh mesh;
};

// A horizontal ray along +y through (x, ., z), started well before the square.
using LumoUtils::rayAlongY;

}  // namespace furtest
