// The fur's three parameter blocks: their ids, parameter ids and descriptors. The ids and
// internal names are the scene-file and scripting interface of the fur and never change.
#pragma once

#include <host.h>

enum LumoFurBlockID : BlockID { lumofur_params = 0, lumofur_maps = 1, lumofur_display = 2 };

// Block 0 "LumoFurParams".
enum LumoFurParamID : ParamID {
    fur_sourceNode = 0,
    fur_numSides = 1,
    fur_numKnots = 2,
    fur_thickness = 3,
    fur_gravity = 4,
    fur_length = 5,
    fur_lengthVar = 6,
    fur_distribution = 7,
    fur_perFace = 8,
    fur_perArea = 9,
    fur_thicknessVar = 10,
    fur_gravityVar = 11,
    fur_directionVar = 12,
    fur_placement = 13,
    fur_materialID = 14,
    fur_referenceFrame = 15,
    fur_generateWcoord = 16,
    fur_wChannel = 17,
    fur_flatNormals = 18,
    fur_bend = 25,
    fur_taper = 38,
    fur_lod_on = 40,
    fur_lod_startDistance = 41,
    fur_lod_rate = 42,
};

// Block 1 "LumoFurMaps".
enum LumoFurMapParamID : ParamID {
    fur_map_length_on = 19,
    fur_map_length = 20,
    fur_map_direction_on = 21,
    fur_map_direction = 22,
    fur_map_bend_on = 23,
    fur_map_bend = 24,
    fur_map_gravity_on = 26,
    fur_map_gravity = 27,
    fur_map_base_chan = 28,
    fur_map_density_on = 29,
    fur_map_density = 30,
    fur_map_thickness_on = 31,
    fur_map_thickness = 32,
    fur_map_initialDirection_on = 36,
    fur_map_initialDirection = 37,
};

// Block 2 "LumoFurDisplay".
enum LumoFurDisplayParamID : ParamID {
    fur_viewport_preview = 33,
    fur_viewport_maxHairs = 34,
    fur_viewport_autoUpdate = 35,
    fur_iconText_on = 39,
};

// Values of `distribution` and `placement`.
enum LumoFurDistribution { fur_distribution_perFace = 0, fur_distribution_perArea = 1 };
enum LumoFurPlacement {
    fur_placement_entire = 0,
    fur_placement_selectedFaces = 1,
    fur_placement_materialID = 2
};

ParamBlockDesc2* GetLumoFurParamsDesc();
ParamBlockDesc2* GetLumoFurMapsDesc();
ParamBlockDesc2* GetLumoFurDisplayDesc();

// The parameters of block 0 whose change can change which controls of its rollout apply.
bool LumoFurChangesEnableState(ParamID id);
// Enables and disables the controls of the "Parameters" rollout from block 0 at time t.
void LumoFurEnableControls(IParamBlock2* params, IParamMap2* map, TimeValue t);
