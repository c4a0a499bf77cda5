// The core's irradiance maps: an owner (a material) registers with the core for a render, gets
// called as the map is made, filled by the prepass (or read from a file), finished and
// deleted, and reads the map's samples back through an enumeration. During the prepass each
// irradiance lookup asks the owner's sampler for the light at the shading point and keeps the
// sample it packs.
#pragma once

#include <cstdint>
#include <vector>

#include "host/point3.h"

namespace LumoUtils {

class LumoContext;

// One sample as the map keeps it and files it: 32 bytes, little-endian.
struct IrradianceSample {
    float position[3];      // bytes 0-11, render space
    float normal[3];        // bytes 12-23
    float weight;           // bytes 24-27: the sampler's pass weight (1)
    std::int8_t rgb[3];     // bytes 28-30: signed mantissas of the irradiance
    std::uint8_t exponent;  // byte 31: value = mantissa * 2^(exponent - 135)
};
static_assert(sizeof(IrradianceSample) == 32, "the sample record is 32 bytes");

// Packed irradiance: signed 8-bit mantissas of the largest component's scale and an exponent
// byte, value = m * 2^(e - 135). Values too small, or not finite, pack as four zero bytes.
Color decodeIrradiance(const IrradianceSample& s);
void encodeIrradiance(const Color& e, IrradianceSample& s);

// Computes the irradiance at the context's point for a lookup; fills the record when one is
// given. The two ints are passed through by the map.
class IrradianceSampler {
  public:
    virtual ~IrradianceSampler() = default;
    virtual void sample(Color& result, int pass, int flags, IrradianceSample* record) = 0;
    // How far from the point stored samples still stand for it; 0: none does, every lookup
    // asks the sampler.
    virtual float getRadius() { return 0; }
};

class EnumIrradianceSamplesCallback {
  public:
    virtual ~EnumIrradianceSamplesCallback() = default;
    // Called once per sample in the map's order; nonzero to go on.
    virtual int addSample(IrradianceSample* sample) = 0;
};

// Offsets in the settings record that init reads.
constexpr int kIrradianceSettingsInterpolation = 20;  // stored samples a lookup blends at most
constexpr int kIrradianceSettingsMinRate = 52;
constexpr int kIrradianceSettingsMaxRate = 56;
constexpr int kIrradianceSettingsCompute = 60;
// Nonzero: the map is never read from a file, so the prepass computes it whatever offset 60
// holds.
constexpr int kIrradianceSettingsPrepassOnly = 84;
constexpr int kIrradianceSettingsSize = 176;

// The finish step that ends a prepass.
constexpr int kIrradianceFinishAll = 0x7fff;

class IrradianceMap {
  public:
    // Takes the render-thread count and the settings record (kIrradianceSettingsSize bytes).
    int init(int threads, const void* settings, int flags);
    // Merges what the prepass threads kept, in pixel order.
    void finish(int step);
    // Nonzero on failure; a failed load leaves the map as it was.
    int loadFromFile(const char* name, int flags, float scale);
    int saveToFile(const char* name, int flags) const;
    // With a null callback answers the sample count, otherwise calls it per sample.
    int enumSamples(int flags, EnumIrradianceSamplesCallback* callback);

    // A lookup at the context's point. During the map's own prepass the sampler answers and
    // its sample is kept. Otherwise the stored samples within the sampler's radius of the
    // point are blended, at most the settings' interpolation count of the nearest, each
    // weighted 1 - d/r; where none lies within it the sampler answers and nothing is kept.
    // The mode and the filter colour are the caller's and not read; `extra` must be null.
    // Outside the prepass lookups only read the map, from every render thread at once.
    void irradiance(Color& out, LumoContext& ctx, IrradianceSampler& sampler, int mode,
                    const Color& filter, void* extra);
    Color irradiance(LumoContext& ctx, IrradianceSampler& sampler) {
        Color out;
        irradiance(out, ctx, sampler, 0, Color(1, 1, 1), nullptr);
        return out;
    }
    // The blend of the stored samples within `radius` of p (at most the interpolation count of
    // the nearest); false when none lies within it.
    bool interpolate(const Point3& p, float radius, Color& out) const;
    int interpolationSamples() const { return interpolation_; }

    int minRate() const { return minRate_; }
    int maxRate() const { return maxRate_; }
    // The settings ask the prepass to compute the map (not so when it is read from a file).
    bool wantsPrepass() const { return compute_ && !loaded_; }
    bool loaded() const { return loaded_; }
    // The core marks the map whose prepass runs; lookups elsewhere keep nothing.
    void setRecording(bool on) { recording_ = on; }
    const std::vector<IrradianceSample>& samples() const { return samples_; }

  private:
    struct Kept {
        int y, x, sample, order;
        IrradianceSample record;
    };
    // The stored samples as the lookups read them: positions and decoded irradiance, laid out
    // as a balanced kd-tree over index ranges (the median of a range is its node, split on
    // the axis kept for it), so that a search walks contiguous memory and allocates nothing.
    struct TreePoint {
        float p[3];
        float e[3];
    };
    void buildTree();

    std::vector<TreePoint> tree_;
    std::vector<std::uint8_t> axis_;  // per node (indexed by its median), the split axis
    int interpolation_ = 1;
    int minRate_ = -1, maxRate_ = -1;
    bool compute_ = true, loaded_ = false, recording_ = false;
    std::vector<std::vector<Kept>> perThread_;
    std::vector<IrradianceSample> samples_;
};

IrradianceMap* newDefaultIrradianceMap();
void deleteDefaultIrradianceMap(IrradianceMap* map);

// A map's owner. The core calls, in this order: newIrradianceMap, prepassBegin, (the
// prepass), prepassFinished, imageBegin, (the image), deleteIrradianceMap.
class IrradianceMapOwner {
  public:
    virtual ~IrradianceMapOwner() = default;
    virtual IrradianceMap* newIrradianceMap() = 0;
    virtual void deleteIrradianceMap(IrradianceMap* map) = 0;
    virtual void prepassBegin(IrradianceMap*) {}
    virtual void imageBegin(IrradianceMap*) {}
    virtual void prepassFinished(IrradianceMap** map) {
        if (map && *map)
            (*map)->finish(kIrradianceFinishAll);
    }
    virtual int ownerQuery() { return 0; }
};

}  // namespace LumoUtils
