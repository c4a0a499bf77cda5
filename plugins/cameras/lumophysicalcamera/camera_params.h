// The ids of the parameters of "LumoPhysicalCamera Parameters" (block 0), as scenes save them.
#pragma once

#include "host/iparamb2.h"

// The 49 values run from 0 to 48 without a gap, so the next free id is 49. Renumbering an entry or
// reusing its number would load a saved value into a different parameter.
enum LumoCameraParam : ParamID {
    pc_film_width = 0,
    pc_focal_length = 1,
    pc_f_number = 2,
    pc_zoom_factor = 3,
    pc_distortion = 4,
    pc_target_distance = 5,
    pc_focus_distance = 6,
    pc_specify_focus = 7,
    pc_targeted = 8,
    pc_dof_display_thresh = 9,
    pc_exposure = 10,
    pc_vignetting = 11,
    pc_shutter_speed = 12,
    pc_type = 13,
    pc_shutter_angle = 14,
    pc_latency = 15,
    pc_ISO = 16,
    pc_shutter_offset = 17,
    pc_lens_shift = 18,
    pc_whiteBalance = 19,
    pc_use_blades = 20,
    pc_blades_number = 21,
    pc_blades_rotation = 22,
    pc_center_bias = 23,
    pc_anisotropy = 24,
    pc_use_dof = 25,
    pc_use_moblur = 26,
    pc_subdivs = 27,
    pc_distortion_type = 28,
    pc_lens_shift_auto = 29,
    pc_environment_near = 30,
    pc_environment_far = 31,
    pc_clip_on = 32,
    pc_clip_near = 33,
    pc_clip_far = 34,
    pc_horizon_on = 35,
    pc_legacy_ISO = 36,
    pc_whiteBalance_preset = 37,
    pc_systemLightingUnits = 38,
    pc_vignetting_amount = 39,
    pc_lens_horShift = 40,
    pc_horizontal_offset = 41,
    pc_vertical_offset = 42,
    pc_lens_file = 43,
    pc_show_camera_cone = 44,
    pc_distortion_map = 45,
    pc_temperature = 46,
    pc_specify_fov = 47,
    pc_fov = 48,
};

// The block's rollouts, as maps of the one block.
enum LumoCameraMap : MapID {
    // The number, not the position in the rollout list, ties a parameter to its rollout: the block
    // lists Distortion (4) before Miscellaneous (3).
    pc_map_basic = 0,
    pc_map_bokeh = 1,
    pc_map_sampling = 2,
    pc_map_misc = 3,
    pc_map_distortion = 4,
};

class ClassDesc2;
class ParamMap2UserDlgProc;
// Called while the block descriptor, a global, is being constructed, so it can't count on globals
// of other source files being ready.
ClassDesc2* GetLumoCameraDesc();
// Returns the same object on each call; the first camera hands it to initPBlockDesc before making
// its block.
ParamBlockDesc2& lumoCameraParamBlockDesc();
// The procedure of the Basic and Distortion rollouts.
ParamMap2UserDlgProc* lumoCameraDlgProc();
