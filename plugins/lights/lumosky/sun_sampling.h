// The sun's light at shading points, through the set-up model: shadow samples spread over the
// disc's cone, weighted by the point's BRDF; the sun's pooled samplers; and the probability of
// photons leaving the emission disc. Render threads call these at once; they read the context
// and touch only their own thread's pool.
#pragma once

#include "lumocore/shading.h"
#include "sun_light_sampler.h"
#include "sun_sky.h"

namespace LumoUtils {

class BRDFSampler;
class LumoContext;

// The fixed id of the sun's adaptive-sampling site.
constexpr int kSunSamplerId = 0x35e6f3ff;

// Applied to each child context of the sun's shadow rays.
class SunSkySetupContextProc : public ChildContextSetup {};

// Direct sunlight at the context's shading point through `brdf`: black when the disc's cone
// lies below the surface; otherwise shadow subdivisions squared samples of the cone (one for a
// disc too small to sample).
Color& computeSunDirectLight(const SunSkyContext* sun, Color& out, LumoContext& ctx,
                             BRDFSampler& brdf, int doShadows, int atmospheric,
                             SunSkySetupContextProc* procedure);

// Where the sun's shadow rays start: the shading point moved along the normal by the shadow
// bias, unless the surface asks to keep its points.
Point3 sunShadingOrigin(const SunSkyContext* sun, const LumoContext& ctx);
// The BRDF evaluation flags of the sun's light at the context: diffuse and specular as the
// sun affects them, speculars left out on indirect rays unless the render keeps them.
int sunEvalFlags(const SunSkyContext* sun, const LumoContext& ctx);
// The flag the pooled samplers add when the render enables it.
constexpr int kSunSamplerEvalFlag = 8;

// A photon leaving the sun: a direction of the disc's cone, from a point of the emission disc
// round the target, as far from it as the sun; its colour scales with the disc's area and
// `scale`. The ray takes a time of the shutter when the render gives photons one.
void emitSunPhoton(const SunSkyContext* sun, LumoContext& ctx, float scale);

// A direction in the disc's cone: u spreads from the cone's rim (0) to its axis (1), phi turns
// round the axis.
Point3 sunConeDirection(const SunSkyContext* sun, float u, float phi);

// The cone reaches above the surface of normal n.
bool sunConeAboveSurface(const SunSkyContext* sun, const Point3& n);

// Photons leave a disc of the emission radius across the sun direction: the probabilities of a
// direction (1) and of a point of the disc (1 / area); answers the area.
float getSunEmissionPdfs(const SunSkyContext* sun, float& direction, float& area);
// The probability of the disc point over `p`: 1 / area inside the disc, else 0.
float sunEmissionPdfAt(const SunSkyContext* sun, const Point3& p);

// A sampler from the pool of the context's render thread, and back (null is ignored).
SunLightSampler* newSunLightSampler(SunSkyContext* sun, const LumoContext& ctx,
                                    SunSkySetupContextProc* procedure);
void deleteSunLightSampler(SunSkyContext* sun, const LumoContext& ctx, SunLightSampler* sampler);

}  // namespace LumoUtils
