#include "sun_sampler_pools.h"

#include <cassert>

#include "pool_element.h"
#include "sun_light_sampler.h"

namespace LumoUtils {

// Samplers are small and a thread needs only a handful at once: blocks of 10.
class SunSamplerPools : public PerThreadPool<SunLightSampler, 10> {
  public:
    using PerThreadPool::PerThreadPool;
};

SunSamplerPools* makeSunSamplerPools(int threads) {
    return threads > 0 ? new SunSamplerPools(threads) : nullptr;
}

void freeSunSamplerPools(SunSamplerPools* pools) {
#ifndef NDEBUG
    // The renderer sets the model up only between frames; a sampler still out would be
    // destroyed under its user.
    if (pools)
        for (int i = 0; i < pools->threadCount(); ++i)
            assert(pools->inUse(i) == 0 && "sun sampler held across a set-up");
#endif
    delete pools;
}

SunLightSampler* takeSunSampler(SunSamplerPools* pools, int thread) {
    return pools->take(thread);
}

void giveBackSunSampler(SunSamplerPools* pools, int thread, SunLightSampler* sampler) {
    pools->giveBack(thread, static_cast<SunSamplerPools::Element*>(sampler));
}

int sunSamplersInUse(const SunSamplerPools* pools, int thread) {
    return pools->inUse(thread);
}

}  // namespace LumoUtils
