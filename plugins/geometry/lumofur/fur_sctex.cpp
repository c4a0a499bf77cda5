/*
 * Fixes the root's position at construction, then answers a map's coordinate queries from that
 * point, the face and the barycentric weights.
 */
#include "fur_sctex.h"

FurSCTex::FurSCTex(const FurMeshView& mesh, int face, const Point3& bary)
    : mesh_(mesh), face_(face), bary_(bary) {
    mtlNum = 0;
    doMaps = 1;
    filterMaps = 0;
    shadow = 0;
    backFace = 0;
    normal_ = Point3(0, 0, 1);
    view_ = Point3(0, 0, -1);
    out.Reset();
    point_ = mesh_.getPoint(face_, bary_);
}

Point3 FurSCTex::UVW(int channel) {
    Point3 uvw[3];
    if (!mesh_.getTexCoords(uvw, channel, face_))
        return {};
    return uvw[0] * bary_.x + uvw[1] * bary_.y + uvw[2] * bary_.z;
}

Point3 FurSCTex::PObjRelBox() {
    const Box3 box = ObjectBox();
    Point3 rel;
    for (int a = 0; a < 3; ++a) {
        // On an axis from 2 to 6, a point at 3 gives (3 - 2) * 2 / 4 - 1 = -0.5.
        const float size = box.pmax[a] - box.pmin[a];
        // A flat box has no extent on that axis; its points sit in the middle.
        rel[a] = size > 0 ? (point_[a] - box.pmin[a]) * 2 / size - 1 : 0.0f;
    }
    return rel;
}
