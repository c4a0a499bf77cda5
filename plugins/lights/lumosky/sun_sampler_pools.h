// The sun's shadow samplers come from one pool per render thread; a set-up of the model
// replaces the pools, so no sampler may be held across it.
#pragma once

namespace LumoUtils {

class SunSamplerPools;
struct SunLightSampler;

// Null for no threads.
SunSamplerPools* makeSunSamplerPools(int threads);
void freeSunSamplerPools(SunSamplerPools* pools);
// A sampler from thread i's pool (std::bad_alloc when a block cannot be had), and back.
SunLightSampler* takeSunSampler(SunSamplerPools* pools, int thread);
void giveBackSunSampler(SunSamplerPools* pools, int thread, SunLightSampler* sampler);
int sunSamplersInUse(const SunSamplerPools* pools, int thread);

}  // namespace LumoUtils
