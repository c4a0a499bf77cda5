// How the sun's owners fill the model's record from the scene: a sun node's parameters and
// transform, the renderer's unit switches, and the sun the sky follows.
#pragma once

#include <host.h>

#include "sun_sky.h"

class INode;
class Interface;

namespace LumoUtils {

// Resets the record, then fills it from a LumoSun node at t (none, or a node of another
// object, leaves the defaults); `valid` is narrowed by the transforms read.
void fillSunSkyParams(INode* node, TimeValue t, SunSkyParams& params, Interval& valid);

// The renderer's two unit switches: the legacy conversion (0 without the renderer's settings)
// and the physical scale (1 without them).
void rendererUnitFlags(std::uint8_t& legacy, std::int32_t& physical);

// The physical unit of the current exposure control at t: what one unit of the image is in
// physical terms; 1500 when the scene has none.
float exposurePhysicalUnit(TimeValue t);

// The sun a sky follows: from the root, each node before its children, children from the last
// to the first; the first LumoSun that is on, else the first met, else none.
INode* findFirstEnabledSun(Interface* ip);

}  // namespace LumoUtils
