// The camera's resource section: its strings and the five rollout dialogs (labels padded with
// dots up to the control column, as the rollouts show them).
#include <windows.h>

#include "plugin_entry.h"
#include "resource.h"

namespace {

using win::ControlKind;
using C = win::ControlTemplate;

// Strings are looked up by id, so their order here carries no meaning. "Lens file", "Texture" and
// "Temperature" stand near the end, yet they are entries 2, 3 and 7 of their drop-down lists,
// because the parameter block sets the order of a list.
const win::StringResource strings[] = {
    {IDS_BASIC_PARAMETERS, "Basic parameters"},
    {IDS_STILL_CAM, "Still cam"},
    {IDS_MOVIE_CAM, "Movie cam"},
    {IDS_VIDEO_CAM, "Video cam"},
    {IDS_BOKEH, "Bokeh effects"},
    {IDS_SAMPLING, "Sampling"},
    {IDS_QUADRATIC, "Quadratic"},
    {IDS_CUBIC, "Cubic"},
    {IDS_MISCELLANEOUS, "Miscellaneous"},
    {IDS_WB_CUSTOM, "Custom"},
    {IDS_WB_NEUTRAL, "Neutral"},
    {IDS_WB_DAYLIGHT, "Daylight"},
    {IDS_WB_D75, "D75"},
    {IDS_WB_D65, "D65"},
    {IDS_WB_D55, "D55"},
    {IDS_WB_D50, "D50"},
    {IDS_CONE_SELECTED, "Selected"},
    {IDS_CONE_ALWAYS, "Always"},
    {IDS_CONE_NEVER, "Never"},
    {IDS_TEXTURE, "Texture"},
    {IDS_DISTORTION, "Distortion"},
    {IDS_WB_TEMPERATURE, "Temperature"},
    {IDS_LENS_FILE, "Lens file"},
    {IDS_LIBDESCRIPTION, "Lumo SDK LumoPhysicalCamera example"},
    {IDS_CLASS_NAME, "LumoPhysicalCamera"},
    {IDS_CATEGORY, "Lumo"},
};

// These helpers are constexpr, so the control arrays can be built from constants at compile time,
// ahead of the globals that need code to run at start-up.
constexpr C label(int id, const char* text) {
    return {id, ControlKind::Static, text, false};
}
// Starts empty, as the value comes from the parameter tied to the id. The lens file path is the
// one edit field without a spinner after it.
constexpr C edit(int id) {
    return {id, ControlKind::Edit, "", false};
}
// Its id and that of the edit field before it must be the pair passed to spin() in the parameter
// block.
constexpr C spinner(int id) {
    return {id, ControlKind::Spinner, "", false};
}
// Has no caption of its own: the dotted label to its left names it. For fov, vignetting and
// blades, that label also serves the number that follows.
constexpr C check(int id) {
    return {id, ControlKind::CheckBox, "", false};
}
// The entries aren't given here; they come from the comboBox() list of the parameter with this id.
constexpr C dropDown(int id) {
    return {id, ControlKind::ComboBox, "", false};
}
// Used for the white balance swatch, which needs no text, and for the distortion map button, which
// reads "None" at first.
constexpr C custom(int id, const char* text) {
    return {id, ControlKind::CustomButton, text, false};
}
// The three buttons made with this have no parameter behind them. They sit in the Basic and
// Distortion rollouts, the two that are given a dialog procedure.
constexpr C button(int id, const char* text) {
    return {id, ControlKind::Button, text, false};
}

// Labels are filled to 26 characters, so a new one needs the same count: "film gate (mm)" is 14
// characters and takes 12 dots. IDC_TDIST_TEXT starts out empty and belongs to no parameter.
const C basicControls[] = {
    label(IDC_TYPE_LABEL, "type......................"),
    dropDown(IDC_TYPE),
    label(IDC_TARGETED_LABEL, "targeted.................."),
    check(IDC_TARGETED),
    label(IDC_FILM_LABEL, "film gate (mm)............"),
    edit(IDC_FILM_EDIT),
    spinner(IDC_FILM_SPIN),
    label(IDC_FOCAL_LABEL, "focal length (mm)........."),
    edit(IDC_FOCAL_EDIT),
    spinner(IDC_FOCAL_SPIN),
    label(IDC_FOV_LABEL, "fov......................."),
    check(IDC_SPECIFY_FOV),
    edit(IDC_FOV_EDIT),
    spinner(IDC_FOV_SPIN),
    label(IDC_ZOOM_LABEL, "zoom factor..............."),
    edit(IDC_ZOOM_EDIT),
    spinner(IDC_ZOOM_SPIN),
    label(IDC_HOFFSET_LABEL, "horizontal offset........."),
    edit(IDC_HOFFSET_EDIT),
    spinner(IDC_HOFFSET_SPIN),
    label(IDC_VOFFSET_LABEL, "vertical offset..........."),
    edit(IDC_VOFFSET_EDIT),
    spinner(IDC_VOFFSET_SPIN),
    label(IDC_FNUMBER_LABEL, "f-number.................."),
    edit(IDC_FNUMBER_EDIT),
    spinner(IDC_FNUMBER_SPIN),
    label(IDC_TDIST_LABEL, "target distance..........."),
    edit(IDC_TDIST_EDIT),
    spinner(IDC_TDIST_SPIN),
    label(IDC_TDIST_TEXT, ""),
    label(IDC_LENS_SHIFT_LABEL, "vertical shift............"),
    edit(IDC_LENS_SHIFT_EDIT),
    spinner(IDC_LENS_SHIFT_SPIN),
    label(IDC_HSHIFT_LABEL, "horizontal shift.........."),
    edit(IDC_HSHIFT_EDIT),
    spinner(IDC_HSHIFT_SPIN),
    button(IDC_GUESS_VERT, "Guess vert."),
    button(IDC_GUESS_HORIZ, "Guess horiz."),
    label(IDC_SPECIFY_FOCUS_LABEL, "specify focus............."),
    check(IDC_SPECIFY_FOCUS),
    label(IDC_FOCUS_LABEL, "focus distance............"),
    edit(IDC_FOCUS_EDIT),
    spinner(IDC_FOCUS_SPIN),
    label(IDC_EXPOSURE_LABEL, "exposure.................."),
    check(IDC_EXPOSURE),
    label(IDC_VIGNETTING_LABEL, "vignetting................"),
    check(IDC_VIGNETTING),
    edit(IDC_VIGNETTING_EDIT),
    spinner(IDC_VIGNETTING_SPIN),
    label(IDC_WB_LABEL, "white balance............."),
    dropDown(IDC_WB_PRESET),
    label(IDC_WB_CUSTOM_LABEL, "custom balance............"),
    custom(IDC_WB_SWATCH, ""),
    label(IDC_TEMPERATURE_LABEL, "temperature..............."),
    edit(IDC_TEMPERATURE_EDIT),
    spinner(IDC_TEMPERATURE_SPIN),
    label(IDC_SHUTTER_SPEED_LABEL, "shutter speed (s^-1)......"),
    edit(IDC_SHUTTER_SPEED_EDIT),
    spinner(IDC_SHUTTER_SPEED_SPIN),
    label(IDC_SHUTTER_ANGLE_LABEL, "shutter angle (deg)......."),
    edit(IDC_SHUTTER_ANGLE_EDIT),
    spinner(IDC_SHUTTER_ANGLE_SPIN),
    label(IDC_SHUTTER_OFFSET_LABEL, "shutter offset (deg)......"),
    edit(IDC_SHUTTER_OFFSET_EDIT),
    spinner(IDC_SHUTTER_OFFSET_SPIN),
    label(IDC_LATENCY_LABEL, "latency (s)..............."),
    edit(IDC_LATENCY_EDIT),
    spinner(IDC_LATENCY_SPIN),
    label(IDC_ISO_LABEL, "film speed (ISO).........."),
    edit(IDC_ISO_EDIT),
    spinner(IDC_ISO_SPIN),
};

// The check box and the blade count share one row and one label, but they are two parameters,
// use_blades and blades_number.
const C bokehControls[] = {
    label(IDC_BLADES_LABEL, "blades...................."),
    check(IDC_USE_BLADES),
    edit(IDC_BLADES_EDIT),
    spinner(IDC_BLADES_SPIN),
    label(IDC_ROTATION_LABEL, "rotation (deg)............"),
    edit(IDC_ROTATION_EDIT),
    spinner(IDC_ROTATION_SPIN),
    label(IDC_CENTER_BIAS_LABEL, "center bias..............."),
    edit(IDC_CENTER_BIAS_EDIT),
    spinner(IDC_CENTER_BIAS_SPIN),
    label(IDC_ANISOTROPY_LABEL, "anisotropy................"),
    edit(IDC_ANISOTROPY_EDIT),
    spinner(IDC_ANISOTROPY_SPIN),
};

// renderBegin copies these three settings into the renderer, so a change here takes effect with
// the next render.
const C samplingControls[] = {
    label(IDC_DOF_LABEL, "depth-of-field............"),
    check(IDC_USE_DOF),
    label(IDC_MOBLUR_LABEL, "motion blur..............."),
    check(IDC_USE_MOBLUR),
    label(IDC_SUBDIVS_LABEL, "subdivs..................."),
    edit(IDC_SUBDIVS_EDIT),
    spinner(IDC_SUBDIVS_SPIN),
};

// The label for the cone list has the id -1, the usual Windows id for static text that no code
// needs to find; the other labels here have ids of their own.
const C miscControls[] = {
    label(IDC_HORIZON_LABEL, "horizon line.............."),
    check(IDC_HORIZON),
    label(IDC_CLIP_LABEL, "clipping.................."),
    check(IDC_CLIP),
    label(IDC_CLIP_NEAR_LABEL, "near clipping plane......."),
    edit(IDC_CLIP_NEAR_EDIT),
    spinner(IDC_CLIP_NEAR_SPIN),
    label(IDC_CLIP_FAR_LABEL, "far clipping plane........"),
    edit(IDC_CLIP_FAR_EDIT),
    spinner(IDC_CLIP_FAR_SPIN),
    label(IDC_ENV_NEAR_LABEL, "near env range............"),
    edit(IDC_ENV_NEAR_EDIT),
    spinner(IDC_ENV_NEAR_SPIN),
    label(IDC_ENV_FAR_LABEL, "far env range............."),
    edit(IDC_ENV_FAR_EDIT),
    spinner(IDC_ENV_FAR_SPIN),
    label(-1, "show cone................."),
    dropDown(IDC_SHOW_CONE),
};

// Holds the inputs of all four distortion types at once: the amount, the lens file and the map. A
// change of type reaches updateDialogState through NotifyRefChanged.
const C distortionControls[] = {
    label(IDC_DISTORTION_TYPE_LABEL, "distortion type..........."),
    dropDown(IDC_DISTORTION_TYPE),
    label(IDC_DISTORTION_LABEL, "distortion amount........."),
    edit(IDC_DISTORTION_EDIT),
    spinner(IDC_DISTORTION_SPIN),
    button(IDC_LENS_FILE_BUTTON, "Lens file"),
    edit(IDC_LENS_FILE_EDIT),
    label(IDC_DIST_MAP_LABEL, "dist. map................."),
    custom(IDC_DIST_MAP, "None"),
};

// Takes the array by reference so that its length is deduced; a plain pointer would fail to
// compile rather than give a wrong count.
template <typename T, int N>
constexpr int count(const T (&)[N]) {
    return N;
}

// The ids must match those in the block's rollout list. The titles also exist as strings above,
// which the block uses, so a renamed rollout needs both changed.
const win::DialogTemplate dialogs[] = {
    {IDD_BASIC, "Basic parameters", basicControls, count(basicControls)},
    {IDD_BOKEH, "Bokeh effects", bokehControls, count(bokehControls)},
    {IDD_SAMPLING, "Sampling", samplingControls, count(samplingControls)},
    {IDD_MISC, "Miscellaneous", miscControls, count(miscControls)},
    {IDD_DISTORTION, "Distortion", distortionControls, count(distortionControls)},
};

// The counts follow the arrays, so a new string or dialog needs no change here.
const win::ResourceTable resources = {strings, count(strings), dialogs, count(dialogs)};

}  // namespace

// Stands in this file because the table is in an unnamed namespace and can't be named from
// elsewhere.
LUMO_RESOURCE_TABLE(resources)
