// The parameters the sampler-info texture and element share, and the rollout logic that
// enables only the controls the chosen type and space use.
#pragma once

#include <host/iparamb2.h>

#include "sampler_info_vector.h"

class IParamMap2;

namespace LumoUtils {

enum SamplerInfoParam : ParamID {
    kSamplerType = 100,
    kSamplerCoordSystem = 101,
    kSamplerRefractIOR = 102,
    kSamplerOutput = 103,
    kSamplerPointMultiplier = 104,
    kSamplerRelativeNode = 105,
    kSamplerUVWChannel = 106,
    kSamplerUVWMode = 107,
};

// Reads the settings from a block at time 0 (the relative node's transform is the caller's).
void readSamplerInfoSettings(IParamBlock2* block, SamplerInfoSettings& s);

// Refreshes the map, then enables the controls that type and coord_system at t make matter.
void applySamplerInfoEnabling(IParamMap2* map, IParamBlock2* block, TimeValue t);

// The block descriptors, in the order the library builds them.
ParamBlockDesc2& samplerInfoTexBlock();
ParamBlockDesc2& samplerInfoElementBlock();

}  // namespace LumoUtils
