// The sampler-info render element: per shaded sample, the same geometric quantity as the
// sampler-info texture, weighted by the hit's opacity. Its bump-normal type takes over the
// renderer's bump-normal channel and converts the stored normal in place.
#pragma once

#include "lumo_render_element.h"
#include "sampler_info_vector.h"

namespace LumoUtils {

constexpr Class_ID kSamplerInfoElementClassID(0x5762738, 0x23b06ec0);

ClassDesc2* GetSamplerInfoElementDesc();

class LumoSamplerInfoElement : public LumoRenderElement, public LumoIntersectionShader {
  public:
    LumoSamplerInfoElement();
    void DeleteThis() override { delete this; }

    void registerChannel(RenderElementSet& renderer) override;
    void frameBegin(const FrameData* frame) override;
    void shade(LumoContext& ctx) override;

    int getAlias() override;
    int getDataType() override;
    void addValue(void* dst, const void* src) override;

    void updateUI() override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget* target, PartID&, RefMessage msg) override;

    LumoIntersectionShader* next = nullptr;
    SamplerInfoSettings cached;
};

}  // namespace LumoUtils
