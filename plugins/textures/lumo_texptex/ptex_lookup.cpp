#include "ptex_lookup.h"

#include <algorithm>
#include <cmath>

#include "lumocore/shade_facets.h"

namespace LumoUtils {

namespace {

double dot(const Point3& a, const Point3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

bool inTriangle(const Point3& q, const Point3& o, const Point3& x, const Point3& y) {
    double s, t;
    basisCoords(x - o, y - o, q - o, s, t);
    return s >= 0 && t >= 0 && s + t <= 1;
}

// Barycentric offsets (b1, b2) of a render-space offset d in the triangle's edges, through
// the inverse of the matrix with columns e1, e2 and n; false when it is singular.
bool baryOffset(const Point3& e1, const Point3& e2, const Point3& n, const double d[3], double& b1,
                double& b2) {
    // Cramer's rule on [e1 e2 n] x = d.
    auto det3 = [](const double c0[3], const double c1[3], const double c2[3]) {
        return c0[0] * (c1[1] * c2[2] - c1[2] * c2[1]) - c1[0] * (c0[1] * c2[2] - c0[2] * c2[1]) +
               c2[0] * (c0[1] * c1[2] - c0[2] * c1[1]);
    };
    double a[3] = {e1.x, e1.y, e1.z}, b[3] = {e2.x, e2.y, e2.z}, c[3] = {n.x, n.y, n.z};
    double det = det3(a, b, c);
    if (det == 0 || !std::isfinite(det))
        return false;
    b1 = det3(d, b, c) / det;
    b2 = det3(a, d, c) / det;
    return true;
}

// (u, v) of a quad's sub-face frame by its corner index m, offsets or not.
void rotate(int m, double s, double t, bool offsets, float& u, float& v) {
    double o = offsets ? 1.0 : 0.0;
    switch (m) {
        case 1:
            u = float(o - t), v = float(s);
            break;
        case 2:
            u = float(o - s), v = float(o - t);
            break;
        case 3:
            u = float(t), v = float(o - s);
            break;
        default:
            u = float(s), v = float(t);
            break;
    }
}

}  // namespace

void basisCoords(const Point3& a, const Point3& b, const Point3& w, double& s, double& t) {
    double d = dot(a, a), h = dot(b, b), l = dot(a, b), m = d * h - l * l;
    if (std::abs(m) < 1e-12) {
        s = t = 0;
        return;
    }
    s = (h * dot(a, w) - l * dot(b, w)) / m;
    t = (d * dot(b, w) - l * dot(a, w)) / m;
}

namespace {

// Where a render triangle's Ptex face lies: its origin and edges in object space, the face id
// and the quad's starting corner m. A quad's triangles and a triangle mesh's triangles have one
// frame whatever the point; an n-gon's corner sub-face depends on the point p.
struct PolygonFrame {
    Point3 O, E1, E2;
    int faceId = -1, m = 0;
};

bool polygonFrame(const OrigMeshInterface& view, bool quadMesh, int numFaces, int f,
                  const Point3& p, PolygonFrame& out) {
    if (f < 0 || f >= view.numTriangles)
        return false;
    const int h = view.polygonOf(f);
    const int deg = view.degree(h);
    if (h < 0 || deg < 3)
        return false;
    int g = view.firstFaceId(h);
    int m = 0;
    if (quadMesh && deg == 4) {
        int k = -1;
        for (int c = 0; c < 4 && k < 0; ++c) {
            int vtx = view.cornerVertex(h, c);
            bool inTri = vtx == view.triangleVertex(f, 0) || vtx == view.triangleVertex(f, 1) ||
                         vtx == view.triangleVertex(f, 2);
            if (!inTri)
                k = c;
        }
        // A quad whose corners all lie on its triangle has no corner to start from.
        m = k < 0 ? 0 : (k + 2) % 4;
        if (view.reverse)
            m = (4 - m) % 4;
        out.O = view.corner(h, m);
        out.E1 = view.corner(h, (m + 1) % 4) - out.O;
        out.E2 = view.corner(h, (m + 3) % 4) - out.O;
    } else if (quadMesh) {
        const Point3 centre = view.polygonCentre(h);
        auto cornerAt = [&](int i) { return view.corner(h, ((i % deg) + deg) % deg); };
        int i = 0;
        for (; i < deg - 1; ++i, ++g) {
            Point3 c = cornerAt(i), next = (c + cornerAt(i + 1)) * 0.5f,
                   prev = (c + cornerAt(i - 1)) * 0.5f;
            if (inTriangle(p, c, next, centre) || inTriangle(p, c, centre, prev))
                break;
        }
        Point3 c = cornerAt(i), next = (c + cornerAt(i + 1)) * 0.5f,
               prev = (c + cornerAt(i - 1)) * 0.5f;
        if (inTriangle(p, c, next, prev)) {
            out.O = c, out.E1 = next - c, out.E2 = prev - c, m = 0;
        } else {
            out.O = centre, out.E1 = prev - centre, out.E2 = next - centre, m = 2;
        }
    } else {
        out.O = view.corner(h, 0);
        out.E1 = view.corner(h, 1) - out.O;
        out.E2 = view.corner(h, 2) - out.O;
    }
    if (g < 0 || g >= numFaces)
        return false;
    out.faceId = g;
    out.m = m;
    return true;
}

// The footprint's two ends: the reference point moved by the pixel differentials, mapped as the
// point was.
void footprintEnds(LumoContext& ctx, PointMapping& mapping, Point3& px, Point3& py) {
    Point3 pref(float(ctx.Pref[0]), float(ctx.Pref[1]), float(ctx.Pref[2]));
    px = mapping.mapPoint(ctx, pref + ctx.dPdx);
    py = mapping.mapPoint(ctx, pref + ctx.dPdy);
}

// Coordinates on a polygon's frame found for this point: least squares in double.
void faceCoords(LumoContext& ctx, PointMapping* mapping, const Point3& p, const Point3& O,
                const Point3& E1, const Point3& E2, int faceId, int m, bool quadMesh,
                bool withFootprint, PtexFaceCoords& out) {
    auto basis = [&](const Point3& w, double& s, double& t) { basisCoords(E1, E2, w, s, t); };
    double s, t;
    basis(p - O, s, t);
    out = PtexFaceCoords();
    out.faceId = faceId;
    if (quadMesh)
        rotate(m, s, t, true, out.u, out.v);
    else
        out.u = float(s), out.v = float(t);
    if (withFootprint && mapping) {
        Point3 px, py;
        footprintEnds(ctx, *mapping, px, py);
        double a, b;
        basis(px - p, a, b);
        if (quadMesh)
            rotate(m, a, b, false, out.uw1, out.vw1);
        else
            out.uw1 = float(a), out.vw1 = float(b);
        basis(py - p, a, b);
        if (quadMesh)
            rotate(m, a, b, false, out.uw2, out.vw2);
        else
            out.uw2 = float(a), out.vw2 = float(b);
    }
}

// Coordinates on a frame made once: linear in the point, the quad's turn folded in.
void fixedFaceCoords(LumoContext& ctx, PointMapping* mapping, const Point3& p,
                     const TriangleFrame& frame, bool withFootprint, PtexFaceCoords& out) {
    const Point3 w = p - frame.origin;
    out.faceId = frame.faceId;
    out.u = frame.uOffset + DotProd(frame.uAxis, w);
    out.v = frame.vOffset + DotProd(frame.vAxis, w);
    out.uw1 = out.vw1 = out.uw2 = out.vw2 = 0;
    if (withFootprint && mapping) {
        Point3 px, py;
        footprintEnds(ctx, *mapping, px, py);
        const Point3 dx = px - p, dy = py - p;
        out.uw1 = DotProd(frame.uAxis, dx);
        out.vw1 = DotProd(frame.vAxis, dx);
        out.uw2 = DotProd(frame.uAxis, dy);
        out.vw2 = DotProd(frame.vAxis, dy);
    }
}

}  // namespace

void buildFrames(OrigMeshInterface& view, bool quadMesh, int numFaces) {
    view.frames.assign(std::size_t(std::max(0, view.numTriangles)), TriangleFrame());
    for (int f = 0; f < view.numTriangles; ++f) {
        TriangleFrame& frame = view.frames[std::size_t(f)];
        const int h = view.polygonOf(f);
        if (h >= 0 && quadMesh && view.degree(h) != 4) {
            frame.kind = TriangleFrame::PerPoint;
            continue;
        }
        PolygonFrame pf;
        if (!polygonFrame(view, quadMesh, numFaces, f, Point3(), pf))
            continue;  // stays None: the triangle has no face of the texture
        const Point3 &a = pf.E1, &b = pf.E2;
        double d = dot(a, a), e = dot(b, b), l = dot(a, b), det = d * e - l * l;
        frame.kind = TriangleFrame::Fixed;
        frame.faceId = pf.faceId;
        frame.m = pf.m;
        frame.origin = pf.O;
        // The same degenerate rule as basisCoords: (0, 0) for every point.
        Point3 dualA, dualB;
        if (std::abs(det) >= 1e-12) {
            for (int k = 0; k < 3; ++k) {
                dualA[k] = float((e * a[k] - l * b[k]) / det);
                dualB[k] = float((d * b[k] - l * a[k]) / det);
            }
        }
        // (u, v) from (s, t) as `rotate` turns them: u = s, 1 - t, 1 - s or t by the corner m
        // (a triangle mesh keeps s and t), v = t, s, 1 - t or 1 - s.
        const int turn = quadMesh ? pf.m : 0;
        const float sign[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        const bool swapped = turn == 1 || turn == 3;
        frame.uAxis = (swapped ? dualB : dualA) * sign[turn][0];
        frame.vAxis = (swapped ? dualA : dualB) * sign[turn][1];
        frame.uOffset = sign[turn][0] < 0 ? 1.0f : 0.0f;
        frame.vOffset = sign[turn][1] < 0 ? 1.0f : 0.0f;
    }
}

bool findPtexFace(LumoContext& ctx, const OrigMeshInterface& view, bool quadMesh, int numFaces,
                  bool withFootprint, PtexFaceCoords& out) {
    const HitRecord& hit = ctx.hit;
    float b1 = hit.bary.y, b2 = hit.bary.z;
    // A moved point (a bump's finite differences) moves the barycentrics with it, here only.
    if (ctx.flags & kContextMovedPoint) {
        double d[3] = {hit.point[0] - ctx.Pref[0], hit.point[1] - ctx.Pref[1],
                       hit.point[2] - ctx.Pref[2]};
        double db1, db2;
        if (baryOffset(hit.faceEdge1, hit.faceEdge2, hit.geomNormal, d, db1, db2))
            b1 = float(double(b1) + db1), b2 = float(double(b2) + db2);
    }
    Point3 p = hit.faceBase + hit.faceEdge1 * b1 + hit.faceEdge2 * b2;
    ObjectShadeInstance* object = nullptr;
    PointMapping* mapping = nullptr;
    if (ctx.shadeable) {
        object =
            static_cast<ObjectShadeInstance*>(ctx.shadeable->getInterface(kObjectShadeInstanceID));
        mapping = static_cast<PointMapping*>(ctx.shadeable->getInterface(kPointMappingID));
    }
    if (object)
        p = object->renderToObjectPoint(ctx, p);

    const int f = hit.faceIndex;
    if (f >= 0 && std::size_t(f) < view.frames.size()) {
        const TriangleFrame& frame = view.frames[std::size_t(f)];
        if (frame.kind == TriangleFrame::None)
            return false;
        if (frame.kind == TriangleFrame::Fixed) {
            fixedFaceCoords(ctx, mapping, p, frame, withFootprint, out);
            return true;
        }
    }
    PolygonFrame pf;
    if (!polygonFrame(view, quadMesh, numFaces, f, p, pf))
        return false;
    faceCoords(ctx, mapping, p, pf.O, pf.E1, pf.E2, pf.faceId, pf.m, quadMesh, withFootprint, out);
    return true;
}

AColor evalPtex(LumoContext& ctx, const OrigMeshInterface* view, bool quadMesh, int numFaces,
                const Ptex::Filter* filter, const PtexFilterSettings& settings,
                const PtexColorRule& rule) {
    AColor white(1, 1, 1, 1);
    PtexFaceCoords fc;
    if (!filter || !view || !findPtexFace(ctx, *view, quadMesh, numFaces, settings.type != 0, fc))
        return white;
    float values[4] = {0, 0, 0, 0};
    int count = std::clamp(rule.last - rule.first + 1, 1, 4);
    filter->eval(values, rule.first, count, fc.faceId, fc.u, fc.v, fc.uw1, fc.vw1, fc.uw2, fc.vw2,
                 settings.width, settings.blur);
    return rule.color(values);
}

}  // namespace LumoUtils
