// The sun's pooled shadow sampler: what one shading point's shadow rays towards the disc need,
// kept between the renderer's set-up of the sampler and its samples.
#pragma once

#include "host/point3.h"

namespace LumoUtils {

struct SunSkyContext;
class SunSkySetupContextProc;

struct SunLightSampler {
    virtual ~SunLightSampler() = default;

    const SunSkyContext* context = nullptr;
    SunSkySetupContextProc* setupProc = nullptr;  // applied to each child; null here
    Point3 axisU, axisV, direction;
    Point3 origin;      // the shading point, moved by the shadow bias
    Color shadowColor;  // always black: the sun gives no shadow colour
};

}  // namespace LumoUtils
