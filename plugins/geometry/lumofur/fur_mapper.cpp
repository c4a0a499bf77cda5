#include "fur_mapper.h"

#include <cmath>

#include <host/texmap.h>

#include "fur_sctex.h"

namespace {

Point3 normalisedIfLong(const Point3& p) {
    const float len = p.Length();
    return len > 1e-12f ? p / len : p;
}

// The frame a direction map is read in when the face has no texture coordinates: two axes
// across the normal, the first horizontal. A normal along z has no horizontal direction
// across it, so the x axis stands in.
void defaultFrame(const Point3& n, Point3& u, Point3& v) {
    Point3 across = CrossProd(n, Point3(0, 0, 1));
    if (across.Length() <= 1e-12f)
        across = Point3(1, 0, 0);
    u = normalisedIfLong(across);
    v = normalisedIfLong(CrossProd(n, u));
}

// The first of the two edges whose coordinate difference is not tiny, divided by it.
Point3 axisFromEdges(const Point3& e1, float d1, const Point3& e2, float d2) {
    if (std::fabs(d1) > 1e-6f)
        return e1 / d1;
    if (std::fabs(d2) > 1e-6f)
        return e2 / d2;
    return {};
}

}  // namespace

bool furTextureFrame(const FurMeshView& mesh, int face, int channel, const Point3* corners,
                     Point3& u, Point3& v) {
    Point3 uvw[3];
    if (!corners || !mesh.getTexCoords(uvw, channel, face))
        return false;
    const Point3 e1 = corners[1] - corners[0];
    const Point3 e2 = corners[2] - corners[0];
    const float dsB = uvw[1].x - uvw[0].x, dsC = uvw[2].x - uvw[0].x;
    const float dtB = uvw[1].y - uvw[0].y, dtC = uvw[2].y - uvw[0].y;
    const float det = dsB * dtC - dsC * dtB;
    if (std::fabs(det) < 1e-12f) {
        u = axisFromEdges(e1, dsB, e2, dsC);
        v = axisFromEdges(e1, dtB, e2, dtC);
    } else {
        u = (e1 * dtC - e2 * dtB) / det;
        v = (e2 * dsB - e1 * dsC) / det;
    }
    u = normalisedIfLong(u);
    v = normalisedIfLong(v);
    return true;
}

float FurMapper::mono(Texmap* map, int face, const Point3& bary) const {
    if (!map)
        return 1.0f;
    FurSCTex sc(mesh_, face, bary);
    return map->EvalMono(sc);
}

Point3 FurMapper::direction(Texmap* map, int face, const Point3& bary, const Point3& normal,
                            const Point3* corners) const {
    if (!map)
        return normal;
    FurSCTex sc(mesh_, face, bary);
    const AColor c = map->EvalColor(sc);
    Point3 u, v;
    if (!furTextureFrame(mesh_, face, params_.baseMapChannel, corners, u, v))
        defaultFrame(normal, u, v);
    return u * (c.r - 0.5f) + v * (c.g - 0.5f) + normal * c.b;
}

float FurMapper::lodDistance(int face, const Point3& bary) const {
    if (!params_.lodOn)
        return -1.0f;
    const float d = (mesh_.getPoint(face, bary) - camera_).Length();
    return d > params_.lodStartDistance ? d : -1.0f;
}

float FurMapper::getLengthMult(int face, const Point3& bary, const Point3&, const Point3&) const {
    return mono(params_.lengthMap, face, bary);
}

Point3 FurMapper::getBendDirection(int face, const Point3& bary, const Point3&,
                                   const Point3& normal, const Point3* corners) const {
    return direction(params_.bendDirectionMap, face, bary, normal, corners);
}

Point3 FurMapper::getInitialDirection(int face, const Point3& bary, const Point3&,
                                      const Point3& normal, const Point3* corners) const {
    return direction(params_.initialDirectionMap, face, bary, normal, corners);
}

float FurMapper::getBendMult(int face, const Point3& bary, const Point3&, const Point3&) const {
    return mono(params_.bendMap, face, bary);
}

float FurMapper::getGravityMult(int face, const Point3& bary, const Point3&, const Point3&) const {
    return mono(params_.gravityMap, face, bary);
}

float FurMapper::getDensity(int face, const Point3& bary, const Point3&, const Point3&) const {
    float density = mono(params_.densityMap, face, bary);
    const float d = lodDistance(face, bary);
    if (d >= 0) {
        const float rate = params_.lodRate;
        // With no rate every hair past the start distance goes.
        density = rate > 0 ? density * (rate / (rate + d - params_.lodStartDistance)) : 0.0f;
    }
    return density;
}

float FurMapper::getThicknessMult(int face, const Point3& bary, const Point3&,
                                  const Point3&) const {
    float thickness = mono(params_.thicknessMap, face, bary);
    const float d = lodDistance(face, bary);
    // With no rate no hair survives past the start distance, so none needs thickening (and
    // the factor would divide by zero).
    if (d >= 0 && params_.lodRate > 0)
        thickness *= (params_.lodRate + d - params_.lodStartDistance) / params_.lodRate;
    return thickness;
}
