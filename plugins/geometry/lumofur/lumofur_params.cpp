/*
 * Declares the fur's three parameter blocks as global descriptors and decides which controls of
 * the first rollout are usable. Each descriptor ties a parameter id to its type, default, range
 * and dialog controls, and is reached from outside through its accessor. The enable logic works in
 * two steps: LumoFurChangesEnableState tells whether a changed parameter matters, and
 * LumoFurEnableControls reads the block and sets the controls to match. The two must name the same
 * parameters, or a rollout keeps stale controls after a change.
 */
#include "lumofur_params.h"

#include "lumofur_classdesc.h"
#include "lumofur_dlgproc.h"
#include "resource.h"

namespace {

// P_AUTO_CONSTRUCT has the host create each block with its owner, which is why every descriptor
// also gives a reference number (0, 1, 2). P_AUTO_UI has it build the rollout from the descriptor,
// which is why each carries a Rollout.
constexpr int kBlockFlags = P_AUTO_CONSTRUCT | P_AUTO_UI;

// Parameters are known by id, not by position, so bend (25) can stand between gravity (4) and
// length (5). Radio buttons are listed in the order of the values they set: for distribution the
// first means 0, per face, and the second 1, per area, so reordering a list changes what a click
// stores. The lower bound of 1e-6 keeps thickness, length and perArea above zero, and the
// reference frame's limits of two thousand million either way fit a 32-bit integer. The
// initialiser calls GetLumoFurDesc() and the dialog procedure's instance(), so both must work
// during static initialisation.
ParamBlockDesc2 furParams(
    lumofur_params, "LumoFurParams", 0, GetLumoFurDesc(), kBlockFlags, 0,
    Rollout{IDD_LUMOFUR_PARAMS, IDS_PARAMETERS, 0, 0, &LumoFurDlgProc::instance()},
    {
        Param(fur_sourceNode, "sourceNode", TYPE_INODE, 0, IDS_SOURCENODE)
            .pickNodeButton(IDC_SOURCE_PICK),
        Param(fur_numSides, "numSides", TYPE_INT, 0, IDS_NUMSIDES)
            .def(3)
            .range(3, 24)
            .spinner(EDITTYPE_INT, IDC_SIDES_EDIT, IDC_SIDES_SPIN, 1.0f),
        Param(fur_numKnots, "numKnots", TYPE_INT, 0, IDS_NUMKNOTS)
            .def(8)
            .range(2, 100)
            .spinner(EDITTYPE_INT, IDC_KNOTS_EDIT, IDC_KNOTS_SPIN, 1.0f),
        Param(fur_thickness, "thickness", TYPE_WORLD, P_ANIMATABLE, IDS_RADIUS)
            .def(0.2)
            .range(1e-6, 1e6)
            .spinner(EDITTYPE_UNIVERSE, IDC_THICKNESS_EDIT, IDC_THICKNESS_SPIN, 0.1f),
        Param(fur_gravity, "gravity", TYPE_WORLD, P_ANIMATABLE, IDS_GRAVITY)
            .def(-3.0)
            .range(-1e6, 1e6)
            .spinner(EDITTYPE_UNIVERSE, IDC_GRAVITY_EDIT, IDC_GRAVITY_SPIN, SPIN_AUTOSCALE),
        Param(fur_bend, "bend", TYPE_FLOAT, P_ANIMATABLE, IDS_BEND)
            .def(1.0)
            .range(0, 1e6)
            .spinner(EDITTYPE_FLOAT, IDC_BEND_EDIT, IDC_BEND_SPIN, SPIN_AUTOSCALE),
        Param(fur_length, "length", TYPE_WORLD, P_ANIMATABLE, IDS_LENGTH)
            .def(15.0)
            .range(1e-6, 1e6)
            .spinner(EDITTYPE_UNIVERSE, IDC_LENGTH_EDIT, IDC_LENGTH_SPIN, SPIN_AUTOSCALE),
        Param(fur_taper, "taper", TYPE_FLOAT, P_ANIMATABLE, IDS_TAPER)
            .def(0.0)
            .range(0, 1)
            .spinner(EDITTYPE_FLOAT, IDC_TAPER_EDIT, IDC_TAPER_SPIN, SPIN_AUTOSCALE),
        Param(fur_flatNormals, "flatNormals", TYPE_BOOL, 0, IDS_FLATNORMALS)
            .def(1)
            .checkBox(IDC_FLATNORMALS_CHECK),
        Param(fur_lod_on, "lod_on", TYPE_BOOL, 0, IDS_LOD_ON).def(0).checkBox(IDC_LOD_CHECK),
        Param(fur_lod_startDistance, "lod_startDistance", TYPE_FLOAT, 0, IDS_LOD_STARTDISTANCE)
            .def(1000.0)
            .range(0, 1e6)
            .spinner(EDITTYPE_UNIVERSE, IDC_LODSTART_EDIT, IDC_LODSTART_SPIN, 1.0f),
        Param(fur_lod_rate, "lod_rate", TYPE_FLOAT, 0, IDS_LOD_RATE)
            .def(1000.0)
            .range(0, 1e6)
            .spinner(EDITTYPE_UNIVERSE, IDC_LODRATE_EDIT, IDC_LODRATE_SPIN, 1.0f),
        Param(fur_distribution, "distribution", TYPE_INT, 0, IDS_DISTRIBUTION)
            .def(fur_distribution_perArea)
            .range(0, 1)
            .radio({IDC_PERFACE_RADIO, IDC_PERAREA_RADIO}),
        Param(fur_perFace, "perFace", TYPE_INT, 0, IDS_PERFACE)
            .def(1)
            .range(1, 1000000)
            .spinner(EDITTYPE_INT, IDC_PERFACE_EDIT, IDC_PERFACE_SPIN, 1.0f),
        Param(fur_perArea, "perArea", TYPE_FLOAT, 0, IDS_PERAREA)
            .def(0.2)
            .range(1e-6, 1e6)
            .spinner(EDITTYPE_FLOAT, IDC_PERAREA_EDIT, IDC_PERAREA_SPIN, SPIN_AUTOSCALE),
        Param(fur_lengthVar, "lengthVar", TYPE_FLOAT, P_ANIMATABLE, IDS_LENGTHVAR)
            .def(0.2)
            .range(0, 1)
            .spinner(EDITTYPE_FLOAT, IDC_LENGTHVAR_EDIT, IDC_LENGTHVAR_SPIN, 0.1f),
        Param(fur_thicknessVar, "thicknessVar", TYPE_FLOAT, P_ANIMATABLE, IDS_THICKNESSVAR)
            .def(0.2)
            .range(0, 1)
            .spinner(EDITTYPE_FLOAT, IDC_THICKNESSVAR_EDIT, IDC_THICKNESSVAR_SPIN, 0.1f),
        Param(fur_gravityVar, "gravityVar", TYPE_FLOAT, P_ANIMATABLE, IDS_GRAVITYVAR)
            .def(0.2)
            .range(0, 1)
            .spinner(EDITTYPE_FLOAT, IDC_GRAVITYVAR_EDIT, IDC_GRAVITYVAR_SPIN, 0.1f),
        Param(fur_directionVar, "directionVar", TYPE_FLOAT, P_ANIMATABLE, IDS_DIRECTIONVAR)
            .def(0.2)
            .range(0, 1e6)
            .spinner(EDITTYPE_FLOAT, IDC_DIRECTIONVAR_EDIT, IDC_DIRECTIONVAR_SPIN, 0.1f),
        Param(fur_placement, "placement", TYPE_INT, 0, IDS_PLACEMENT)
            .def(fur_placement_entire)
            .range(0, 2)
            .radio({IDC_ENTIRE_RADIO, IDC_SELFACES_RADIO, IDC_MATID_RADIO}),
        Param(fur_materialID, "materialID", TYPE_INT, 0, IDS_MATERIALID)
            .def(1)
            .spinner(EDITTYPE_INT, IDC_MATID_EDIT, IDC_MATID_SPIN, 1.0f),
        Param(fur_referenceFrame, "referenceFrame", TYPE_TIMEVALUE, 0, IDS_REFERENCEFRAME)
            .def(0)
            .range(-2000000000, 2000000000)
            .spinner(EDITTYPE_TIME, IDC_REFFRAME_EDIT, IDC_REFFRAME_SPIN, SPIN_AUTOSCALE),
        Param(fur_generateWcoord, "generateWcoord", TYPE_BOOL, 0, IDS_GENERATEWCOORD)
            .def(1)
            .checkBox(IDC_GENERATEW_CHECK),
        Param(fur_wChannel, "wChannel", TYPE_INT, 0, IDS_WCHANNEL)
            .def(1)
            .range(1, 99)
            .spinner(EDITTYPE_INT, IDC_WCHANNEL_EDIT, IDC_WCHANNEL_SPIN, 1.0f),
    });

// Each texture map is paired with an "_on" switch that defaults to 1, so a newly assigned map
// counts at once, and clearing the switch drops it from the snapshot without unassigning it. The
// maps have no default and start out null. This rollout has no dialog procedure, as none of its
// controls depend on another.
ParamBlockDesc2 furMaps(
    lumofur_maps, "LumoFurMaps", 0, GetLumoFurDesc(), kBlockFlags, 1,
    Rollout{IDD_LUMOFUR_MAPS, IDS_MAPS, 0, 0, nullptr},
    {
        Param(fur_map_length_on, "map_length_on", TYPE_BOOL, 0, IDS_MAP_LENGTH_ON)
            .def(1)
            .checkBox(IDC_MAP_LENGTH_CHECK),
        Param(fur_map_length, "map_length", TYPE_TEXMAP, 0, IDS_MAP_LENGTH)
            .texmapButton(IDC_MAP_LENGTH_BUTTON),
        Param(fur_map_base_chan, "map_base_chan", TYPE_INT, 0, IDS_MAP_BASE_CHAN)
            .def(1)
            .range(0, 99)
            .spinner(EDITTYPE_INT, IDC_MAP_BASECHAN_EDIT, IDC_MAP_BASECHAN_SPIN, SPIN_AUTOSCALE),
        Param(fur_map_direction_on, "map_direction_on", TYPE_BOOL, 0, IDS_MAP_DIRECTION_ON)
            .def(1)
            .checkBox(IDC_MAP_DIRECTION_CHECK),
        Param(fur_map_direction, "map_direction", TYPE_TEXMAP, 0, IDS_MAP_DIRECTION)
            .texmapButton(IDC_MAP_DIRECTION_BUTTON),
        Param(fur_map_initialDirection_on, "map_initialDirection_on", TYPE_BOOL, 0,
              IDS_MAP_INITIALDIRECTION_ON)
            .def(1)
            .checkBox(IDC_MAP_INITDIR_CHECK),
        Param(fur_map_initialDirection, "map_initialDirection", TYPE_TEXMAP, 0,
              IDS_MAP_INITIALDIRECTION)
            .texmapButton(IDC_MAP_INITDIR_BUTTON),
        Param(fur_map_bend_on, "map_bend_on", TYPE_BOOL, 0, IDS_MAP_BEND_ON)
            .def(1)
            .checkBox(IDC_MAP_BEND_CHECK),
        Param(fur_map_bend, "map_bend", TYPE_TEXMAP, 0, IDS_MAP_BEND)
            .texmapButton(IDC_MAP_BEND_BUTTON),
        Param(fur_map_gravity_on, "map_gravity_on", TYPE_BOOL, 0, IDS_MAP_GRAVITY_ON)
            .def(1)
            .checkBox(IDC_MAP_GRAVITY_CHECK),
        Param(fur_map_gravity, "map_gravity", TYPE_TEXMAP, 0, IDS_MAP_GRAVITY)
            .texmapButton(IDC_MAP_GRAVITY_BUTTON),
        Param(fur_map_density_on, "map_density_on", TYPE_BOOL, 0, IDS_MAP_DENSITY_ON)
            .def(1)
            .checkBox(IDC_MAP_DENSITY_CHECK),
        Param(fur_map_density, "map_density", TYPE_TEXMAP, 0, IDS_MAP_DENSITY)
            .texmapButton(IDC_MAP_DENSITY_BUTTON),
        Param(fur_map_thickness_on, "map_thickness_on", TYPE_BOOL, 0, IDS_MAP_THICKNESS_ON)
            .def(1)
            .checkBox(IDC_MAP_THICKNESS_CHECK),
        Param(fur_map_thickness, "map_thickness", TYPE_TEXMAP, 0, IDS_MAP_THICKNESS)
            .texmapButton(IDC_MAP_THICKNESS_BUTTON),
    });

// These settings concern the viewport, yet a change here can also put the preview out of date, as
// one of maxHairs does.
ParamBlockDesc2 furDisplay(
    lumofur_display, "LumoFurDisplay", 0, GetLumoFurDesc(), kBlockFlags, 2,
    Rollout{IDD_LUMOFUR_DISPLAY, IDS_VIEWPORT_DISPLAY, 0, 0, &LumoFurDlgProc_Viewport::instance()},
    {
        Param(fur_viewport_preview, "viewport_preview", TYPE_BOOL, 0, IDS_VIEWPORT_PREVIEW)
            .def(1)
            .checkBox(IDC_PREVIEW_CHECK),
        Param(fur_viewport_maxHairs, "viewport_maxHairs", TYPE_INT, 0, IDS_VIEWPORT_MAXHAIRS)
            .def(1000)
            .range(1, 100000000)
            .spinner(EDITTYPE_INT, IDC_MAXHAIRS_EDIT, IDC_MAXHAIRS_SPIN, SPIN_AUTOSCALE),
        Param(fur_iconText_on, "iconText_on", TYPE_BOOL, 0, IDS_ICONTEXT)
            .def(1)
            .checkBox(IDC_ICONTEXT_CHECK),
        Param(fur_viewport_autoUpdate, "viewport_autoUpdate", TYPE_BOOL, 0, IDS_VIEWPORT_AUTOUPDATE)
            .def(1)
            .checkBox(IDC_AUTOUPDATE_CHECK),
    });

}  // namespace

