// "LumoPhysicalCamera Parameters": one block in five rollouts. Every control keeps the fixed id
// its dialog gives it.
#include "camera_params.h"
#include "resource.h"

namespace {

// The single-precision values nearest to the ranges' 1e-6 and 0.9999.
constexpr double kTiny = double(1e-6f);
// Both ends of the anisotropy range come from this constant, which keeps the setting short of -1
// and 1 themselves. The parameter is a TYPE_FLOAT, and 0.9999f is about 0.99989998, slightly under
// the decimal value; written as a plain double, the limit would fall between two floats and a
// stored value could not equal it. kTiny plays the same part at the lower end of focal length,
// zoom factor, target distance and focus distance, whose ranges stop just above zero.
constexpr double kAnisotropyLimit = double(0.9999f);

// Finishes a numeric parameter that already has its default, map and, where it needs one, range,
// by tying it to an edit field and a spinner. The kind follows the number: EDITTYPE_INT for the
// blade count and subdivs, EDITTYPE_UNIVERSE for distances in the scene, EDITTYPE_FLOAT for the
// rest. Film width and focal length are TYPE_WORLD too, yet use EDITTYPE_FLOAT, and their labels
// name millimetres. The scale stays SPIN_AUTOSCALE unless a caller passes one: 1 for fov, blade
// count, rotation and subdivs, 0.1 for center bias and anisotropy.
ParamDef spin(ParamDef d, EditSpinnerType kind, int edit, int spinner,
              float scale = SPIN_AUTOSCALE) {
    // fixedIds() belongs in this chain because the two ids come from the dialogs in the resource
    // table and must match them unchanged. Parameters with a check box, list, swatch, map button
    // or lone edit box don't pass through here and add it themselves. The edit id goes before the
    // spinner id; both are plain ints, so swapped arguments would still compile. The definition is
    // taken and returned by value, which lets the table pass in a temporary built in place.
    return d.spinner(kind, edit, spinner, scale).fixedIds();
}

// Built as the library loads, so the class descriptor lists it before any camera exists.
ParamBlockDesc2 desc(
    0, "LumoPhysicalCamera Parameters", 0, GetLumoCameraDesc(),
    P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP, 0,
    std::vector<Rollout>{
        {IDD_BASIC, IDS_BASIC_PARAMETERS, 0, 0, lumoCameraDlgProc(), pc_map_basic},
        {IDD_BOKEH, IDS_BOKEH, 0, 0, nullptr, pc_map_bokeh},
        {IDD_SAMPLING, IDS_SAMPLING, 0, 0, nullptr, pc_map_sampling},
        {IDD_DISTORTION, IDS_DISTORTION, 0, 0, lumoCameraDlgProc(), pc_map_distortion},
        {IDD_MISC, IDS_MISCELLANEOUS, 0, 0, nullptr, pc_map_misc}},
    {
        Param(pc_targeted, "targeted", TYPE_BOOL, 0, 0)
            .def(1)
            .map(pc_map_basic)
            .checkBox(IDC_TARGETED)
            .fixedIds(),
        spin(Param(pc_film_width, "film_width", TYPE_WORLD, P_ANIMATABLE, 0)
                 .def(36)
                 .range(0, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_FILM_EDIT, IDC_FILM_SPIN),
        spin(Param(pc_focal_length, "focal_length", TYPE_WORLD, P_ANIMATABLE, 0)
                 .def(40)
                 .range(kTiny, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_FOCAL_EDIT, IDC_FOCAL_SPIN),
        Param(pc_specify_fov, "specify_fov", TYPE_BOOL, 0, 0)
            .def(0)
            .map(pc_map_basic)
            .checkBox(IDC_SPECIFY_FOV)
            .fixedIds(),
        spin(Param(pc_fov, "fov", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(10)
                 .range(0, 180)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_FOV_EDIT, IDC_FOV_SPIN, 1),
        spin(Param(pc_zoom_factor, "zoom_factor", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(1)
                 .range(kTiny, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_ZOOM_EDIT, IDC_ZOOM_SPIN),
        spin(Param(pc_horizontal_offset, "horizontal_offset", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(0)
                 .range(-1e6, 1e6)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_HOFFSET_EDIT, IDC_HOFFSET_SPIN),
        spin(Param(pc_vertical_offset, "vertical_offset", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(0)
                 .range(-1e6, 1e6)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_VOFFSET_EDIT, IDC_VOFFSET_SPIN),
        spin(Param(pc_distortion, "distortion", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(0)
                 .range(-1e6, 1e6)
                 .map(pc_map_distortion),
             EDITTYPE_FLOAT, IDC_DISTORTION_EDIT, IDC_DISTORTION_SPIN),
        Param(pc_distortion_type, "distortion_type", TYPE_INT, 0, 0)
            .def(0)
            .map(pc_map_distortion)
            .comboBox(IDC_DISTORTION_TYPE, {IDS_QUADRATIC, IDS_CUBIC, IDS_LENS_FILE, IDS_TEXTURE})
            .fixedIds(),
        Param(pc_lens_file, "lens_file", TYPE_FILENAME, 0, 0)
            .map(pc_map_distortion)
            .editBox(IDC_LENS_FILE_EDIT)
            .assetType(1)
            .fixedIds(),
        Param(pc_distortion_map, "distortion_map", TYPE_TEXMAP, 0, 0)
            .map(pc_map_distortion)
            .texmapButton(IDC_DIST_MAP)
            .fixedIds(),
        spin(Param(pc_f_number, "f_number", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(8)
                 .range(0.01, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_FNUMBER_EDIT, IDC_FNUMBER_SPIN),
        spin(Param(pc_target_distance, "target_distance", TYPE_WORLD, P_ANIMATABLE, 0)
                 .def(200)
                 .range(kTiny, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_UNIVERSE, IDC_TDIST_EDIT, IDC_TDIST_SPIN),
        spin(Param(pc_lens_shift, "lens_shift", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(0)
                 .range(-1e9, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_LENS_SHIFT_EDIT, IDC_LENS_SHIFT_SPIN),
        Param(pc_lens_shift_auto, "lens_shift_auto", TYPE_BOOL, P_ANIMATABLE, 0).def(0),
        spin(Param(pc_lens_horShift, "lens_horShift", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(0)
                 .range(-1e9, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_HSHIFT_EDIT, IDC_HSHIFT_SPIN),
        Param(pc_specify_focus, "specify_focus", TYPE_BOOL, P_ANIMATABLE, 0)
            .def(0)
            .map(pc_map_basic)
            .checkBox(IDC_SPECIFY_FOCUS)
            .fixedIds(),
        spin(Param(pc_focus_distance, "focus_distance", TYPE_WORLD, P_ANIMATABLE, 0)
                 .def(200)
                 .range(kTiny, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_UNIVERSE, IDC_FOCUS_EDIT, IDC_FOCUS_SPIN),
        Param(pc_dof_display_thresh, "dof_display_thresh", TYPE_FLOAT, P_ANIMATABLE, 0)
            .def(0.001)
            .range(1e-9, 1e9),
        Param(pc_exposure, "exposure", TYPE_BOOL, 0, 0)
            .def(1)
            .map(pc_map_basic)
            .checkBox(IDC_EXPOSURE)
            .fixedIds(),
        Param(pc_vignetting, "vignetting", TYPE_BOOL, 0, 0)
            .def(1)
            .map(pc_map_basic)
            .checkBox(IDC_VIGNETTING)
            .fixedIds(),
        spin(Param(pc_vignetting_amount, "vignetting_amount", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(1)
                 .range(0, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_VIGNETTING_EDIT, IDC_VIGNETTING_SPIN),
        Param(pc_type, "type", TYPE_INT, 0, 0)
            .def(0)
            .range(0, 3)
            .map(pc_map_basic)
            .comboBox(IDC_TYPE, {IDS_STILL_CAM, IDS_MOVIE_CAM, IDS_VIDEO_CAM})
            .fixedIds(),
        spin(Param(pc_shutter_speed, "shutter_speed", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(200)
                 .range(-1e9, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_SHUTTER_SPEED_EDIT, IDC_SHUTTER_SPEED_SPIN),
        spin(Param(pc_shutter_angle, "shutter_angle", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(180)
                 .range(0, 360)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_SHUTTER_ANGLE_EDIT, IDC_SHUTTER_ANGLE_SPIN),
        spin(Param(pc_shutter_offset, "shutter_offset", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(0)
                 .range(-360, 360)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_SHUTTER_OFFSET_EDIT, IDC_SHUTTER_OFFSET_SPIN),
        spin(Param(pc_latency, "latency", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(0)
                 .range(-1e9, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_LATENCY_EDIT, IDC_LATENCY_SPIN),
        spin(Param(pc_ISO, "ISO", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(100)
                 .range(-1e9, 1e9)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_ISO_EDIT, IDC_ISO_SPIN),
        Param(pc_systemLightingUnits, "systemLightingUnits", TYPE_BOOL, 0, 0).def(1),
        Param(pc_whiteBalance, "whiteBalance", TYPE_RGBA, P_ANIMATABLE, 0)
            .defPoint(Point3(1, 1, 1))
            .map(pc_map_basic)
            .colorSwatch(IDC_WB_SWATCH)
            .fixedIds(),
        Param(pc_whiteBalance_preset, "whiteBalance_preset", TYPE_INT, 0, 0)
            .def(4)
            .range(0, 7)
            .map(pc_map_basic)
            .comboBox(IDC_WB_PRESET, {IDS_WB_CUSTOM, IDS_WB_NEUTRAL, IDS_WB_DAYLIGHT, IDS_WB_D75,
                                      IDS_WB_D65, IDS_WB_D55, IDS_WB_D50, IDS_WB_TEMPERATURE})
            .fixedIds(),
        spin(Param(pc_temperature, "temperature", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(6500)
                 .range(0, 30000)
                 .map(pc_map_basic),
             EDITTYPE_FLOAT, IDC_TEMPERATURE_EDIT, IDC_TEMPERATURE_SPIN),
        Param(pc_use_blades, "use_blades", TYPE_BOOL, 0, 0)
            .def(0)
            .map(pc_map_bokeh)
            .checkBox(IDC_USE_BLADES)
            .fixedIds(),
        spin(Param(pc_blades_number, "blades_number", TYPE_INT, 0, 0)
                 .def(5)
                 .range(2, 20)
                 .map(pc_map_bokeh),
             EDITTYPE_INT, IDC_BLADES_EDIT, IDC_BLADES_SPIN, 1),
        spin(Param(pc_blades_rotation, "blades_rotation", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(0)
                 .range(-1e6, 1e6)
                 .map(pc_map_bokeh),
             EDITTYPE_FLOAT, IDC_ROTATION_EDIT, IDC_ROTATION_SPIN, 1),
        spin(Param(pc_center_bias, "center_bias", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(0)
                 .range(-100, 100)
                 .map(pc_map_bokeh),
             EDITTYPE_FLOAT, IDC_CENTER_BIAS_EDIT, IDC_CENTER_BIAS_SPIN, 0.1f),
        spin(Param(pc_anisotropy, "anisotropy", TYPE_FLOAT, P_ANIMATABLE, 0)
                 .def(0)
                 .range(-kAnisotropyLimit, kAnisotropyLimit)
                 .map(pc_map_bokeh),
             EDITTYPE_FLOAT, IDC_ANISOTROPY_EDIT, IDC_ANISOTROPY_SPIN, 0.1f),
        Param(pc_use_dof, "use_dof", TYPE_BOOL, 0, 0)
            .def(0)
            .map(pc_map_sampling)
            .checkBox(IDC_USE_DOF)
            .fixedIds(),
        Param(pc_use_moblur, "use_moblur", TYPE_BOOL, 0, 0)
            .def(0)
            .map(pc_map_sampling)
            .checkBox(IDC_USE_MOBLUR)
            .fixedIds(),
        spin(Param(pc_subdivs, "subdivs", TYPE_INT, 0, 0).def(6).map(pc_map_sampling), EDITTYPE_INT,
             IDC_SUBDIVS_EDIT, IDC_SUBDIVS_SPIN, 1),
        Param(pc_clip_on, "clip_on", TYPE_BOOL, P_ANIMATABLE, 0)
            .def(0)
            .map(pc_map_misc)
            .checkBox(IDC_CLIP)
            .fixedIds(),
        spin(Param(pc_clip_near, "clip_near", TYPE_WORLD, P_ANIMATABLE, 0).def(0).map(pc_map_misc),
             EDITTYPE_UNIVERSE, IDC_CLIP_NEAR_EDIT, IDC_CLIP_NEAR_SPIN),
        spin(Param(pc_clip_far, "clip_far", TYPE_WORLD, P_ANIMATABLE, 0).def(1000).map(pc_map_misc),
             EDITTYPE_UNIVERSE, IDC_CLIP_FAR_EDIT, IDC_CLIP_FAR_SPIN),
        spin(Param(pc_environment_near, "environment_near", TYPE_WORLD, P_ANIMATABLE, 0)
                 .def(0)
                 .map(pc_map_misc),
             EDITTYPE_UNIVERSE, IDC_ENV_NEAR_EDIT, IDC_ENV_NEAR_SPIN),
        spin(Param(pc_environment_far, "environment_far", TYPE_WORLD, P_ANIMATABLE, 0)
                 .def(1000)
                 .map(pc_map_misc),
             EDITTYPE_UNIVERSE, IDC_ENV_FAR_EDIT, IDC_ENV_FAR_SPIN),
        Param(pc_horizon_on, "horizon_on", TYPE_BOOL, P_ANIMATABLE, 0)
            .def(0)
            .map(pc_map_misc)
            .checkBox(IDC_HORIZON)
            .fixedIds(),
        Param(pc_legacy_ISO, "legacy_ISO", TYPE_BOOL, 0, 0).def(0),
        Param(pc_show_camera_cone, "show_camera_cone", TYPE_INT, 0, 0)
            .def(0)
            .range(0, 3)
            .map(pc_map_misc)
            .comboBox(IDC_SHOW_CONE, {IDS_CONE_SELECTED, IDS_CONE_ALWAYS, IDS_CONE_NEVER})
            .fixedIds(),
    });

}  // namespace

// Gives other files the descriptor, whose table also fixes rules that the camera code relies on. A
// white balance preset is stored as its position in the list: the default, 4, is the fifth string,
// D65, and must stay in step with whiteBalancePresetColors, where index 4 is built from 6500 K.
// lens_shift_auto, dof_display_thresh, systemLightingUnits and legacy_ISO have neither map nor
// control, so no rollout shows them. The defaults describe a new camera; convertLegacyParams puts
// other values into cameras from older scenes.
ParamBlockDesc2& lumoCameraParamBlockDesc() {
    // The object is a global, so a global in another source file that asked for it during start-up
    // could receive it before its constructor had run. Building it calls GetLumoCameraDesc() and
    // lumoCameraDlgProc(), so both must work at that stage. The 0 after its flags is the reference
    // slot for the block, the one that GetReference and SetReference map to pblock. A parameter's
    // map must name the rollout whose dialog holds its control: pc_distortion names
    // pc_map_distortion, and its edit field and spinner are in IDD_DISTORTION.
    return desc;
}
