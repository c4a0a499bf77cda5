// The sampler of one dirt evaluation: the renderer's adaptive sampler calls it once per sample
// value; each call traces one occlusion ray within the radius (around the normal, or along a
// glossy reflection lobe) and answers the sample's colour, while the sampler sums the
// occlusion that becomes the texture's alpha.
#pragma once

#include <collect_render_ids.h>
#include <lumocore/context.h>
#include <lumocore/shading.h>

namespace LumoUtils {

// The render id of the object behind the shade data, from its default facet; false when it
// has none.
bool instanceValue(RenderShadeData* data, LumoContext& ctx, int& id);

enum DirtMode { kDirtAmbient = 0, kDirtPhong = 1, kDirtBlinn = 2, kDirtWard = 3 };

struct DirtSamplerSetup {
    const RenderIDList* excludeIDs = nullptr;
    const RenderIDList* affectIDs = nullptr;
    Point3 normal;       // N, unit length
    float radius = 0;    // R
    float exponent = 1;  // the lobe's exponent; negative: the mirror direction only
    int sameObjectOnly = 0;
    float falloff = 0;
    float normalSign = 1;  // -1 when the texture inverts the normal
    int workWithTransparency = 0;
    Point3 point;  // P
    Color occluded, unoccluded;
    int mode = kDirtAmbient;
    int environmentOcclusion = 0;
};

class DirtSampler : public AdaptiveColorSampler {
  public:
    DirtSampler(LumoContext& rc, const DirtSamplerSetup& setup);

    void sampleColor(Color& result, LumoContext& rc, LumoContext& secondary, float u,
                     float& weight) override;
    void multiplyResult(float f) override { occlusionSum *= f; }

    // The direction of the sample values (u, v); the zero vector is never answered.
    Point3 direction(const LumoContext& rc, float u, float v) const;
    // How much of a ray from the origin along d is blocked within the radius, 0 to 1.
    float trace(LumoContext& rc, LumoContext& secondary, const Point3& d) const;

    float occlusionSum = 0;
    Point3 frameX, frameY, frameZ;
    double origin[3] = {0, 0, 0};

  private:
    bool counts(LumoContext& rc, LumoContext& secondary, const HitRecord& hit) const;
    struct LobeAngle {
        float cosTheta, sinTheta;
    };
    // The lobe's angle from the normal for the sample value u.
    LobeAngle lobeAngle(float u) const;
    static LobeAngle withSine(float cosTheta);

    DirtSamplerSetup s_;
    float cosPower_ = 1;  // 1 / (exponent + 1)
    int passes_ = 0;      // surfaces one ray may pass
    // The record every pass's hit is written to: the tracer fills it whole, and a fresh one a
    // ray cost as much as the sampler's own arithmetic.
    mutable HitRecord hit_;
};

}  // namespace LumoUtils
