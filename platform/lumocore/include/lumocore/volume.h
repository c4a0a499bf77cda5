// A medium inside a closed surface: the core hands it the segment of every ray that runs
// inside it, and asks it how refractive it is and how much light at least gets through.
#pragma once

#include "host/point3.h"

namespace LumoUtils {

class LumoContext;

class LumoVolume {
  public:
    virtual ~LumoVolume() = default;
    // Shades the context's segment, from its ray's start point to its hit point: writes the
    // light the segment adds in resultColor and what it lets through in resultTransparency.
    virtual void shadeSegment(LumoContext& segment) = 0;
    virtual float getIOR(const LumoContext& ctx) = 0;
    // A lower bound of the transmittance per unit length at the context.
    virtual float transmittanceBound(const LumoContext& ctx) = 0;
};

}  // namespace LumoUtils
