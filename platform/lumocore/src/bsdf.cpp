/*
 * Shades a hit from its BRDF and leaves colour, transparency and alpha in the context's result
 * fields. traceBSDFForward picks the BRDF of the side that was hit and hands over to traceForward,
 * which averages sub-rays traced through one reused child context, then adds diffuse light and
 * self-illumination. setReflectDerivs prepares a reflected child ray, carrying the parent's pixel
 * footprint along.
 */
#include "lumocore/bsdf.h"

#include <algorithm>
#include <cmath>

#include "lumocore/core.h"

namespace LumoUtils {

void writeForwardResult(LumoContext& ctx, const Color& color) {
    ctx.resultColor = color;
    ctx.resultTransparency = Color();
    ctx.resultAlpha = Color(1, 1, 1);
    ctx.resultAlphaTransparency = Color();
}

void BRDFSampler::traceForward(LumoContext& ctx, int doDiffuse) {
    Color traced;
    int count = getTraceSampleCount(ctx);
    if (count > 0) {
        int samplerId = 0;
        if (LumoContext* child = getNewContext(ctx, samplerId, 0)) {
            // Sub-ray values depend on the pixel, its sample and the site, never on the thread.
            SampleStream stream = SampleStream::forPixel(
                ctx.pixelX, ctx.pixelY, ctx.sampleIndex,
                (std::uint64_t(std::uint32_t(samplerId)) << 20) ^ std::uint64_t(ctx.rayDepth));
            Color sum;
            double weights = 0;
            for (int i = 0; i < count; ++i) {
                // Stratified: with count 4, i 2 and a draw of 0.5, u is 0.625. The clamp keeps u
                // strictly between 0 and 1, as the float sum can round up to count in the last
                // stratum.
                float u = std::clamp((float(i) + stream.next()) / float(count), 1e-7f, 0.99999994f);
                child->samplerId = samplerId;
                float w = setupContext(ctx, *child, u, i);
                // Dropped samples count too: if one of four has weight 0 and the others return
                // white at weight 1, the mean is 0.75.
                weights += 1;
                if (!(w > 0))
                    continue;
                Color c = child->traceAndShade();
                sum += filterTraceResult(*child, c) * w;
            }
            child->release();
            if (weights > 0)
                traced = sum * float(1.0 / weights);
        }
    }
    Color diffuse;
    if (doDiffuse) {
        if (ctx.core && ctx.core->settings().giSamples > 0) {
            Color white(1, 1, 1);
            ctx.diffuseAlbedo = getDiffuseColor(white);
        }
        Color light = ctx.getDiffuseLight();
        diffuse = getDiffuseColor(light);
    }
    Color self = getSelfIllumination(ctx);
    Color transparency = getTransparency(ctx);
    ctx.resultColor = count > 0 ? traced + (diffuse + self) : diffuse + self;
    ctx.resultTransparency = transparency;
    ctx.resultAlpha = Color(1, 1, 1);
    ctx.resultAlphaTransparency = Color();
}

void BSDFSampler::traceBSDFForward(LumoContext& ctx, int doDiffuse) {
    if (BRDFSampler* brdf = getBRDF(ctx.backSide ? BSDF_BACK : BSDF_FRONT)) {
        brdf->traceForward(ctx, doDiffuse);
        return;
    }
    // With no BRDF on this side the hit is fully see-through and adds no light; the alpha results
    // stay as they were.
    ctx.resultColor = Color();
    ctx.resultTransparency = Color(1, 1, 1);
}

float BRDFSampler::getDMCParam(LumoContext& ctx, int /*dimension*/) {
    return ctx.samples.next();
}

Vector getBumpVector(const Vector& n, const Vector& bumped) {
    return CrossProd(n, bumped);
}

namespace {

// n must be of unit length: (1, -1, 0) about (0, 1, 0) gives (1, 1, 0).
Point3 mirror(const Point3& v, const Point3& n) {
    return v - n * (2 * DotProd(v, n));
}

}  // namespace

void setReflectDerivs(const LumoContext& parent, LumoContext& child, const Vector& dir, double tmin,
                      double tmax) {
    float t = float(parent.hit.distance);
    const RayDifferentials& p = parent.diffs;
    Point3 n = parent.shadingNormal;
    // The footprint grows with distance: a dDdx of 0.001 over 50 units adds 0.05 to dOdx. Both
    // direction derivatives are mirrored about the one shading normal, so curvature does not widen
    // them.
    child.diffs.dOdx = p.dOdx + p.dDdx * t;
    child.diffs.dOdy = p.dOdy + p.dDdy * t;
    child.diffs.dDdx = mirror(p.dDdx, n);
    child.diffs.dDdy = mirror(p.dDdy, n);
    float d[3] = {dir.x, dir.y, dir.z};
    child.setRay(parent.hit.point, d, tmin, tmax, parent.hit.id);
}

}  // namespace LumoUtils
