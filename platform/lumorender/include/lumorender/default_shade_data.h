// The renderer's UVW queries for triangle surfaces, built on one callback that answers the
// three corner UVWs of the hit face. A DefaultShadeData class forwards its getUVWcoords,
// getUVWderivs, getUVWbases and getUVWnormal to these.
#pragma once

#include <functional>

#include "host/point3.h"

namespace LumoUtils {

class LumoContext;

namespace DefaultShadeDataImpl {

// Fills the corner UVWs of the context's hit face on a channel; nonzero on success.
using TexCoordsFn = std::function<int(Point3 uvw[3], int channel, LumoContext& ctx)>;

// The corner UVWs weighted by the hit's barycentric coordinates; zero without coordinates.
Point3 getUVWcoords(const TexCoordsFn& texCoords, LumoContext& ctx, int channel);
// The tracer keeps no ray differentials, so both derivatives are zero.
void getUVWderivs(const TexCoordsFn& texCoords, LumoContext& ctx, int channel, Point3 derivs[2]);
// Render-space directions in which U and V grow across the hit face, then its normal; the
// first two are zero when the face's coordinates are degenerate.
void getUVWbases(const TexCoordsFn& texCoords, LumoContext& ctx, int channel, Point3 bases[3]);
// The hit face's normal in render space.
Point3 getUVWnormal(const TexCoordsFn& texCoords, LumoContext& ctx, int channel);

}  // namespace DefaultShadeDataImpl

}  // namespace LumoUtils
