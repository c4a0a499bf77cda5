/*
 * Converts an evaluated Ornatrix object into the flat per-point and per-strand arrays of a
 * HairBuffer. readOrnatrixHair first decides whether the object can be read, then asks a Source
 * for geometry and widths, which prefers the interfaces and falls back to the class members.
 * Strand counts come first because they size the arrays and fix where each strand is stored.
 * Points, UVWs, widths, map scales and material ids follow, and the sides are built last from the
 * filled buffer.
 */
#include "ornatrix_reader.h"

#include <host/texmap.h>

#include "ox_shade_context.h"

namespace LumoUtils {

OrnaCurveEvalFn ornaCurveEvaluator = nullptr;

namespace {

bool isOrnatrixClass(const Class_ID& id) {
    return id == ORNATRIX_HAIR_CLASS_ID || id == ORNATRIX_OLD_HAIR_CLASS_ID ||
           id == ORNATRIX_MESH_HAIR_CLASS_ID;
}

// The operations the reader needs, answered by the interfaces or by the class's members.
struct Source {
    // Either strands or hair must be set before a geometry query, since a null strands makes the
    // query dereference hair. readOrnatrixHair returns false when both are missing.
    OrnatrixStrandInterface* strands = nullptr;
    OrnatrixWidthRecord* widths = nullptr;
    OrnaHair* hair = nullptr;  // the members, when the object is of the class

