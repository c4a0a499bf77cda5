/*
 * Grows a few of the fur's strands on a world-space mesh snapshot for the viewport. The snapshot
 * is taken or reused for the source node, a generator is built on it from the fur's parameters,
 * and the polyline builder asks that generator for one strand on each chosen face. The generator
 * keeps a reference to the snapshot, so the snapshot has to outlive it.
 */
#include "fur_preview.h"

#include <algorithm>
#include <cstdint>

#include "lumofur.h"

namespace LumoUtils {

TempHairGen::TempHairGen(LumoFur& fur, TimeValue t, const StaticTransformedMesh& mesh)
    : mesh_(mesh) {
    fur.getFurParams(t, params);
    for (Texmap* map : {params.lengthMap, params.bendDirectionMap, params.initialDirectionMap,
                        params.bendMap, params.gravityMap, params.densityMap, params.thicknessMap})
        if (map) {
            Interval valid = FOREVER;
            map->Update(t, valid);
        }
    makeMapper();
}

TempHairGen::TempHairGen(const FurParams& snapshot, const StaticTransformedMesh& mesh)
    : mesh_(mesh) {
    params = snapshot;
    makeMapper();
}

void TempHairGen::makeMapper() {
    // Switched off before the mapper is built from params, since the camera position handed over
    // is only the origin.
    params.lodOn = 0;
    view_.emplace(mesh_);
    mapper_.emplace(params, *view_, Point3());
}

int TempHairGen::generateStrand(int face, int hair, const Point3* corners, const Point3* normals,
                                Point3* knots, Point3* sideA, Point3* sideB) const {
    return generateHairStrand(*this, *mapper_, face, hair, corners, normals, knots, sideA, sideB);
}

Point3 TempHairGen::getRootBarycentric(int face, int hair) const {
    return hairRootBarycentric(face, hair);
}

const StaticTransformedMesh& PreviewSnapshot::at(INode* source, TimeValue t) {
    ObjectState os = source->EvalWorldState(t);
    if (source != node_ || os.obj != object_ || !meshValid_.InInterval(t)) {
        node_ = source;
        object_ = os.obj;
        // With no object, the empty snapshot counts as valid for all times, until the node or
        // object changes or the mesh is dropped.
        meshValid_ = FOREVER;
        info_.freeMem();
        if (os.obj) {
            info_.update(source, os.obj, t, nullptr, 0);
            meshValid_ &= os.obj->ObjectValidity(t);
        }
    }
    // In world space, as the viewport draws the polylines.
    const Matrix3 tm = source->GetObjTMAfterWSM(t);
    mesh_.init(tm, &info_, tm, nullptr, tm, 0.0f);
    return mesh_;
}

void buildPreviewPolylines(const StaticTransformedMesh& mesh, const HairGenerator& generator,
                           int maxHairs, std::vector<std::vector<Point3>>& out) {
    const Mesh* m = mesh.meshInfo ? mesh.meshInfo->getMesh() : nullptr;
    if (!m) {
        out.clear();
        return;
    }
    const std::int64_t faces = m->getNumFaces();
    const std::int64_t b = std::clamp<std::int64_t>(maxHairs, 0, faces);
    const std::size_t knots = std::size_t(std::max(generator.getNumKnots(), 0));
    static const Point3 kCornerBary[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::int64_t count = 0;
    for (std::int64_t i = 0; i < faces && count < b; ++i) {
        // The integer quotient steps b times over the faces: with b = 4 and 10 faces, face 2 goes
        // from 8 / 10 = 0 to 12 / 10 = 1 and takes a hair, while face 3 stays at 1 and is skipped.
        if (b * i / faces == b * (i + 1) / faces)
            continue;
        Point3 corners[3], normals[3];
        for (int k = 0; k < 3; ++k) {
            corners[k] = mesh.getPoint(int(i), kCornerBary[k]);
            normals[k] = mesh.getNormal(int(i), kCornerBary[k]);
        }
        if (std::size_t(count) == out.size())
            out.emplace_back();
        std::vector<Point3>& polyline = out[std::size_t(count)];
        polyline.resize(knots);
        // Only a kept strand advances count, so the next chosen face overwrites the slot of a
        // culled one.
        count += generator.generateStrand(int(i), 0, corners, normals, polyline.data(), nullptr,
                                          nullptr) != 0;
    }
    out.resize(std::size_t(count));
}

}  // namespace LumoUtils
