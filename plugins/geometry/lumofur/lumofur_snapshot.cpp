// The parameter snapshot a frame takes of the fur's three blocks.
#include "lumofur.h"

namespace {

// A map counts only while its switch is on.
Texmap* switchedMap(IParamBlock2* maps, ParamID on, ParamID map, TimeValue t) {
    // Null stands both for a switched-off map and for an unassigned one, so users of the snapshot
    // need a single test. updateMaps applies the same condition.
    return maps->GetInt(on, t) ? maps->GetTexmap(map, t) : nullptr;
}

}  // namespace

// Reads every value at t. The reset comes first, so a missing block leaves its fields at the
// defaults of FurParams instead of values from an earlier call.
void LumoFur::getFurParams(TimeValue t, FurParams& p) {
    p = FurParams();
    if (IParamBlock2* pb = pblocks_[lumofur_params]) {
        p.sides = pb->GetInt(fur_numSides, t);
        p.knots = pb->GetInt(fur_numKnots, t);
        p.lodOn = pb->GetInt(fur_lod_on, t);
        p.thickness = pb->GetFloat(fur_thickness, t);
        // The parameter is a single number; it becomes a vector along z, so 2 gives (0, 0, 2).
        p.gravity = Point3(0, 0, pb->GetFloat(fur_gravity, t));
        p.length = pb->GetFloat(fur_length, t);
        p.bend = pb->GetFloat(fur_bend, t);
        p.taper = pb->GetFloat(fur_taper, t);
        p.lodStartDistance = pb->GetFloat(fur_lod_startDistance, t);
        p.lodRate = pb->GetFloat(fur_lod_rate, t);
        p.distribution = pb->GetInt(fur_distribution, t);
        p.perFace = pb->GetInt(fur_perFace, t);
        p.perArea = pb->GetFloat(fur_perArea, t);
        p.lengthVar = pb->GetFloat(fur_lengthVar, t);
        p.thicknessVar = pb->GetFloat(fur_thicknessVar, t);
        p.gravityVar = pb->GetFloat(fur_gravityVar, t);
        p.directionVar = pb->GetFloat(fur_directionVar, t);
        p.flatNormals = pb->GetInt(fur_flatNormals, t);
        p.placement = pb->GetInt(fur_placement, t);
        // The parameter counts from 1, the index from 0: material ID 1 becomes 0.
        p.materialIndex = pb->GetInt(fur_materialID, t) - 1;
    }
    // These do not depend on t: they come from the last renderBegin, and the list is empty once
    // renderEnd has run.
    p.refFaceCount = faceCount();
    p.refFaceAreas = faceAreas();
    if (IParamBlock2* maps = pblocks_[lumofur_maps]) {
        p.lengthMap = switchedMap(maps, fur_map_length_on, fur_map_length, t);
        // The channel has no switch and is read even when the length map is off.
        p.baseMapChannel = maps->GetInt(fur_map_base_chan, t);
        p.bendDirectionMap = switchedMap(maps, fur_map_direction_on, fur_map_direction, t);
        p.initialDirectionMap =
            switchedMap(maps, fur_map_initialDirection_on, fur_map_initialDirection, t);
        p.bendMap = switchedMap(maps, fur_map_bend_on, fur_map_bend, t);
        p.gravityMap = switchedMap(maps, fur_map_gravity_on, fur_map_gravity, t);
        p.densityMap = switchedMap(maps, fur_map_density_on, fur_map_density, t);
        p.thicknessMap = switchedMap(maps, fur_map_thickness_on, fur_map_thickness, t);
    }
}
