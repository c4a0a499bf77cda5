// String ids of the Fast SSS 2 deliverable.
#pragma once

enum {
    IDS_LIBDESCRIPTION = 1,  // the shared entry code reads the description from string 1
    IDS_MAP_BASIC = 4,
    IDS_MAP_DIFFUSE_SSS = 5,
    IDS_MAP_OPTIONS = 6,
    IDS_MAP_TEXTURES = 7,
    IDS_MAP_SPECULAR = 8,
    IDS_PRESET_CUSTOM = 9,
    IDS_PRESET_FIRST = 10,  // 10 to 19: the presets in order
    IDS_PRESET_WATER = 21,
    IDS_SS_NONE = 57,
    IDS_SS_RAYTRACED_REFRACTIVE = 20,
    IDS_PREPASS_SINGLE = 51,
    IDS_PREPASS_AUTOSAVE = 52,
    IDS_PREPASS_FROM_FILE = 53,
    IDS_FILE_CAPTION = 54,
    IDS_FILE_TYPES = 55,
};
