// The parameters of the Fast SSS material: block ids, class ids and the values Update caches
// for the render side.
#pragma once

#include <host.h>
#include <host/texmap.h>

namespace LumoUtils {

enum FastSSSParamID {
    fsss_shallow_radius = 0,
    fsss_subdivs = 1,
    fsss_shallow_color = 2,
    fsss_bump = 3,
    fsss_bump_on = 4,
    fsss_bump_multiplier = 5,
    fsss_trace_depth = 6,
    fsss_bias = 7,
    fsss_shallow_texmap = 8,
    fsss_shallow_texmap_on = 9,
    fsss_shallow_texmap_multiplier = 10,
    fsss_color_multiplier = 11,
    fsss_deep_radius = 12,
    fsss_deep_color = 13,
    fsss_deep_filter_multiplier = 14,
    fsss_deep_texmap = 15,
    fsss_deep_texmap_on = 16,
    fsss_deep_texmap_multiplier = 17,
    fsss_algorithm = 18,
    fsss_diffuse_roughness = 19,
    fsss_prepass_rate = 20,
    fsss_backscatter_depth = 21,
    fsss_back_radius = 22,
    fsss_back_color = 23,
    fsss_back_texmap = 24,
    fsss_back_texmap_on = 25,
    fsss_back_texmap_multiplier = 26,
    fsss_interpolation_samples = 27,
};

// Texture slots, by sub-texmap number.
enum FastSSSSlot { kFastSSSBump = 0, kFastSSSShallow, kFastSSSDeep, kFastSSSBack, kFastSSSSlots };

enum FastSSSAlgorithm { kFastSSSNaive = 0, kFastSSSFast = 1 };

constexpr Class_ID kFastSSSClassID(0x5c007c6f, 0x10cd7b63);

struct FastSSSTextureSlot {
    Texmap* map = nullptr;  // null unless on
    float multiplier = 0;   // the raw percentage times 0.01
    int on = 0;
};

// What Update caches at a time; the render side reads only this.
struct FastSSSParams {
    float traceDepth = 1;
    float biasExponent = 1;  // bias b mapped: 1 + b for b >= 0, 1 / (1 - b) below
    int subdivs = 8;
    float shallowRadius = 5;
    float deepRadius = 10;
    float backRadius = 10;
    Color shallowColor{0.616f, 0.584f, 0.357f};
    Color deepColor{0.8f, 0, 0};
    Color backColor{1, 0, 0};
    float colorMultiplier = 1;
    FastSSSTextureSlot slots[kFastSSSSlots];
    float diffuseRoughness = 0.25f;
    int algorithm = kFastSSSFast;
    float backscatterDepth = 0;
};

// The bias as Update caches it.
inline float biasExponent(float bias) {
    return bias >= 0 ? 1 + bias : 1 / (1 - bias);
}

}  // namespace LumoUtils