// The accessors return the address of a global, so the caller does not own the descriptor and must
// not delete it.
ParamBlockDesc2* GetLumoFurParamsDesc() {
    return &furParams;
}
ParamBlockDesc2* GetLumoFurMapsDesc() {
    return &furMaps;
}
ParamBlockDesc2* GetLumoFurDisplayDesc() {
    return &furDisplay;
}

// These are exactly the four parameters LumoFurEnableControls reads; a new dependency there needs
// its id here too. Ids do not repeat across the three blocks, so an id from the maps or display
// block gives false.
bool LumoFurChangesEnableState(ParamID id) {
    return id == fur_lod_on || id == fur_distribution || id == fur_placement ||
           id == fur_generateWcoord;
}

// Sets both states, on and off, from the current values alone, so it can be called repeatedly and
// in any earlier state of the rollout. Without a block or an open rollout it does nothing.
void LumoFurEnableControls(IParamBlock2* params, IParamMap2* map, TimeValue t) {
    if (!params || !map)
        return;
    // The two text labels belong to no parameter, so map->Enable cannot reach them and they are
    // switched through their windows.
    HWND rollout = map->GetHWnd();

    BOOL lod = params->GetInt(fur_lod_on, t) ? TRUE : FALSE;
    map->Enable(fur_lod_startDistance, lod);
    map->Enable(fur_lod_rate, lod);

    // With distribution 0 this is FALSE: perFace becomes usable, while perArea, the reference
    // frame and its label are greyed out. With the default of 1 it is the other way round.
    BOOL perArea = params->GetInt(fur_distribution, t) == fur_distribution_perArea ? TRUE : FALSE;
    map->Enable(fur_perFace, !perArea);
    map->Enable(fur_perArea, perArea);
    map->Enable(fur_referenceFrame, perArea);
    EnableWindow(GetDlgItem(rollout, IDC_REFFRAME_LABEL), perArea);

    // Placement 2 enables the material ID; 0 (entire) and 1 (selected faces) disable it.
    map->Enable(fur_materialID, params->GetInt(fur_placement, t) == fur_placement_materialID);

    BOOL w = params->GetInt(fur_generateWcoord, t) ? TRUE : FALSE;
    map->Enable(fur_wChannel, w);
    EnableWindow(GetDlgItem(rollout, IDC_WCHANNEL_LABEL), w);
}
