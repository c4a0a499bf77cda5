// The fur deliverable's resource section: its string table and the three rollout dialogs.
#include <windows.h>

#include "resource.h"

namespace {

using win::ControlKind;
using C = win::ControlTemplate;

// Pairs each string id with its text. Rows such as "numKnots" or "map_length_on" are parameter
// names in the form scripts use, not labels, so rewording one changes what a script has to write;
// the labels seen in the rollouts stand in the control tables below. A new string needs its id in
// resource.h and a row here, while the table's length is counted from the array.
const win::StringResource strings[] = {
    {IDS_LIBDESCRIPTION, "Fur plug-in for Lumo"},
    {IDS_PARAMETERS, "Parameters"},
    {IDS_SOURCENODE, "sourceNode"},
    {IDS_NUMKNOTS, "numKnots"},
    {IDS_NUMSIDES, "numSides"},
    {IDS_RADIUS, "radius"},
    {IDS_GRAVITY, "gravity"},
    {IDS_LENGTH, "length"},
    {IDS_LENGTHVAR, "lengthVar"},
    {IDS_DISTRIBUTION, "distribution"},
    {IDS_PERFACE, "perFace"},
    {IDS_PERAREA, "perArea"},
    {IDS_THICKNESSVAR, "thicknessVar"},
    {IDS_GRAVITYVAR, "gravityVar"},
    {IDS_DIRECTIONVAR, "directionVar"},
    {IDS_PLACEMENT, "placement"},
    {IDS_MATERIALID, "materialID"},
    {IDS_REFERENCEFRAME, "referenceFrame"},
    {IDS_GENERATEWCOORD, "generateWcoord"},
    {IDS_WCHANNEL, "wChannel"},
    {IDS_FLATNORMALS, "flatNormals"},
    {IDS_MAPS, "Maps"},
    {IDS_MAP_LENGTH_ON, "map_length_on"},
    {IDS_MAP_LENGTH, "map_length"},
    {IDS_MAP_DIRECTION_ON, "map_direction_on"},
    {IDS_MAP_DIRECTION, "map_direction"},
    {IDS_MAP_BEND_ON, "map_bend_on"},
    {IDS_MAP_BEND, "map_bend"},
    {IDS_BEND, "bend"},
    {IDS_MAP_GRAVITY_ON, "map_gravity_on"},
    {IDS_MAP_GRAVITY, "map_gravity"},
    {IDS_MAP_BASE_CHAN, "map_base_chan"},
    {IDS_MAP_DENSITY_ON, "map_density_on"},
    {IDS_MAP_DENSITY, "map_density"},
    {IDS_MAP_THICKNESS_ON, "map_thickness_on"},
    {IDS_MAP_THICKNESS, "map_thickness"},
    {IDS_VIEWPORT_DISPLAY, "Viewport display"},
    {IDS_VIEWPORT_PREVIEW, "viewport_preview"},
    // The name scripts have always seen for the hair-count limit.
    {IDS_VIEWPORT_MAXHAIRS, "iewport_maxHairs"},
    {IDS_VIEWPORT_AUTOUPDATE, "viewport_autoUpdate"},
    {IDS_MAP_INITIALDIRECTION_ON, "map_initialDirection_on"},
    {IDS_MAP_INITIALDIRECTION, "map_initialDirection"},
    {IDS_TAPER, "taper"},
    {IDS_ICONTEXT, "Icon Text"},
    {IDS_LOD_ON, "lod_on"},
    {IDS_LOD_STARTDISTANCE, "lod_startDistance"},
    {IDS_LOD_RATE, "lod_rate"},
};

// Controls of the main rollout. A numeric value takes an edit field and a spinner, whose fourth
// values agree in every pair. Plain labels share IDC_STATIC and so cannot be told apart by id;
// "Ref. frame" and "Channel" have ids of their own, which lets code reach them, for example to
// grey them out. The fifth value is set on four rows: the first radio button of each of the two
// sets and the group box that follows each set. A radio button added to a set belongs between
// those two rows.
const C paramsControls[] = {
    {IDC_STATIC, ControlKind::Static, "Source object:", false},
    {IDC_SOURCE_PICK, ControlKind::CustomButton, "Source object", false},
    {IDC_STATIC, ControlKind::Static, "Length", false},
    {IDC_LENGTH_EDIT, ControlKind::Edit, "", false},
    {IDC_LENGTH_SPIN, ControlKind::Spinner, "", false},
    {IDC_STATIC, ControlKind::Static, "Thickness", false},
    {IDC_THICKNESS_EDIT, ControlKind::Edit, "", false},
    {IDC_THICKNESS_SPIN, ControlKind::Spinner, "", false},
    {IDC_STATIC, ControlKind::Static, "Gravity", false},
    {IDC_GRAVITY_EDIT, ControlKind::Edit, "", false},
    {IDC_GRAVITY_SPIN, ControlKind::Spinner, "", false},
    {IDC_STATIC, ControlKind::Static, "Bend", false},
    {IDC_BEND_EDIT, ControlKind::Edit, "", false},
    {IDC_BEND_SPIN, ControlKind::Spinner, "", false},
    {IDC_STATIC, ControlKind::Static, "Taper", false},
    {IDC_TAPER_EDIT, ControlKind::Edit, "", false},
    {IDC_TAPER_SPIN, ControlKind::Spinner, "", false},
    {IDC_STATIC, ControlKind::GroupBox, "Geometric detail", false},
    {IDC_STATIC, ControlKind::Static, "Sides", false},
    {IDC_SIDES_EDIT, ControlKind::Edit, "", true},
    {IDC_SIDES_SPIN, ControlKind::Spinner, "", true},
    {IDC_STATIC, ControlKind::Static, "Knots", false},
    {IDC_KNOTS_EDIT, ControlKind::Edit, "", false},
    {IDC_KNOTS_SPIN, ControlKind::Spinner, "", false},
    {IDC_FLATNORMALS_CHECK, ControlKind::CheckBox, "Flat normals", false},
    {IDC_LOD_CHECK, ControlKind::CheckBox, "Lvl of detail", false},
    {IDC_STATIC, ControlKind::Static, "Start distance", false},
    {IDC_LODSTART_EDIT, ControlKind::Edit, "", true},
    {IDC_LODSTART_SPIN, ControlKind::Spinner, "", true},
    {IDC_STATIC, ControlKind::Static, "Rate", false},
    {IDC_LODRATE_EDIT, ControlKind::Edit, "", true},
    {IDC_LODRATE_SPIN, ControlKind::Spinner, "", true},
    {IDC_STATIC, ControlKind::GroupBox, "Variation", false},
    {IDC_STATIC, ControlKind::Static, "Direction var", false},
    {IDC_DIRECTIONVAR_EDIT, ControlKind::Edit, "", false},
    {IDC_DIRECTIONVAR_SPIN, ControlKind::Spinner, "", false},
    {IDC_STATIC, ControlKind::Static, "Length var", false},
    {IDC_LENGTHVAR_EDIT, ControlKind::Edit, "", false},
    {IDC_LENGTHVAR_SPIN, ControlKind::Spinner, "", false},
    {IDC_STATIC, ControlKind::Static, "Thickness var", false},
    {IDC_THICKNESSVAR_EDIT, ControlKind::Edit, "", false},
    {IDC_THICKNESSVAR_SPIN, ControlKind::Spinner, "", false},
    {IDC_STATIC, ControlKind::Static, "Gravity var", false},
    {IDC_GRAVITYVAR_EDIT, ControlKind::Edit, "", false},
    {IDC_GRAVITYVAR_SPIN, ControlKind::Spinner, "", false},
    {IDC_STATIC, ControlKind::GroupBox, "Distribution", false},
    {IDC_PERFACE_RADIO, ControlKind::RadioButton, "Per face", false, true},
    {IDC_PERFACE_EDIT, ControlKind::Edit, "", false},
    {IDC_PERFACE_SPIN, ControlKind::Spinner, "", false},
    {IDC_PERAREA_RADIO, ControlKind::RadioButton, "Per area", false},
    {IDC_PERAREA_EDIT, ControlKind::Edit, "", false},
    {IDC_PERAREA_SPIN, ControlKind::Spinner, "", false},
    {IDC_REFFRAME_LABEL, ControlKind::Static, "Ref. frame", false},
    {IDC_REFFRAME_EDIT, ControlKind::Edit, "", false},
    {IDC_REFFRAME_SPIN, ControlKind::Spinner, "", false},
    {IDC_STATIC, ControlKind::GroupBox, "Placement", false, true},
    {IDC_ENTIRE_RADIO, ControlKind::RadioButton, "Entire object", false, true},
    {IDC_SELFACES_RADIO, ControlKind::RadioButton, "Selected faces", false},
    {IDC_MATID_RADIO, ControlKind::RadioButton, "Material ID", false},
    {IDC_MATID_EDIT, ControlKind::Edit, "", false},
    {IDC_MATID_SPIN, ControlKind::Spinner, "", false},
    {IDC_STATIC, ControlKind::GroupBox, "Mapping", false, true},
    {IDC_GENERATEW_CHECK, ControlKind::CheckBox, "Generate W-coordinate", false},
    {IDC_WCHANNEL_LABEL, ControlKind::Static, "Channel", false},
    {IDC_WCHANNEL_EDIT, ControlKind::Edit, "", false},
    {IDC_WCHANNEL_SPIN, ControlKind::Spinner, "", false},
};

// Controls of the maps rollout: each of the seven maps has a check box for its switch and a button
// that starts with the text "None". The base map channel has an edit field and a spinner but no
// switch. The two direction maps are labelled RGB, the other five mono. A further map needs more
// than its two rows here: its names in the string table, an entry in the switch list of
// LumoFur::updateMaps and a line in LumoFur::getFurParams, or it is shown but not used.
const C mapsControls[] = {
    {IDC_MAP_LENGTH_CHECK, ControlKind::CheckBox, "Length map (mono)", false},
    {IDC_MAP_LENGTH_BUTTON, ControlKind::CustomButton, "None", false},
    {IDC_STATIC, ControlKind::Static, "Base map chan", false},
    {IDC_MAP_BASECHAN_EDIT, ControlKind::Edit, "", false},
    {IDC_MAP_BASECHAN_SPIN, ControlKind::Spinner, "", false},
    {IDC_MAP_DIRECTION_CHECK, ControlKind::CheckBox, "Bend direction map (RGB)", false},
    {IDC_MAP_DIRECTION_BUTTON, ControlKind::CustomButton, "None", false},
    {IDC_MAP_INITDIR_CHECK, ControlKind::CheckBox, "Initial direction map (RGB)", false},
    {IDC_MAP_INITDIR_BUTTON, ControlKind::CustomButton, "None", false},
    {IDC_MAP_BEND_CHECK, ControlKind::CheckBox, "Bend map (mono)", false},
    {IDC_MAP_BEND_BUTTON, ControlKind::CustomButton, "None", false},
    {IDC_MAP_GRAVITY_CHECK, ControlKind::CheckBox, "Gravity map (mono)", false},
    {IDC_MAP_GRAVITY_BUTTON, ControlKind::CustomButton, "None", false},
    {IDC_MAP_DENSITY_CHECK, ControlKind::CheckBox, "Density map (mono)", false},
    {IDC_MAP_DENSITY_BUTTON, ControlKind::CustomButton, "None", false},
    {IDC_MAP_THICKNESS_CHECK, ControlKind::CheckBox, "Thickness map (mono)", false},
    {IDC_MAP_THICKNESS_BUTTON, ControlKind::CustomButton, "None", false},
};

// Controls of the viewport rollout, whose hair limit and preview switch are kept in the third
// parameter block. "Manual update" is the one plain push button in the three tables; the other
// buttons that are not check boxes or radio buttons are of the custom kind.
const C displayControls[] = {
    {IDC_PREVIEW_CHECK, ControlKind::CheckBox, "Preview in viewport", false},
    {IDC_STATIC, ControlKind::Static, "Max. hairs", false},
    {IDC_MAXHAIRS_EDIT, ControlKind::Edit, "", false},
    {IDC_MAXHAIRS_SPIN, ControlKind::Spinner, "", false},
    {IDC_ICONTEXT_CHECK, ControlKind::CheckBox, "Icon text", false},
    {IDC_AUTOUPDATE_CHECK, ControlKind::CheckBox, "Automatic update", false},
    {IDC_MANUAL_UPDATE, ControlKind::Button, "Manual update", false},
};

// Takes the array by reference so that its length is deduced at compile time:
// count(displayControls) is 7. A pointer does not match the parameter and is rejected by the
// compiler, so a wrong length cannot slip in that way.
template <typename T, int N>
constexpr int count(const T (&)[N]) {
    return N;
}

// One row per rollout: dialog id, title, controls and their number. The order is that of the fur's
// parameter blocks: parameters, maps, display. The titles repeat the texts of IDS_PARAMETERS,
// IDS_MAPS and IDS_VIEWPORT_DISPLAY from the string table, so a title to be changed in both places
// has to be edited twice.
const win::DialogTemplate dialogs[] = {
    {IDD_LUMOFUR_PARAMS, "Parameters", paramsControls, count(paramsControls)},
    {IDD_LUMOFUR_MAPS, "Maps", mapsControls, count(mapsControls)},
    {IDD_LUMOFUR_DISPLAY, "Viewport display", displayControls, count(displayControls)},
};

// Brings the string and dialog tables together with their lengths. It has to stand after them, as
// it names both arrays and needs their complete sizes.
const win::ResourceTable resources = {strings, count(strings), dialogs, count(dialogs)};

}  // namespace

// Stands outside the unnamed namespace, while the tables inside it cannot be named from other
// source files; this line is what makes them available beyond this one.
LUMO_RESOURCE_TABLE(resources)
