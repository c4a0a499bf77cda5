/*
 * Answers the UVW queries by handing the renderer's shared routines a callback that fetches the
 * corner coordinates of the hit face.
 */
#include "shade_data.h"

#include "lumocore/context.h"

namespace LumoUtils {

// The bases fill out[0] to out[2], so out needs room for four vectors; the last is the shading
// normal, negated when the hit is on the back side.
void ShadeData::getUVWbasesAndNormal(LumoContext& ctx, int channel, Point3 out[4]) {
    getUVWbases(ctx, channel, out);
    out[3] = ctx.backSide ? -ctx.shadingNormal : ctx.shadingNormal;
}

// The four UVW queries are the renderer's own, built on this surface's corner coordinates.
DefaultShadeDataImpl::TexCoordsFn DefaultShadeData::texCoordsFn() {
    // The callback captures this, so it must not outlive the shade data.
    return [this](Point3 uvw[3], int channel, LumoContext& ctx) {
        return getTexCoords(uvw, channel, ctx);
    };
}

Point3 DefaultShadeData::getUVWcoords(LumoContext& ctx, int channel) {
    return DefaultShadeDataImpl::getUVWcoords(texCoordsFn(), ctx, channel);
}

void DefaultShadeData::getUVWderivs(LumoContext& ctx, int channel, Point3 derivs[2]) {
    DefaultShadeDataImpl::getUVWderivs(texCoordsFn(), ctx, channel, derivs);
}

Point3 DefaultShadeData::getUVWnormal(LumoContext& ctx, int channel) {
    return DefaultShadeDataImpl::getUVWnormal(texCoordsFn(), ctx, channel);
}

void DefaultShadeData::getUVWbases(LumoContext& ctx, int channel, Point3 bases[3]) {
    DefaultShadeDataImpl::getUVWbases(texCoordsFn(), ctx, channel, bases);
}

}  // namespace LumoUtils
