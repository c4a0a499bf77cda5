// The IES light at render time, one per light node: its frame with the light's rotation, its
// colour in render units, and its direct light as a point or through its luminous opening
// (soft shadows), emission rays for photons and pooled area samplers.
#pragma once

#include <atomic>
#include <memory>

#include <critical_section.h>
#include <host/light_desc.h>
#include <light_desc_base.h>
#include <lumocore/light_sampler.h>
#include <lumocore/shading.h>
#include <lumorender/render_light.h>
#include <pool_element.h>

namespace LumoUtils {

class LumoIES;
class LumoIESObjLightDesc;

// The adaptive sampler's fixed identifier of the IES light's area samples.
constexpr int kIESShapeSamplerId = 47137;

// Samples the luminous opening from one shading point: on the stack for a light's own direct
// light, from the per-thread pools for the renderer's light samplers.
class IESSoftShadowSampler : public AdaptiveColorSampler, public LightSampler {
  public:
    // AdaptiveColorSampler
    void sampleColor(Color& result, LumoContext& rc, LumoContext& secondary, float u,
                     float& weight) override;
    void multiplyResult(float f) override;
    // LightSampler
    int getSubdivs() override { return 0; }
    LumoContext* setup(const LumoContext& ctx, BRDFSampler& brdf) override;
    float sampleRay(const LumoContext& ctx, LumoContext& sampleCtx, float u) override;
    float getSample(const LumoContext& ctx, LightSample& record) override;
    float getPdf() override { return 1e18f; }
    bool castsShadows(const LumoContext& ctx) override;
    void getEmissionPdfs(const LumoContext&, float& a, float& b) override {
        a = 1.0f;
        b = 0.5f;
    }

    Point3 point;  // the shading point moved off the surface by the shadow bias (setup)
    const LumoIESObjLightDesc* light = nullptr;
    BRDFSampler* brdf = nullptr;  // not owned
    Color centreLight;
    int candelaMode = 2;
    // The sample of the last sampleRay.
    Point3 samplePoint, sampleNormal, toSample;
    float sampleFar = 1e18f, sampleDistance = 0;
    Color visibility{1, 1, 1};
};

class LumoIESObjLightDesc : public LumoLightDescBase {
  public:
    LumoIESObjLightDesc(INode* node, LumoIES* owner);
    ~LumoIESObjLightDesc() override;

    int Update(TimeValue t, const RendContext& rc, RenderGlobalContext* rgc, BOOL shadows,
               BOOL shadowGeomChanged) override;
    BOOL Illuminate(ShadeContext& sc, Point3& normal, Color& color, Point3& dir, float& dot_nl,
                    float& diffuseCoef) override;
    Color computeDirectLight(const LumoContext& ctx, BRDFSampler& brdf) override;
    void emitPhoton(LumoContext& ctx, float scale) override;
    void getEmissionPdfs(const LumoContext&, float& a, float& b) override {
        a = 1.0f;
        b = 0.5f;
    }
    void getEmissionPdfAt(const LumoContext&, const Point3&, float& pdf) override { pdf = 0.5f; }
    LightSampler* newLightSampler(const LumoContext& ctx) override;
    void deleteLightSampler(const LumoContext& ctx, LightSampler* sampler) override;
    int getLightFlags() override { return kLightFlagArea; }

    // What the render side reads, set by Update.
    Point3 position() const { return lightToWorldR.GetTrans(); }
    Point3 shadingPoint(const LumoContext& ctx) const;
    // Candela of a world direction leaving the light (made unit in the light's frame).
    float candela(const Point3& worldDir, int mode) const;
    int candelaModeFor(const LumoContext& ctx) const;
    int evalFlags(const LumoContext& ctx) const;
    bool castsShadowsFor(const LumoContext& ctx) const;
    // Centre colour and cut-off test of the area form; false when the light gives nothing.
    bool centreColor(const LumoContext& ctx, const Point3& p, BRDFSampler& brdf,
                     Color& centre) const;

    LumoIES* owner;
    int enabled = 0;
    Matrix3 lightToWorldR;  // the node's transform with the light's rotation
    Matrix3 worldToLightR;
    Color lightColor;
    float cutoff = 0, shadowBias = 0;
    int castShadows = 0, useLightShape = 0, shapeSubdivs = 0, areaSpeculars = 0;
    float metresPerUnit = 0.0254f;

  private:
    using Pool = PerThreadPool<IESSoftShadowSampler>;
    [[gnu::cold, gnu::noinline]] void makePools(const LumoContext& ctx);
    CriticalSection poolLock_;
    std::atomic<bool> poolsMade_{false};
    Pool pools_;
    bool loggedFailure_ = false;
};

// The light's rotation from its three angles in degrees: Rz(-z) Ry(-y) Rx(x), rows as the
// host's row-vector transforms take them.
Matrix3 iesRotation(float degreesX, float degreesY, float degreesZ);
// The 3x3 inverse by cofactors (double products, single-precision quotients) and the position
// row carried back; a singular transform gives false.
bool invertLightFrame(const Matrix3& m, Matrix3& inverse);

}  // namespace LumoUtils