    int strandCount() const {
        return strands ? strands->getStrandCount() : hair->getStrandCount(0);
    }
    int pointCount(int s) const {
        return strands ? strands->getStrandPointCount(s) : hair->getStrandPointCount(s, 0);
    }
    Matrix3 transform(int s) const {
        Matrix3 m;
        if (strands)
            strands->getStrandTransform(m, s);
        else
            hair->getStrandTransform(m, s, 0);
        return m;
    }
    // The index runs over the whole object in Ornatrix's numbering, not within a strand.
    const float* point(int index) const {
        return strands ? strands->getPoint(index) : hair->getPoint(index, 0);
    }
    Point3 uvw(int s, int j) const {
        Point3 u;
        if (strands)
            strands->getPointUVW(u, s, j, 0);
        else
            hair->getPointUVW(u, s, j, 0);
        return u;
    }
    Texmap* widthMap() const {
        return widths ? widths->getWidthTexmap() : hair ? hair->widthTexmap : nullptr;
    }
    // The width at curve position x along the strand.
    float width(float x) const {
        if (widths) {
            OrnatrixWidthCurve* curve = widths->getWidthCurve();
            return widths->getWidth() * (curve ? curve->evaluate(x) : 1.0f);
        }
        // Reached when there is no width record and the object is not of the class either, so
        // there is no width to read.
        if (!hair)
            return 1.0f;
        float w = hair->width;
        // Without an evaluator the curve is skipped and the plain width holds along the whole
        // strand.
        if (hair->widthCurve && ornaCurveEvaluator)
            w *= ornaCurveEvaluator(hair->widthCurve, x);
        return w;
    }
};

std::uint32_t materialOf(const Mesh* mesh, std::uint32_t face) {
    return mesh && face < std::uint32_t(mesh->getNumFaces()) ? mesh->faces[face].getMatID() : 0;
}

}  // namespace

bool readOrnatrixHair(Object* object, int wFlag, HairBuffer& out, TimeValue t, const Matrix3& tm) {
    if (!object)
        return false;
    auto* s =
        static_cast<OrnatrixStrandInterface*>(object->GetInterface(ORNATRIX_STRAND_INTERFACE));
    auto* w = static_cast<OrnatrixWidthInterface*>(object->GetInterface(ORNATRIX_WIDTH_INTERFACE));
    Source src;
    src.hair = dynamic_cast<OrnaHair*>(object);
    // An object that answers both interfaces is accepted without looking at its class id.
    if (!s || !w) {
        if (!isOrnatrixClass(object->ClassID()))
            return false;
        // An object of the class without the strand interface is read through its members;
        // one with the strand interface but no width interface takes its widths from them.
        if (!s && !src.hair)
            return false;
    }
    src.strands = s;
    src.widths = w ? w->getWidthRecord(0) : nullptr;

    // Counts: a strand of fewer than 2 points keeps none. Each strand is read from its own
    // first point in Ornatrix's numbering, which counts every point, and stored compactly.
    const int strands = std::max(0, src.strandCount());
    std::vector<int> raw(static_cast<std::size_t>(strands));
    for (int i = 0; i < strands; ++i)
        raw[std::size_t(i)] = std::max(0, src.pointCount(i));
    out.setCounts(raw);
    out.boxMargin = 1.0f;
    out.points.assign(std::size_t(out.pointTotal), Point3());
    out.uvws.assign(1, std::vector<Point3>(std::size_t(out.pointTotal)));
    out.widths.assign(std::size_t(out.pointTotal), 0.0f);

    Texmap* map = src.widthMap();
    if (map) {
        out.widthScales.assign(std::size_t(strands), 1.0f);
        Interval valid = FOREVER;
        // One update at t serves all the strand evaluations below.
        map->Update(t, valid);
    }
    OxShadeContext ctx(t);
    int ornaFirst = 0;
    for (int i = 0; i < strands; ++i) {
        const int c = out.pointCount(i);
        const int k0 = out.firstPoint(i);
        // The strand's own transform applies first, then tm.
        const Matrix3 strandToRender = src.transform(i) * tm;
        for (int j = 0; j < c; ++j) {
            const std::size_t k = std::size_t(k0 + j);
            const float* p = src.point(ornaFirst + j);
            out.points[k] = p ? Point3(p[0], p[1], p[2]) * strandToRender : Point3();
            out.uvws[0][k] = src.uvw(i, j);
            // The stored count c is 0 or at least 2, so the divisor is never zero here. Five
            // points give x = 0, 0.25, 0.5, 0.75 and 1.
            out.widths[k] = src.width(float(j) / float(c - 1));
        }
        // A strand that keeps no points has no root UVW to evaluate at, so its scale stays 1.
        if (map && c > 0) {
            ctx.uvw = out.uvws[0][std::size_t(k0)];
            ctx.point = ctx.uvw * 100.0f;
            out.widthScales[std::size_t(i)] = map->EvalMono(ctx);
        }
        // Advances by Ornatrix's count, not by c. With counts 3, 3, 1, 4 the last strand is read
        // from point 7 but stored from point 6.
        ornaFirst += raw[std::size_t(i)];
    }

    if (s) {
        Mesh* mesh = s->hasDistributionMesh() ? s->getDistributionMesh() : nullptr;
        if (mesh) {
            out.materialIds.assign(std::size_t(strands), 0);
            for (int i = 0; i < strands; ++i) {
                const OrnaRootRecord* root = s->getStrandRootRecord(i);
                out.materialIds[std::size_t(i)] = root ? materialOf(mesh, root->face) : 0;
            }
        }
    } else if (object->ClassID() == ORNATRIX_MESH_HAIR_CLASS_ID && src.hair) {
        // Members path for material ids: items is indexed by strand, and each item names the
        // root's face.
        const OrnaDistributionData& d = src.hair->distribution;
        if ((d.flags & ORNA_HAS_DISTRIBUTION_MESH) && d.items && d.mesh) {
            out.materialIds.assign(std::size_t(strands), 0);
            for (int i = 0; i < strands; ++i)
                out.materialIds[std::size_t(i)] = materialOf(d.mesh, d.items[i].face);
        }
    }
    out.wFlag = wFlag;
    // Needs the points, widths and width scales in place, as the side vectors' lengths come from
    // them.
    out.buildSides();
    return true;
}

}  // namespace LumoUtils
