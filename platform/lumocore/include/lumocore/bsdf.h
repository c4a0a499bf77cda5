// The two interfaces through which the core talks to a surface's scattering: a BRDF sampler
// answers for one side of a surface, a BSDF sampler for the surface as a whole. Materials hand
// them out per shading point; the bodies here are what an operation does unless a class says
// otherwise.
#pragma once

#include <algorithm>

#include "host/point3.h"
#include "lumocore/context.h"

namespace LumoUtils {

class LumoVolume;
class RenderChannelsInfo;
using Vector = Point3;

enum BSDFSide { BSDF_FRONT = 0, BSDF_BACK = 1 };

// Bit 0 of eval's flags: the diffuse part of the light is wanted.
constexpr int kBrdfEvalDiffuse = 1;

class BRDFSampler {
  public:
    virtual ~BRDFSampler() = default;

    // Both take the light multiplier and leave it black: the BRDF takes all of it.
    virtual Color getDiffuseColor(Color& lightMult) = 0;
    virtual Vector getDiffuseNormal(const LumoContext& ctx) { return ctx.shadingNormal; }
    virtual Color getLightMult(Color& lightMult) = 0;
    // The light arriving from `direction` (towards the light) weighted by the BRDF; the light
    // colours are left black.
    virtual Color eval(const LumoContext& ctx, const Vector& direction, Color& light,
                       Color& lightOrig, float probLight, int flags) = 0;
    virtual void multiplyLight(float) {}
    virtual void lightFinished(int) {}
    virtual int getFlag() { return 1; }
    // Forward tracing, after the light loop: the traced sub-rays (getTraceSampleCount,
    // getNewContext, setupContext, filterTraceResult), the diffuse light through
    // getDiffuseColor when doDiffuse is set, and the self-illumination.
    virtual void traceForward(LumoContext& ctx, int doDiffuse);
    virtual int getTraceSampleCount(const LumoContext&) { return 0; }
    virtual Color getTransparency(const LumoContext&) { return {}; }
    virtual Color filterTraceResult(const LumoContext&, const Color& traced) { return traced; }
    virtual Color getOpacity(const LumoContext& ctx) {
        Color t = getTransparency(ctx);
        return {std::max(0.0f, 1 - t.r), std::max(0.0f, 1 - t.g), std::max(0.0f, 1 - t.b)};
    }
    virtual LumoContext* getNewContext(const LumoContext&, int& /*samplerId*/, int) {
        return nullptr;
    }
    virtual float setupContext(const LumoContext&, LumoContext&, float, int) { return 0.0f; }
    virtual RenderChannelsInfo* getRenderChannelsInfo() { return nullptr; }
    virtual int getNumSubBRDFs() { return 0; }
    virtual BRDFSampler* getSubBRDF(int, Color&) { return nullptr; }
    virtual Color getSelfIllumination(const LumoContext&) { return {}; }

    // A sample value for the context's ray in [0, 1), from its own stream.
    static float getDMCParam(LumoContext& ctx, int dimension);
};

// The vector whose cross product with n bends n towards `bumped`: n + n x (-B) ~ bumped.
Vector getBumpVector(const Vector& n, const Vector& bumped);
// Gives a reflected child ray the footprint of its parent's ray, mirrored into `dir`, over
// [tmin, tmax].
void setReflectDerivs(const LumoContext& parent, LumoContext& child, const Vector& dir, double tmin,
                      double tmax);
// Writes the forward-trace result block: colour, then transparency black, alpha white and the
// fourth colour black, as every forward trace ends.
void writeForwardResult(LumoContext& ctx, const Color& color);

class BSDFSampler {
  public:
    virtual ~BSDFSampler() = default;
    // The BRDF of one side, or null when that side does not answer.
    virtual BRDFSampler* getBRDF(BSDFSide side) = 0;
    // The side the ray is on answers; a surface with no BRDF there lets the ray through.
    virtual void traceBSDFForward(LumoContext& ctx, int doDiffuse);
    // The renderer's forward trace through a BSDF that a caller built for a context not its
    // own (a BRDF on the stack lighting a child ray's hit).
    static void traceBSDFForward(BSDFSampler& bsdf, LumoContext& ctx, int doDiffuse) {
        bsdf.traceBSDFForward(ctx, doDiffuse);
    }
    virtual LumoVolume* getVolume(const LumoContext&) { return nullptr; }
};

}  // namespace LumoUtils
