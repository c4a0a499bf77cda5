// The general layers of the Fast SSS 2 BSDF: a diffuse layer with its own transparency, a
// Phong highlight with a traced glossy or mirror reflection, and the bump wrapper that bends
// the shading normal for everything below it.
#pragma once

#include "lumocore/bsdf.h"

namespace LumoUtils {

// Sampler ids of the layers' traced sub-rays.
constexpr int kDiffuseSamplerId = 0x894032ac;
constexpr int kSpecularSamplerId = 0x764397ab;
// The render channel alias that the bump wrapper writes its bent normal to.
constexpr int kBumpChannelAlias = 131;

// The owner sets color, transparency and normal, then calls getBRDF, which derives currentNormal
// for eval. The sub-ray frame is filled by getNewContext, so setupContext must come after it.
class MyDiffuseBRDF : public BRDFSampler, public BSDFSampler {
  public:
    Color getDiffuseColor(Color& m) override;
    // Dims m as well, so calling both methods with the same m would apply the transparency twice.
    Color getLightMult(Color& m) override { return getDiffuseColor(m); }
    Color eval(const LumoContext& ctx, const Vector& L, Color& light, Color& lightOrig, float p,
               int flags) override;
    int getFlag() override { return flagValue != 0; }
    void traceForward(LumoContext& ctx, int doDiffuse) override;
    Color getTransparency(const LumoContext&) override { return transparency; }
    LumoContext* getNewContext(const LumoContext& ctx, int& samplerId, int kind) override;
    float setupContext(const LumoContext& parent, LumoContext& child, float u, int) override;
    BRDFSampler* getBRDF(BSDFSide side) override;

    Color color;
    Color transparency;
    int useLightWeights = 0;
    int sideByInside = 0;
    Vector basisU, basisV, basisN;
    // Nonzero also keeps getNewContext from opening diffuse sub-rays.
    int hitInside = 0;
    int flagValue = 1;
    // The normal for a front query, its negation for a back query; out of date until getBRDF has
    // picked a side.
    Vector currentNormal;
    // Must have unit length, since eval takes its dot product with L as a cosine.
    Vector normal;
};

// init has to run for each shading point, as it fixes the colours, exponents and mirror direction
// that the other methods read. A fresh object has off = 1, so it adds no highlight and opens no
// reflection context.
class PhongBSDF : public BRDFSampler, public BSDFSampler {
  public:
    // Both colours that feed the layer's weight are clamped to 0..1. A maxDepth of -1 takes the
    // render's own ray depth limit if the context has a core, and irradianceMap is ignored.
    void init(const LumoContext& ctx, const Color& reflection, const Color& transparency,
              const Color& exit, float highlightGlossiness, float reflectionGlossiness,
              int subdivisions, float cutoff, int sideByInside, int traceMode, int samplerId,
              int maxDepth, int irradianceMap);

    Color getDiffuseColor(Color& m) override;
    Color getLightMult(Color& m) override;
    Color eval(const LumoContext& ctx, const Vector& L, Color& light, Color& lightOrig, float p,
               int flags) override;
    void traceForward(LumoContext& ctx, int doDiffuse) override;
    int getTraceSampleCount(const LumoContext& ctx) override;
    Color getTransparency(const LumoContext&) override { return transparency; }
    LumoContext* getNewContext(const LumoContext& ctx, int& samplerId, int kind) override;
    float setupContext(const LumoContext& parent, LumoContext& child, float u, int) override;
    BRDFSampler* getBRDF(BSDFSide side) override;

    // Glossiness to Phong exponent: -1 (mirror) above 0.9999.
    static float exponentOf(float glossiness);

    // Already multiplied by one minus the transparency passed to init, so it must not be scaled by
    // the opacity again.
    Color color;
    Color transparency;
    // Multiplied by color, this becomes the result once the ray depth reaches maxDepth.
    Color exitColor;
    float highlightExponent = -1;
    float reflectionExponent = -1;
    // The square of the subdivisions, so 8 make 64. At 0 the layer neither dims the light nor
    // opens a reflection context.
    int sampleCount = 0;
    float cutoff = 0;
    Vector normal, geometricNormal;
    // Frame around reflectDir, filled by getNewContext and read by the glossy branch of
    // setupContext.
    Vector basisU, basisV, basisR;
    Vector reflectDir;
    int off = 1;
    int hitInside = 0;
    int sideByInside = 0;
    // Only 1 traces reflections; 0 and 2 make init set the transparency to full.
    int traceMode = 2;
    int maxDepth = 5;
    int samplerId = 0;
    LumoContext* subContext = nullptr;
};

// Applies the bump to the whole BSDF it wraps; only mode 0 (bend by cross product) is used.
class BumpBRDFSampler : public BRDFSampler, public BSDFSampler {
  public:
    // The plain forwarding calls use current unchecked, so getBRDF must have returned non-null
    // before them.
    Color getDiffuseColor(Color& m) override { return current->getDiffuseColor(m); }
    Vector getDiffuseNormal(const LumoContext& ctx) override;
    Color getLightMult(Color& m) override { return current->getLightMult(m); }
    Color eval(const LumoContext& ctx, const Vector& L, Color& light, Color& lightOrig, float p,
               int flags) override {
        return current->eval(ctx, L, light, lightOrig, p, flags);
    }
    void multiplyLight(float f) override { current->multiplyLight(f); }
    void lightFinished(int i) override { current->lightFinished(i); }
    int getFlag() override { return current->getFlag(); }
    void traceForward(LumoContext& ctx, int doDiffuse) override;
    int getTraceSampleCount(const LumoContext& ctx) override {
        return current->getTraceSampleCount(ctx);
    }
    Color getTransparency(const LumoContext& ctx) override { return current->getTransparency(ctx); }
    Color filterTraceResult(const LumoContext& ctx, const Color& c) override {
        return current->filterTraceResult(ctx, c);
    }
    Color getOpacity(const LumoContext& ctx) override { return current->getOpacity(ctx); }
    LumoContext* getNewContext(const LumoContext& ctx, int& id, int kind) override {
        return current->getNewContext(ctx, id, kind);
    }
    float setupContext(const LumoContext& p, LumoContext& c, float u, int i) override {
        return current->setupContext(p, c, u, i);
    }
    RenderChannelsInfo* getRenderChannelsInfo() override {
        return current->getRenderChannelsInfo();
    }
    // Checks current, so it can be asked before a side is chosen and then reports no sub-BRDFs.
    int getNumSubBRDFs() override { return current ? current->getNumSubBRDFs() : 0; }
    BRDFSampler* getSubBRDF(int i, Color& w) override {
        return current ? current->getSubBRDF(i, w) : nullptr;
    }
    Color getSelfIllumination(const LumoContext& ctx) override {
        return current ? current->getSelfIllumination(ctx) : Color();
    }
    BRDFSampler* getBRDF(BSDFSide side) override;
    // Goes to wrapped and not to current, so it needs no chosen side, but wrapped must be set.
    LumoVolume* getVolume(const LumoContext& ctx) override { return wrapped->getVolume(ctx); }

    // The normal bent by the bump vector (turned over on the back side).
    Vector bend(const LumoContext& ctx, const Vector& n) const;

    // A zero vector leaves the normal unbent; a longer one tilts it further.
    Vector bumpVector;
    int hitInside = 0;
    int mode = 0;
    // The BRDF of the side last asked for, or null if that side has none.
    BRDFSampler* current = nullptr;
    // Not owned; it must stay alive as long as the wrapper is in use.
    BSDFSampler* wrapped = nullptr;
};

}  // namespace LumoUtils
