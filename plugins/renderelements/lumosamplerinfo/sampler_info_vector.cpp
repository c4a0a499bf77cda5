/*
 * Computes one vector for a shading point from the settings and the context, keeping no state of
 * its own. samplerInfoVector picks the quantity by type and passes it to pointResult or
 * vectorResult, which take it into the chosen space. Points are then scaled by the multiplier,
 * directions are mapped to a colour if asked, and texture coordinates skip both steps.
 */
#include "sampler_info_vector.h"

#include <algorithm>
#include <cmath>

namespace LumoUtils {

namespace {

double dot(const Point3& a, const Point3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

// A zero vector comes back unchanged, which avoids a division by zero.
Point3 normalised(const Point3& p) {
    float l = p.Length();
    return l > 0 ? p / l : p;
}

RefFrame frameOf(int coordSystem) {
    switch (coordSystem) {
        case kSpaceObject:
            return REF_OBJECT;
        case kSpaceCamera:
            return REF_CAMERA;
        default:  // world, and a relative node's space reached through world
            return REF_WORLD;
    }
}

Point3 pointResult(ShadeContext& sc, const Point3& q, const SamplerInfoSettings& s) {
    Point3 p = sc.PointTo(q, frameOf(s.coord_system));
    if (s.coord_system == kSpaceRelative)
        p = p * s.relativeInverse;
    return p * s.point_multiplier;
}

Point3 vectorResult(ShadeContext& sc, const Point3& q, const SamplerInfoSettings& s) {
    // Directions go through VectorTransform in the relative case, so the node's position has no
    // effect on them.
    Point3 v = sc.VectorTo(q, frameOf(s.coord_system));
    if (s.coord_system == kSpaceRelative)
        v = s.relativeInverse.VectorTransform(v);
    if (s.output == 1)
        v = v * 0.5f + Point3(0.5f, 0.5f, 0.5f);
    return v;
}

// Values from 0 to 1 stay as they are, 1 included: 1.25 gives 0.25 and 2 gives 0, but 1 stays 1.
float tile(float c) {
    if (c > 1.0f)
        return c - std::floor(c);
    // Negative coordinates wrap the same way, into [0, 1).
    if (c < 0.0f)
        return c - std::floor(c);
    return c;
}

}  // namespace

Point3 reflectView(const Point3& v, const Point3& n) {
    double d = dot(n, v);
    return normalised(v - n * float(2 * d));
}

Point3 refractView(const Point3& v, const Point3& n, float ior) {
    // For unit v and n the length of c is the sine of the angle between them, and c x n is the
    // part of v along the surface.
    Point3 c = CrossProd(n, v);
    double d = dot(v, n);
    bool entering = d < 0;
    float s = entering ? c.Length() / ior : c.Length() * ior;
    float f = entering ? 1.0f / ior : ior;
    float g;
    if (s < 1.0f) {
        // The cosine is negative on entering, because the ray then runs against the normal.
        g = std::sqrt(std::max(0.0f, 1.0f - s * s));
        if (entering)
            g = -g;
    } else if (entering) {
        // Reached only with an index below 1, where the sine would pass 1; a fixed cosine replaces
        // the missing root.
        g = -0.31224993f;
        f = 1.0f / ior;
    } else {
        return reflectView(v, n);  // total internal reflection
    }
    return normalised(normalised(CrossProd(c, n) * f + n * g));
}

Point3 applyUVWMode(Point3 uvw, int mode) {
    for (int i = 0; i < 3; ++i) {
        if (mode == kUVWClamp)
            uvw[i] = std::clamp(uvw[i], 0.0f, 1.0f);
        else if (mode == kUVWTile)
            uvw[i] = tile(uvw[i]);
    }
    return uvw;
}

Point3 samplerInfoVector(ShadeContext& sc, const SamplerInfoSettings& s, const Point3* bumpWorld) {
    switch (s.type) {
        case kSamplerPoint:
            return pointResult(sc, sc.P(), s);
        case kSamplerNormal:
            return vectorResult(sc, sc.Normal(), s);
        case kSamplerReflection:
            return vectorResult(sc, reflectView(sc.V(), sc.Normal()), s);
        case kSamplerRefraction:
            return vectorResult(sc, refractView(sc.V(), sc.Normal(), s.refract_ior), s);
        case kSamplerUVW:
            return applyUVWMode(sc.UVW(s.uvw_channel), s.uvw_mode);
        case kSamplerBumpNormal:
            return vectorResult(sc, sc.VectorFrom(bumpWorld ? *bumpWorld : Point3(), REF_WORLD), s);
        default:
            // An unknown type gives the world origin as a point, so object or camera space can
            // still make it non-zero.
            return pointResult(sc, Point3(), s);
    }
}

}  // namespace LumoUtils
