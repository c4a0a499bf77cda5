// The parameters of the Fast SSS 2 material: ids, texture slots and presets.
#pragma once

#include <host.h>

namespace LumoUtils {

// Numbers the block's parameters, orders the texture slots and lays out a preset row. The
// parameter values must equal the literal ids in the block's Param rows, which do not use these
// names. Ids of the slots' own parameters (3 to 5 for bump, say) have no name here; code reaches
// them through kTextureSlots, indexed by slot.
enum FastSSS2ParamID {
    sss_scatter_radius = 0,
    sss_single_scatter_subdivs = 1,
    sss_sub_surface_color = 2,
    sss_scatter_color = 16,
    sss_scale = 22,
    sss_prepass_rate = 23,
    sss_diffuse_color = 26,
    sss_IOR = 31,
    sss_single_scatter = 32,
    sss_front_lighting = 33,
    sss_back_lighting = 34,
    sss_scatter_gi = 35,
    sss_diffuse_amount = 36,
    sss_specular_color = 40,
    sss_specular_amount = 44,
    sss_specular_glossiness = 51,
    sss_specular_subdivs = 55,
    sss_trace_reflections = 56,
    sss_overall_color = 57,
    sss_preset = 61,
    sss_phase_function = 62,
    sss_prepass_LOD_threshold = 63,
    sss_prepass_blur = 64,
    sss_reflection_depth = 65,
    sss_refraction_depth = 66,
    sss_interpolation_accuracy = 67,
    sss_cutoff_threshold = 68,
    sss_prepass_id = 72,
    sss_prepass_mode = 73,
    sss_prepass_fileName = 74,
};

// The values are also the subTex numbers in the block, so the order here and there must agree:
// displacement is 10 in both, which makes kNumSlots 11.
enum FastSSS2Slot {
    kSlotBump = 0,
    kSlotSSSColor,
    kSlotScatterColor,
    kSlotScatterRadius,
    kSlotDiffuseColor,
    kSlotDiffuseAmount,
    kSlotSpecularColor,
    kSlotSpecularAmount,
    kSlotGlossiness,
    kSlotOverallColor,
    kSlotDisplacement,
    kNumSlots
};

struct TextureSlotParams {
    ParamID texmap, on, multiplier;
    const char* name;
};
extern const TextureSlotParams kTextureSlots[kNumSlots];

struct FastSSS2Preset {
    float diffuseAmount, IOR;
    Color sssColor, scatterColor;
    float radius, specular, glossiness, phase;
};
// One less than the preset list's twelve entries, as entry 0 has no row: preset 11 reads row 10.
constexpr int kNumPresets = 11;
// Row i - 1 for preset i; 0 is "Custom".
extern const FastSSS2Preset kPresets[kNumPresets];

constexpr ULONG kLumoRenderMtlInterfaceID = 0x13072005;
constexpr Class_ID kFastSSS2ClassID(0x3f2c5faa, 0x750008bc);
constexpr Class_ID kFastSSS2ElementClassID(0x627e5ae7, 0x6cc059e7);

}  // namespace LumoUtils
