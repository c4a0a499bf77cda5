/*
 * Estimates the light arriving at a shading point by averaging BRDF-weighted samples over one
 * light, with a shadow trace for each sample where shadows apply. The context from setup serves
 * the whole loop and is handed back once after it.
 */
#include "lumocore/light_sampler.h"

#include <algorithm>

#include "lumocore/bsdf.h"
#include "lumocore/core.h"

namespace LumoUtils {

Color LightSampler::eval(const LumoContext& ctx, BRDFSampler& brdf, int samples) {
    LumoContext* s = setup(ctx, brdf);
    if (!s)
        return {};
    samples = std::max(1, samples);
    Color sum;
    for (int i = 0; i < samples; ++i) {
        // Stratified over the light, jittered within each stratum.
        const float u =
            std::clamp((float(i) + s->samples.next()) / float(samples), 0.0f, 0.99999994f);
        const float w = sampleRay(ctx, *s, u);
        // The negated test also skips a NaN weight; skipped samples still count in the divisor.
        if (!(w > 0))
            continue;
        LightSample record;
        if (ctx.core && castsShadows(ctx))
            record.transparency = Color(1, 1, 1) - ctx.core->traceShadow(*s);
        getSample(ctx, record);
        sum += brdf.eval(ctx, record.direction, record.shadowedLight, record.light, 1e18f,
                         record.flags) *
               w;
    }
    ctx.releaseSecondaryConst(s);
    return sum * (1.0f / float(samples));
}

}  // namespace LumoUtils
